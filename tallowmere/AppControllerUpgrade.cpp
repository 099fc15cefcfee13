// The upgrade dialog: account, file choice and check, connection, upload and its outcome.
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cstdio>

#include "common/UpgradeFiles.h"
#include "tallowmere/AccountFields.h"
#include "tallowmere/AppController.h"
#include "tallowmere/UploadClient.h"
#include "tallowmere/language.h"

namespace {

// Draws the progress bar at once: the upload blocks the event loop.
class ProgressBarIndicator : public UploadProgress {
 public:
  explicit ProgressBarIndicator(QProgressBar* bar) : bar_(bar) {}
  // The fraction is cut off, not rounded: 99.9 shows as 99.
  void setDoubleValue(double value) override { bar_->setValue(static_cast<int>(value)); }
  void displayIfNeeded() override { bar_->repaint(); }

 private:
  QProgressBar* bar_;
};

// Lets a unique_ptr own the C file, so every early return in upgrade() closes it.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

void AppController::showUpgradeWindow(int row) {
  if (!cameraAtRow(row, &currCamera)) return;  // a stale row does nothing
  setTitleAliasTitle(versionWindow, currCamera.AliasBytes(), "Upgrade Firmware");
  setEnableUpgrade(true);
  upgCameraUser->setText(QString::fromStdString(settings_.adminUser));
  upgCameraPass->setText(QString());
  runModalForWindow(versionWindow);
  versionWindow->hide();
}

// Switches between two states: enabled for input with the bar hidden, or uploading with the bar
// shown. The close button is disabled along with the rest, so it cannot end the dialog during an
// upload.
void AppController::setEnableUpgrade(bool enable) {
  for (QWidget* w : {static_cast<QWidget*>(upgCameraUser), static_cast<QWidget*>(upgCameraPass),
                     static_cast<QWidget*>(upgFirmwareBtn), static_cast<QWidget*>(upgSoftwareBtn),
                     static_cast<QWidget*>(upgCloseBtn)})
    w->setEnabled(enable);
  // Emptied on the way back to input, so the next upload does not start with the old value on
  // show.
  if (enable) upgProgress->setValue(0);
  upgProgress->setHidden(enable);
}

std::optional<QString> AppController::getOpenFile(const QString& fileType) {
  return services_.openFile ? services_.openFile(fileType) : std::nullopt;
}

void AppController::upgradeFirmware() { upgrade(upgradefiles::UpgradeKind::SysWare); }
void AppController::upgradeSoftware() { upgrade(upgradefiles::UpgradeKind::AppWare); }

// Account, file and connection are all checked before the controls are disabled, so each early
// return leaves the dialog open and ready for another try.
void AppController::upgrade(upgradefiles::UpgradeKind kind) {
  using upgradefiles::FileCheck;
  const std::string user = TruncateUtf8(upgCameraUser->text().toStdString());
  const std::string password = TruncateUtf8(upgCameraPass->text().toStdString());
  // In the query both are per-cent encoded; a control character cannot be sent at all.
  const std::optional<std::string> queryUser = EncodeQueryValue(user);
  // Encoding follows the cut, so the 12-byte limit applies to the raw text: "a b" counts as 3
  // bytes although it is sent as a%20b. An empty password is accepted; an empty user name is not.
  const std::optional<std::string> queryPassword = EncodeQueryValue(password);
  if (user.empty() || !queryUser || !queryPassword) {
    AfxMessageBox(QString::fromUtf8(g_str_err_auth));
    return;
  }

  const std::optional<QString> path = getOpenFile(QStringLiteral("bin"));
  // Without a chosen file there is nothing to report, so this ends without a message.
  if (!path) return;

  FileHandle file(std::fopen(QFile::encodeName(*path).constData(), "rb"));
  if (!file) {
    AfxMessageBox(QString::fromUtf8(g_str_err_file));
    return;
  }
  const std::int64_t size = upgradefiles::FileLength(file.get());
  if (size < 0) {
    AfxMessageBox(QString::fromUtf8(g_str_err_file));
    return;
  }
  const FileCheck check = kind == upgradefiles::UpgradeKind::SysWare
                              ? upgradefiles::CheckSysWareFile(file.get())
                              : upgradefiles::CheckAppWareFile(file.get(), size);
  if (check != FileCheck::Accepted) {
    // A read error gets the general file message; a file that was read but refused gets the
    // message for the kind being upgraded.
    AfxMessageBox(QString::fromUtf8(check == FileCheck::ReadError ? g_str_err_file
                                    : kind == upgradefiles::UpgradeKind::SysWare ? g_str_err_sw
                                                                                 : g_str_err_aw));
    return;
  }
  // The length and content checks use this same handle and may have moved its position; the upload
  // has to start at byte 0.
  if (!upgradefiles::SeekTo(file.get(), 0)) {
    AfxMessageBox(QString::fromUtf8(g_str_err_file));
    return;
  }

  int error = 0;
  SocketHandle socket = CreateTcpSocket(&error);
  if (!socket.valid()) {
    AfxMessageBox(QString::fromUtf8(g_str_err_socket));
    return;
  }
  // Blocks the window for up to connectWaitSeconds, 10 by default. This comes after the file
  // checks, so a refused file never causes a connection.
  if (!ConnectWithBound(socket.get(), currCamera.ip, currCamera.port, settings_.connectWaitSeconds)) {
    AfxMessageBox(QString::fromUtf8(g_str_err_connect));
    return;
  }

  setEnableUpgrade(false);
  ProgressBarIndicator progress(upgProgress);
  UploadHooks hooks;
  hooks.showMessage = [this](const std::string& text) { AfxMessageBox(QString::fromUtf8(text.c_str())); };
  hooks.waitSeconds = settings_.uploadWaitSeconds;
  const bool confirmed =
      uploadFile(socket.get(), file.get(), size, UploadPath(kind, *queryUser, *queryPassword), &progress, hooks);
  // Only a confirmed upload closes the dialog and drops the row, whose version may now be
  // outdated; a later search reply lists the camera again. Otherwise the controls come back with
  // the account still filled in.
  if (confirmed) {
    removeCamera(currCamera);
    stopModalWithCode(kModalResponseStop);
  } else {
    setEnableUpgrade(true);
  }
}
