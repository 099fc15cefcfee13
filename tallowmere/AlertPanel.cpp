/*
 * Shows a plain-text message box over the given parent, or over the active window when none is
 * given, and blocks until the user dismisses it.
 */
#include "tallowmere/AlertPanel.h"

#include <QApplication>
#include <QMessageBox>

#include "tallowmere/RunLoopGate.h"

void RunAlertPanel(const QString& text, QWidget* parent) {
  if (!parent) parent = QApplication::activeWindow();
  QMessageBox box(parent);
  box.setWindowTitle(QString());
  box.setTextFormat(Qt::PlainText);  // camera answers may hold markup or per-cent signs
  box.setText(text);
  box.setStandardButtons(QMessageBox::Ok);
  box.setObjectName(QStringLiteral("alertPanel"));
  ModalSession session;
  box.exec();
}
