/*
 * Shows the controller's camera list as a table and routes the user's menu choices back to the
 * controller. The model holds no rows of its own: counts and cell values are fetched from the
 * controller on demand, so a change to the list must be bracketed by beginReloadData and
 * endReloadData. A right click first moves the selection, and the menu's row actions then work on
 * the selected row.
 */
#include "tallowmere/CustomTableView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>

#include "tallowmere/AppController.h"
#include "tallowmere/Localization.h"
#include "tallowmere/RunLoopGate.h"

int CameraTableModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : controller_->numberOfRowsInTableView(table_);
}

int CameraTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant CameraTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return QVariant();
  return controller_->tableViewObjectValueForTableColumnRow(table_, CustomTableView::columnIdentifier(index.column()),
                                                            index.row());
}

QVariant CameraTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return QVariant();
  return section == 0 ? LocalizedString("Camera") : LocalizedString("Web Page");
}

// The view is the model's Qt parent and so deletes it; setModel alone would not take ownership.
CustomTableView::CustomTableView(AppController* controller, QWidget* parent)
    : QTableView(parent), controller_(controller), model_(new CameraTableModel(controller, this, this)) {
  setObjectName(QStringLiteral("cameraTable"));
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);
  setColumnWidth(0, 180);
}

QString CustomTableView::columnIdentifier(int column) { return column == 0 ? QStringLiteral("1") : QStringLiteral("2"); }

void CustomTableView::beginReloadData() {
  // Read before the reset starts, because a model reset clears the selection.
  selectedBeforeReload_ = selectedRow();
  model_->beginReload();
}

void CustomTableView::endReloadData() {
  model_->endReload();
  const int selected = selectedBeforeReload_;
  selectedBeforeReload_ = -1;
  // Runs after endReload so that rowCount is the new count: with row 4 selected and only 3 rows
  // left, nothing is selected again. The row index is kept, not the camera, so a different camera
  // may now be under the selection.
  if (selected >= 0 && selected < model_->rowCount()) selectRowByExtendingSelection(selected, false);
}

int CustomTableView::selectedRow() const {
  const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  return rows.isEmpty() ? -1 : rows.first().row();
}

// Over empty space indexAt gives an invalid index, whose row is -1.
int CustomTableView::rowAtPoint(const QPoint& viewportPoint) const { return indexAt(viewportPoint).row(); }

void CustomTableView::selectRowByExtendingSelection(int row, bool extend) {
  if (!extend) clearSelection();
  selectRow(row);
}

void CustomTableView::deselectAll() { clearSelection(); }

// The selection has to be set before the menu is shown, since the row actions carry no row and ask
// selectedRow when they run. A click on empty space clears it and leaves just the items that
// concern no camera.
std::unique_ptr<QMenu> CustomTableView::menuForEvent(const QPoint& viewportPoint) {
  const int row = rowAtPoint(viewportPoint);
  if (row < 0)
    deselectAll();
  else
    selectRowByExtendingSelection(row, false);

  auto menu = std::make_unique<QMenu>(LocalizedString("Contextual Menu"));
  menu->setObjectName(QStringLiteral("Contextual Menu"));
  if (row >= 0) {
    menu->addAction(LocalizedString("Basic Properties"), this, &CustomTableView::showBasicProperties);
    menu->addAction(LocalizedString("Network Configuration"), this, &CustomTableView::showNetworkConfigurations);
    QAction* upgrade = menu->addAction(LocalizedString("Upgrade Firmware"));
    if (controller_->isCameraUpgradable(row))
      connect(upgrade, &QAction::triggered, this, &CustomTableView::upgradeFirmware);
    else
      upgrade->setEnabled(false);  // an item without an action shows disabled
  }
  menu->addAction(LocalizedString("Refresh Camera List"), this, &CustomTableView::update);
  menu->addAction(LocalizedString("Flush Arp Buffer"), this, &CustomTableView::flushArp);
  menu->addAction(LocalizedString("About Tallowmere"), this, &CustomTableView::about);
  return menu;
}

void CustomTableView::showBasicProperties() {
  const int row = selectedRow();
  // The selection is read when the action runs, not when the menu was built, so it may be gone by
  // then.
  if (row >= 0) controller_->showBasicInfo(row);
}

void CustomTableView::showNetworkConfigurations() {
  const int row = selectedRow();
  if (row >= 0) controller_->showNetworkConfiguration(row);
}

void CustomTableView::upgradeFirmware() {
  const int row = selectedRow();
  if (row >= 0) controller_->showUpgradeWindow(row);
}

// Hides QWidget::update: calling update() on this type refreshes the camera list and does not
// schedule a repaint.
void CustomTableView::update() { controller_->refreshList(); }
void CustomTableView::flushArp() { controller_->flushArp(); }
void CustomTableView::about() { controller_->about(); }

void CustomTableView::contextMenuEvent(QContextMenuEvent* event) {
  // Mapped from global coordinates because indexAt expects a point relative to the viewport, which
  // leaves out the headers.
  std::unique_ptr<QMenu> menu = menuForEvent(viewport()->mapFromGlobal(event->globalPos()));
  QAction* chosen = nullptr;
  {
    // Menu tracking is not the default mode either: the search and the socket wait.
    ModalSession session;
    chosen = menu->exec(event->globalPos());
  }
  (void)chosen;
  event->accept();
}
