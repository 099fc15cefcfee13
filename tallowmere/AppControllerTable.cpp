// The camera table's data, double-click, basic properties, titles, ARP flush and About.
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

#include "tallowmere/AppController.h"
#include "tallowmere/CustomTableView.h"
#include "tallowmere/Localization.h"
#include "tallowmere/Trace.h"
#include "tallowmere/language.h"

namespace {

constexpr char kCannotStartArpFlush[] = "Cannot start %1 to flush the ARP buffer !";
constexpr char kCannotStartBrowser[] = "Cannot start a web browser for %1 !";

}  // namespace

int AppController::numberOfRowsInTableView(const CustomTableView* /*table*/) const {
  return static_cast<int>(cameras.size());
}

// Column "1" holds the name; any other identifier gets the address column. Its checks run in the
// same order as in doubleClickCamera, so the text matches what a double-click will do: a subnet
// message leads to the network dialog, a missing application to the upgrade dialog, and a URL to
// the browser.
QString AppController::tableViewObjectValueForTableColumnRow(const CustomTableView* /*table*/,
                                                             const QString& columnIdentifier, int row) {
  Camera camera;
  if (!cameraAtRow(row, &camera)) return QString();
  if (columnIdentifier == QLatin1String("1")) {
    const std::string alias = camera.AliasBytes();
    return alias.empty() ? LocalizedString("Anonymous") : SystemEncodedText(alias);
  }
  if (!camera.same_subnet) return LocalizedString(g_str_err_subnet);
  if (camera.appver == 0) return LocalizedString(g_str_err_appware);
  return QString::fromStdString(getCameraURL(camera));
}

void AppController::doubleClickCamera(QObject* sender) {
  if (sender != table_) return;
  Camera camera;
  if (!cameraAtRow(table_->selectedRow(), &camera)) return;
  const int row = table_->selectedRow();
  if (!camera.same_subnet) {
    // A result of 1 means that the request was sent and the row removed. Searching now gives the
    // camera a chance to reappear without waiting for the timer.
    if (showNetworkConfiguration(row) == 1) searchRequest();
  } else if (camera.appver == 0) {
    showUpgradeWindow(row);
  } else {
    const QString url = QString::fromStdString(getCameraURL(camera));
    if (!services_.openUrl || !services_.openUrl(url)) showCannotStart(kCannotStartBrowser, url);
  }
}

// Upgrading needs a direct TCP connection to the camera, so one outside the local subnets does not
// qualify, nor does a stale row.
bool AppController::isCameraUpgradable(int row) const {
  Camera camera;
  return cameraAtRow(row, &camera) && camera.same_subnet;
}

void AppController::setTitleAliasTitle(QWidget* window, const std::string& aliasBytes, const char* title) {
  const QString name = aliasBytes.empty() ? LocalizedString("Anonymous") : SystemEncodedText(aliasBytes);
  window->setWindowTitle(name + QLatin1Char(' ') + LocalizedString(title));
}

// Fills the labels from currCamera, the copy that the network and upgrade dialogs share; each
// dialog overwrites it when it opens.
void AppController::showBasicInfo(int row) {
  if (!cameraAtRow(row, &currCamera)) return;  // a stale row does nothing
  setTitleAliasTitle(basicWindow, currCamera.AliasBytes(), "Basic Properties");
  currCameraID->setText(QString::fromLatin1(currCamera.IdText().c_str()));
  currCameraFWVer->setText(QString::fromStdString(DottedVersion(currCamera.sysver)));
  currCameraSWVer->setText(QString::fromStdString(DottedVersion(currCamera.appver)));
  runModalForWindow(basicWindow);
  basicWindow->hide();
}

void AppController::flushArp() {
  // polkit authorises each run itself; nothing is kept between runs but the fact of first use.
  authorizationCreated_ = true;
  const PrivilegedCommand command = ArpFlushCommand();
  // A missing runner counts as a failure with -1, so the user still gets a message.
  const int status = services_.runCommand ? services_.runCommand(command.program, command.arguments) : -1;
  Trace("Exe status: %d", status);
  if (status != 0) showCannotStart(kCannotStartArpFlush, command.program);
}

// Calls showAlert directly instead of AfxMessageBox, which would use the finished text as a key
// for a second lookup.
void AppController::showCannotStart(const char* english, const QString& what) {
  // The name goes in after the lookup, so it is shown as it is.
  if (services_.showAlert) services_.showAlert(LocalizedString(english).arg(what));
}

void AppController::about() {
  // Like the standard About panel this window is not modal: the search goes on behind it.
  auto* box = new QMessageBox(QMessageBox::Information, LocalizedString("About Tallowmere"),
                              QStringLiteral("Tallowmere\n") + LocalizedString(g_str_tallowmere_ver) +
                                  QStringLiteral(" 1.0"),
                              QMessageBox::Ok, mainWindow_.get());
  box->setObjectName(QStringLiteral("aboutPanel"));
  box->setTextFormat(Qt::PlainText);
  // show() returns at once, so the box has to outlive this method. It deletes itself when closed,
  // or goes with the main window, its parent, if that is destroyed first.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}
