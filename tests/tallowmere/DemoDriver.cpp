// Demo and integration driver for Tallowmere (test tooling, not part of the program): builds the real
// controller and window, searches for a while, optionally sets one camera's network and uploads a
// file to one camera by filling in and pressing the real dialogs, prints the list and the messages,
// and saves a PNG of the main window. It broadcasts, so it refuses to run outside the private test
// network that scripts/netns makes unless told otherwise.
//
//   tallowmere_demo [--seconds N] [--settle N] [--first-screenshot FILE] [--screenshot FILE]
//                   [--set-network ID,IP,MASK,GATEWAY,DNS,PORT,USER,PASSWORD]
//                   [--set-network-dhcp ID,PORT,USER,PASSWORD]
//                   [--upload-firmware ID,FILE,USER,PASSWORD] [--upload-webui ID,FILE,USER,PASSWORD]
//                   [--allow-host-network]
#include <ifaddrs.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tallowmere/AppController.h"
#include "tallowmere/CustomTableView.h"
#include "tallowmere/Localization.h"
#include "support/PrivateNetGuard.h"

namespace {

// Keeps the event loop turning for at least ms milliseconds, so that timers and network replies
// are handled while main waits. Each pass handles pending events for up to 20 ms, so the wait can
// run slightly over; 0 returns without handling any.
void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs action on the modal window named name once it is up.
void WhenModal(const QString& name, std::function<void(QWidget*)> action) {
  // The timer must outlive this call, because callers open the window only after arming it. It
  // therefore lives on the heap and its own callback disposes of it.
  auto* poll = new QTimer;
  poll->setInterval(20);
  // name and action are copied since this function has returned by the first tick. The actions in
  // main capture their locals by reference, which holds only because main then blocks in the modal
  // call until the window closes.
  QObject::connect(poll, &QTimer::timeout, [poll, name, action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->objectName() == name && modal->isVisible()) {
      // Stop before running action: its clicks may process events, and a further tick would run
      // action a second time. deleteLater is needed because the timer is still emitting timeout
      // here.
      poll->stop();
      poll->deleteLater();
      action(modal);
    }
  });
  poll->start();
}

QStringList Split(const char* text) { return QString::fromLocal8Bit(text).split(QLatin1Char(',')); }

// Finds the first camera with this id in a fresh snapshot and returns its index, which main passes
// on as the table row; -1 means not in the list.
int RowOf(AppController& c, const QString& id) {
  const auto list = c.camerasSnapshot();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (QString::fromLatin1(list[i].IdText().c_str()) == id) return static_cast<int>(i);
  return -1;
}

