#pragma once
// The application controller: owns the search socket, the camera list and its ageing, the camera
// table's data, and the three dialogs that act on one camera.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "codec/MoiPayloads.h"
#include "common/UpgradeFiles.h"
#include "tallowmere/Camera.h"
#include "tallowmere/IpTable.h"
#include "tallowmere/PrivilegedRunner.h"
#include "tallowmere/UDPServer.h"

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QWidget;
class CRecv_u;
class CustomTableView;
class DefaultModeTimer;

// Values a deployment or a test may change; the defaults are the program's own.
struct ControllerSettings {
  std::uint32_t bindAddressNet = 0;  // 0.0.0.0
  std::uint16_t bindPort = kMoiPort;
  std::string searchAddress = MOIP_INIT_IP;
  std::uint16_t searchPort = kMoiPort;
  int timerIntervalMs = 1000;
  std::string adminUser = "admin";  // the camera's administrator account name
  int uploadWaitSeconds = 60;
  int connectWaitSeconds = 10;
};

// What the controller asks of the system; tests replace any of these.
struct ControllerServices {
  std::function<std::optional<std::vector<IpTable>>()> listInterfaces;
  std::function<std::int64_t()> monotonicSeconds;
  std::function<void(const QString& localizedText)> showAlert;
  std::function<bool(const QString& url)> openUrl;  // false when no browser could be started
  std::function<std::optional<QString>(const QString& fileType)> openFile;
  CommandRunner runCommand;

  static ControllerServices Defaults();
};

// Result of a modal run that was stopped without a code (Cancel, Close).
constexpr int kModalResponseStop = -1000;

class AppController : public QObject, public UDPServerDelegate {
  Q_OBJECT
 public:
  explicit AppController(ControllerSettings settings = {}, ControllerServices services = ControllerServices::Defaults(),
                         QObject* parent = nullptr);
  ~AppController() override;

  // Start-up, search and list.
  void applicationDidFinishLaunching();
  void refreshList();
  void searchRequestTimer();
  void searchRequest();
  void processDataFromAddress(const QByteArray& data, const QByteArray& address) override;
  void applicationWillTerminate();
  bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }

  // Network configuration dialog.
  int showNetworkConfiguration(int row);
  void checkDHCP();
  void basicOK();
  void basicCancel();

  // Upgrade dialog.
  void showUpgradeWindow(int row);
  void setEnableUpgrade(bool enable);
  std::optional<QString> getOpenFile(const QString& fileType);
  void upgradeFirmware();
  void upgradeSoftware();

  // Camera table, menu commands and messages.
  int numberOfRowsInTableView(const CustomTableView* table) const;
  QString tableViewObjectValueForTableColumnRow(const CustomTableView* table, const QString& columnIdentifier,
                                                int row);
  void doubleClickCamera(QObject* sender);
  bool isCameraUpgradable(int row) const;
  void showBasicInfo(int row);
  void setTitleAliasTitle(QWidget* window, const std::string& aliasBytes, const char* title);
  void flushArp();
  void about();
  void AfxMessageBox(const QString& text) override;
  void windowWillClose() {}
  void selectCamera() {}

  // The main window and the list, for main() and for tests.
  QMainWindow* mainWindow() const { return mainWindow_.get(); }
  CustomTableView* cameraTable() const { return table_; }
  UDPServer* server() const { return server_.get(); }
  std::vector<Camera> camerasSnapshot() const;
  const std::optional<std::vector<IpTable>>& interfaces() const { return ipTables; }
  const Camera& currentCamera() const { return currCamera; }
  bool timerRunning() const;

  // Dialog windows and their controls.
  QDialog* basicWindow = nullptr;
  QLabel* currCameraID = nullptr;
  QLabel* currCameraFWVer = nullptr;
  QLabel* currCameraSWVer = nullptr;

  QDialog* networkWindow = nullptr;
  QCheckBox* currCameraDHCP = nullptr;
  QLineEdit* currCameraIP = nullptr;
  QLineEdit* currCameraMask = nullptr;
  QLineEdit* currCameraGateway = nullptr;
  QLineEdit* currCameraDNS = nullptr;
  QLineEdit* currCameraPort = nullptr;
  QLineEdit* currCameraUser = nullptr;
  QLineEdit* currCameraPass = nullptr;

  QDialog* versionWindow = nullptr;
  QLineEdit* upgCameraUser = nullptr;
  QLineEdit* upgCameraPass = nullptr;
  QPushButton* upgFirmwareBtn = nullptr;
  QPushButton* upgSoftwareBtn = nullptr;
  QPushButton* upgCloseBtn = nullptr;
  QProgressBar* upgProgress = nullptr;

 private:
  void buildWindows();
  int runModalForWindow(QDialog* window);
  void stopModalWithCode(int code);
  bool cameraAtRow(int row, Camera* out) const;  // false for a row outside the list
  // Removes the camera with camera's id, if it is listed, and tells the table.
  void removeCamera(const Camera& camera);
  // Bracket every change of the list's rows or texts (the table's model reset).
  void beginTableReload();
  void endTableReload();
  void upgrade(upgradefiles::UpgradeKind kind);
  // Tells the user that a program an action hands over to could not be started: the localised
  // English text with what (the program or the address) put in for its %1.
  void showCannotStart(const char* english, const QString& what);

  ControllerSettings settings_;
  ControllerServices services_;

  std::vector<Camera> cameras;
  mutable std::mutex camerasLock;
  std::optional<std::vector<IpTable>> ipTables;
  std::int64_t lastUpdateTime = 0;
  std::unique_ptr<DefaultModeTimer> timer;
  std::unique_ptr<UDPServer> server_;
  Camera currCamera;
  bool authorizationCreated_ = false;
  std::unique_ptr<CRecv_u> datagram_;
  std::vector<unsigned char> datagramBytes_;

  std::unique_ptr<QMainWindow> mainWindow_;
  CustomTableView* table_ = nullptr;
  std::vector<QDialog*> modalStack_;
};
