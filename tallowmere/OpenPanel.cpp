/*
 * Asks the user for one existing file and returns its path, or nothing on cancel; the ModalSession
 * spans the dialog's whole run.
 */
#include "tallowmere/OpenPanel.h"

#include <QFileDialog>

#include "tallowmere/RunLoopGate.h"

std::optional<QString> RunOpenPanel(const QString& fileType, QWidget* parent) {
  QFileDialog panel(parent);
  panel.setObjectName(QStringLiteral("openPanel"));
  panel.setFileMode(QFileDialog::ExistingFile);
  panel.setAcceptMode(QFileDialog::AcceptOpen);
  // The first filter is the one preselected.
  panel.setNameFilters({QStringLiteral("*.%1").arg(fileType), QStringLiteral("*")});
  ModalSession session;
  if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return std::nullopt;
  return panel.selectedFiles().first();
}