void PrintList(AppController& c) {
  CustomTableView* table = c.cameraTable();
  // Each row reads a new snapshot, so the table's row count and the snapshot must agree; no events
  // are pumped between rows that could change the list. The temporary strings live until printf
  // returns.
  for (int row = 0; row < c.numberOfRowsInTableView(table); ++row)
    std::printf("ROW %d: %s | %s | %s\n", row, c.camerasSnapshot()[static_cast<std::size_t>(row)].IdText().c_str(),
                c.tableViewObjectValueForTableColumnRow(table, "1", row).toUtf8().constData(),
                c.tableViewObjectValueForTableColumnRow(table, "2", row).toUtf8().constData());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Has to happen before QApplication is constructed, since that is when Qt picks its platform. A
  // display or platform already named in the environment wins.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  SetDisplayLanguage(DisplayLanguage::English);

  int seconds = 5, settle = 0;
  QString screenshot, firstScreenshot;
  bool allowHost = false;
  struct Action {
    QString kind;
    QStringList args;
  };
  // Actions are only collected here, in command line order; they run after the search, when the
  // cameras are known.
  std::vector<Action> actions;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that needs a value but comes last matches no branch and ends in the error below
    // with exit code 2.
    const bool hasValue = i + 1 < argc;
    if (a == "--seconds" && hasValue) seconds = std::atoi(argv[++i]);
    else if (a == "--settle" && hasValue) settle = std::atoi(argv[++i]);
    else if (a == "--screenshot" && hasValue) screenshot = QString::fromLocal8Bit(argv[++i]);
    else if (a == "--first-screenshot" && hasValue) firstScreenshot = QString::fromLocal8Bit(argv[++i]);
    else if (a == "--allow-host-network") allowHost = true;
    else if ((a == "--set-network" || a == "--set-network-dhcp" || a == "--upload-firmware" || a == "--upload-webui") &&
             hasValue)
      actions.push_back({QString::fromStdString(a), Split(argv[++i])});
    else {
      std::fprintf(stderr, "unknown or incomplete argument: %s\n", a.c_str());
      return 2;
    }
  }
  std::string why;
  // Checked before the controller exists, so nothing has been sent when the run is refused with
  // exit code 3.
  if (!allowHost && !InsidePrivateTestNetwork(&why)) {
    std::fprintf(stderr, "refusing to broadcast: %s\n", why.c_str());
    return 3;
  }

  // openFile below captures this by reference. Declared before the controller, it is destroyed
  // after it, and each upload sets it before opening its window.
  QString fileToOpen;
  ControllerServices services = ControllerServices::Defaults();
  // Printing keeps a refused entry from opening another modal box that the driver would have to
  // close.
  services.showAlert = [](const QString& text) {
    std::printf("ALERT: %s\n", text.toUtf8().constData());
    std::fflush(stdout);
  };
  services.openUrl = [](const QString& url) {
    std::printf("OPEN-URL: %s\n", url.toUtf8().constData());
    return true;
  };
  services.openFile = [&fileToOpen](const QString&) { return std::optional<QString>(fileToOpen); };
  // Reports the command and claims success without running it.
  services.runCommand = [](const QString& program, const QStringList& args) {
    std::printf("RUN: %s %s\n", program.toUtf8().constData(), args.join(' ').toUtf8().constData());
    return 0;
  };
  AppController controller(ControllerSettings(), services);
  controller.mainWindow()->show();
  controller.applicationDidFinishLaunching();
  if (!controller.server()) return 1;

  Pump(seconds * 1000);
  PrintList(controller);
  // The window with the list as found, before any action changes it.
  if (!firstScreenshot.isEmpty()) {
    if (!controller.mainWindow()->grab().save(firstScreenshot, "PNG")) return 1;
    std::printf("SCREENSHOT: %s\n", firstScreenshot.toUtf8().constData());
  }

  int failures = 0;
  for (const Action& action : actions) {
    // Looked up anew for each action, because an accepted network change takes its camera off the
    // list and moves the rows after it.
    const int row = RowOf(controller, action.args.value(0));
    if (row < 0) {
      std::printf("NOT-FOUND: %s\n", action.args.value(0).toUtf8().constData());
      ++failures;
      continue;
    }
    if (action.kind.startsWith("--set-network")) {
      const bool dhcp = action.kind == "--set-network-dhcp";
      const QStringList& v = action.args;
      // The value is split at every comma, so no field can contain one: "ID,80,admin,a,b" gives 5
      // parts instead of the 4 for DHCP and ends the run with exit code 2.
      if (v.size() != (dhcp ? 4 : 8)) return 2;
      // Armed first, because showNetworkConfiguration returns only after the window has closed.
      WhenModal("networkWindow", [&](QWidget* w) {
        if (dhcp) {
          controller.currCameraDHCP->click();
        } else {
          controller.currCameraIP->setText(v[1]);
          controller.currCameraMask->setText(v[2]);
          controller.currCameraGateway->setText(v[3]);
          controller.currCameraDNS->setText(v[4]);
        }
        controller.currCameraPort->setText(v[dhcp ? 1 : 5]);
        controller.currCameraUser->setText(v[dhcp ? 2 : 6]);
        controller.currCameraPass->setText(v[dhcp ? 3 : 7]);
        w->findChild<QPushButton*>("basicOK")->click();
        // A refused entry leaves the window open; Cancel then closes it so that the blocked call
        // can return, with a result other than 1.
        if (w->isVisible()) w->findChild<QPushButton*>("basicCancel")->click();
      });
      const int result = controller.showNetworkConfiguration(row);
      std::printf("SET-NETWORK %s result=%d\n", v[0].toUtf8().constData(), result);
      if (result != 1) ++failures;
    } else {
      const QStringList& v = action.args;
      if (v.size() != 4) return 2;
      // Must be set before the button is clicked, as the click asks openFile for the path.
      fileToOpen = v[1];
      bool confirmed = false;
      WhenModal("versionWindow", [&](QWidget* w) {
        controller.upgCameraUser->setText(v[2]);
        controller.upgCameraPass->setText(v[3]);
        (action.kind == "--upload-firmware" ? controller.upgFirmwareBtn : controller.upgSoftwareBtn)->click();
        // A window that closed on the click counts as confirmed; this says nothing about how the
        // transfer ends.
        confirmed = !w->isVisible();
        if (w->isVisible()) controller.upgCloseBtn->click();
      });
      controller.showUpgradeWindow(row);
      std::printf("UPLOAD %s confirmed=%d\n", v[0].toUtf8().constData(), confirmed ? 1 : 0);
      if (!confirmed) ++failures;
    }
    std::fflush(stdout);
  }

  // Pumps on after the last action so that later replies can still reach the list, then prints it
  // again.
  if (settle > 0) {
    Pump(settle * 1000);
    PrintList(controller);
  }
  if (!screenshot.isEmpty()) {
    if (!controller.mainWindow()->grab().save(screenshot, "PNG")) return 1;
    std::printf("SCREENSHOT: %s\n", screenshot.toUtf8().constData());
  }
  controller.applicationWillTerminate();
  // A camera not found, a refused network change and an unconfirmed upload each add a failure; one
  // is enough for exit code 1.
  return failures == 0 ? 0 : 1;
}
