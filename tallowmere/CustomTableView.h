#pragma once
// The camera table: two columns (identifiers "1" for the name and "2" for the address or state),
// rows from the controller, double-click to the controller, and the context menu.
#include <QAbstractTableModel>
#include <QTableView>
#include <memory>

class AppController;
class QMenu;

class CameraTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  CameraTableModel(AppController* controller, const class CustomTableView* table, QObject* parent = nullptr)
      : QAbstractTableModel(parent), controller_(controller), table_(table) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The camera list changes between these two (views and proxies drop what they hold of it).
  void beginReload() { beginResetModel(); }
  void endReload() { endResetModel(); }

 private:
  AppController* controller_;
  const CustomTableView* table_;
};

class CustomTableView : public QTableView {
  Q_OBJECT
 public:
  explicit CustomTableView(AppController* controller, QWidget* parent = nullptr);

  static QString columnIdentifier(int column);
  // Called before and after the camera list changes; the selection stays on its row index when
  // that row still exists.
  void beginReloadData();
  void endReloadData();
  int selectedRow() const;  // -1 when none
  int rowAtPoint(const QPoint& viewportPoint) const;
  void selectRowByExtendingSelection(int row, bool extend);
  void deselectAll();

  // Builds the context menu for a click at viewportPoint (selecting or deselecting first).
  std::unique_ptr<QMenu> menuForEvent(const QPoint& viewportPoint);

  // Menu actions.
  void showBasicProperties();
  void showNetworkConfigurations();
  void upgradeFirmware();
  void update();
  void flushArp();
  void about();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  AppController* controller_;
  CameraTableModel* model_;
  int selectedBeforeReload_ = -1;
};
