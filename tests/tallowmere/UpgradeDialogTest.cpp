// The upgrade dialog through the controller: account, file checks, the upload to a scripted camera
// and what the outcome does to the dialog and the list.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <unistd.h>

#include <cstring>

#include <fstream>

#include "ScriptedHttpCamera.h"
#include "TestSupport.h"

using Script = ScriptedHttpCamera::Script;
using tt::Harness;

namespace {

// Has no Content-Length; the end of the answer is marked by the scripted server closing the
// connection.
const char kOkAnswer[] = "HTTP/1.1 200 OK\r\nServer: camera\r\n\r\nok.\n";

// The stream is a temporary, so the file is flushed and closed before the path is returned. A
// second call with the same name overwrites the file.
std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// 4 marker bytes and 2000 filler bytes make the 2004 that the Content-Length check below counts
// on.
std::string FirmwareFile() { return WriteFile("firmware.bin", std::string("BNEG") + std::string(2000, '\x5A')); }
std::string WebUiFormB() {
  std::string bytes(100, '\0');
  // The marker is 21 characters long and replaces as many zeros, so the file stays at 100 bytes
  // with the marker in bytes 8 to 28.
  bytes.replace(8, 21, "UPGRADE APP_WARE FILE");
  return WriteFile("webui.bin", bytes);
}

// What the dialog looked like just after the upload button's click returned, noted before
// RunUpgrade closes it. The defaults remain if the dialog did not appear.
struct UpgradeRun {
  bool stillOpen = false;
  bool controlsEnabled = false;
  bool progressHidden = false;
  QString title, presetUser, presetPass;
};

// A camera at 127.0.0.1 on the scripted server's port, in the computer's subnet.
void AddLoopbackCamera(Harness& h, std::uint16_t port) {
  IpTable lo;
  lo.ipAddr = static_cast<std::int32_t>(tt::Ip("127.0.0.2"));
  lo.ipMask = static_cast<std::int32_t>(tt::Ip("255.0.0.0"));
  h.interfaces = std::vector<IpTable>{lo};
  h.controller->refreshList();
  tt::ReplyFields fields;
  fields.ip = "127.0.0.1";
  fields.mask = "255.0.0.0";
  fields.gateway = "127.0.0.1";
  fields.portHost = port;
  h.deliver(tt::SearchReply(fields));
}

UpgradeRun RunUpgrade(Harness& h, const QString& user, const QString& password, std::optional<std::string> file,
                      bool firmware) {
  UpgradeRun run;
  AppController& c = *h.controller;
  // An empty optional plays a user who cancels the file panel; the reset also removes a file left
  // from an earlier run.
  if (file) h.fileToOpen = QString::fromStdString(*file);
  else h.fileToOpen.reset();
  // Armed before showUpgradeWindow(), which blocks until the dialog closes. The lambda may capture
  // locals by reference because it runs during that call.
  tt::WhenModal("versionWindow", [&](QWidget* w) {
    run.title = w->windowTitle();
    run.presetUser = c.upgCameraUser->text();
    run.presetPass = c.upgCameraPass->text();
    c.upgCameraUser->setText(user);
    c.upgCameraPass->setText(password);
    (firmware ? c.upgFirmwareBtn : c.upgSoftwareBtn)->click();
    // click() returns only when the attempt is over, so the state read from here on is the outcome
    // and not a moment during the upload.
    run.stillOpen = w->isVisible();
    run.controlsEnabled = c.upgFirmwareBtn->isEnabled() && c.upgSoftwareBtn->isEnabled() &&
                          c.upgCloseBtn->isEnabled() && c.upgCameraUser->isEnabled() && c.upgCameraPass->isEnabled();
    run.progressHidden = c.upgProgress->isHidden();
    // A failed attempt leaves the dialog open, and without this click showUpgradeWindow() would
    // not return.
    if (run.stillOpen) c.upgCloseBtn->click();
  });
  c.showUpgradeWindow(0);
  return run;
}

}  // namespace

TEST(UpgradeDialog, FirmwareUploadSucceedsRemovesTheCameraAndCloses) {
  ScriptedHttpCamera camera(Script{ScriptedHttpCamera::Read::WholeRequest, kOkAnswer});
  Harness h;
  AddLoopbackCamera(h, camera.port());
  // Characters with a meaning in a query must be escaped: & becomes %26, the space %20 and the
  // percent sign %25.
  const UpgradeRun run = RunUpgrade(h, QString::fromUtf8("ad&min"), "p w%", FirmwareFile(), true);
  EXPECT_EQ(run.title, "Anonymous Upgrade Firmware");
  EXPECT_EQ(run.presetUser, "admin");
  EXPECT_EQ(run.presetPass, "");
  EXPECT_FALSE(run.stillOpen);
  ASSERT_EQ(h.alerts.size(), 1u);
  EXPECT_EQ(h.alerts[0], "Upgrading... Don't shutdown the power of the camera before it has been searched again !");
  EXPECT_TRUE(h.controller->camerasSnapshot().empty());
  // Waits until the server thread has finished, so the whole request is there to compare.
  const std::string request = camera.request();
  EXPECT_EQ(request.substr(0, request.find("\r\n")),
            "POST /upgrade_firmware.cgi?user=ad%26min&pwd=p%20w%25 HTTP/1.1");
  EXPECT_NE(request.find("Content-Length: 2150\r\n"), std::string::npos);  // 126 + 2004 + 20
}

TEST(UpgradeDialog, WebUiUploadUsesTheHtmlsCgi) {
  ScriptedHttpCamera camera(Script{ScriptedHttpCamera::Read::WholeRequest, kOkAnswer});
  Harness h;
  AddLoopbackCamera(h, camera.port());
  // The false picks the web UI button, which must lead to a different CGI path than the firmware
  // button.
  RunUpgrade(h, "admin", "", WebUiFormB(), false);
  const std::string request = camera.request();
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST /upgrade_htmls.cgi?user=admin&pwd= HTTP/1.1");
  EXPECT_TRUE(h.controller->camerasSnapshot().empty());
}

TEST(UpgradeDialog, RefusalsBeforeAnyConnection) {
  // One refused attempt: the input, the button to press and the exact alerts expected. An empty
  // list means that the dialog stays silent, as after a cancelled file panel.
  struct Case {
    const char* name;
    QString user, password;
    std::optional<std::string> file;
    bool firmware;
    std::vector<QString> alerts;
  };
  const std::string firmware = FirmwareFile();
  const Case cases[] = {
      {"empty user", "", "pw", firmware, true, {"Incorrect user or password !"}},
      {"control character", "admin", "a\tb", firmware, true, {"Incorrect user or password !"}},
      {"no file chosen", "admin", "", std::nullopt, true, {}},
      {"missing file", "admin", "", ::testing::TempDir() + "/no-such-file.bin", true, {"Cannot open the file !"}},
      {"web UI file as firmware", "admin", "", WebUiFormB(), true, {"Error file of System Firmware !"}},
      {"firmware file as web UI", "admin", "", firmware, false, {"Error file of Web UI !"}},
      {"three-byte firmware", "admin", "", WriteFile("short.bin", "BNE"), true, {"Error file of System Firmware !"}},
  };
  for (const Case& c : cases) {
    // No connection arrives in these cases, so the server thread is still waiting when the loop
    // body ends; the destructor's stop flag ends that wait within about 20 ms instead of 10
    // seconds.
    ScriptedHttpCamera camera(Script{ScriptedHttpCamera::Read::WholeRequest, kOkAnswer});
    Harness h;
    AddLoopbackCamera(h, camera.port());
    const UpgradeRun run = RunUpgrade(h, c.user, c.password, c.file, c.firmware);
    EXPECT_TRUE(run.stillOpen) << c.name;
    EXPECT_TRUE(run.controlsEnabled) << c.name;
    EXPECT_EQ(h.alerts, c.alerts) << c.name;
    // A refusal must leave the camera in the list; only a successful upload removes it.
    EXPECT_EQ(h.controller->camerasSnapshot().size(), 1u) << c.name;
  }
}

TEST(UpgradeDialog, RefusedAnswerReenablesTheDialog) {
  ScriptedHttpCamera camera(Script{ScriptedHttpCamera::Read::WholeRequest, "HTTP/1.1 401 Unauthorized\r\n\r\n"});
  Harness h;
  AddLoopbackCamera(h, camera.port());
  const UpgradeRun run = RunUpgrade(h, "admin", "wrong", FirmwareFile(), true);
  EXPECT_TRUE(run.stillOpen);
  EXPECT_TRUE(run.controlsEnabled);
  EXPECT_TRUE(run.progressHidden);
  // The bar goes back to 0 as well as being hidden, so a second attempt starts from an empty bar.
  EXPECT_EQ(h.controller->upgProgress->value(), 0);
  EXPECT_EQ(h.alerts, std::vector<QString>{"Incorrect user or password !"});
  EXPECT_EQ(h.controller->camerasSnapshot().size(), 1u);
}

TEST(UpgradeDialog, UnreachableCameraGivesTheConnectMessage) {
  std::uint16_t port;
  {
    // Lives just long enough to obtain a port number. Its destructor closes the listener, so a
    // later connection to that port is refused.
    ScriptedHttpCamera gone(Script{ScriptedHttpCamera::Read::Nothing, ""});
    port = gone.port();
  }
  Harness h;
  AddLoopbackCamera(h, port);
  const UpgradeRun run = RunUpgrade(h, "admin", "", FirmwareFile(), true);
  EXPECT_TRUE(run.stillOpen);
  EXPECT_EQ(h.alerts, std::vector<QString>{"Cannot connect the camera !"});
}

TEST(UpgradeDialog, StaleRowDoesNothing) {
  Harness h;
  // No camera was delivered, so row 3 lies beyond an empty list. No WhenModal is armed, and a
  // dialog that opened would block here.
  h.controller->showUpgradeWindow(3);
  EXPECT_FALSE(h.controller->versionWindow->isVisible());
  EXPECT_TRUE(h.alerts.empty());
}

TEST(UpgradeDialog, FileAndSocketAreClosedOnEveryPath) {
  // Open sockets and files (event-loop wake-up descriptors of the toolkit do not count).
  auto openDescriptors = [] {
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd) {
      char link[256];
      const std::string path = "/proc/self/fd/" + std::to_string(fd);
      const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
      // readlink fails for numbers that are not open, which skips them; it also writes no closing
      // zero, hence the line after this.
      if (n <= 0) continue;
      link[n] = '\0';
      // Sockets read as "socket:[...]" and files as absolute paths; event descriptors have neither
      // form and drop out.
      if (std::strncmp(link, "socket:", 7) == 0 || link[0] == '/') ++count;
    }
    return count;
  };
  const std::string firmware = FirmwareFile();
  const std::string wrong = WebUiFormB();
  {
    ScriptedHttpCamera refusing(Script{ScriptedHttpCamera::Read::WholeRequest, "HTTP/1.1 401 Unauthorized\r\n\r\n"});
    Harness h(true, [](ControllerSettings& s) { s.uploadWaitSeconds = 1; });
    AddLoopbackCamera(h, refusing.port());
    RunUpgrade(h, "admin", "", wrong, true);  // the first dialog loads fonts and the like
    const int before = openDescriptors();
    RunUpgrade(h, "admin", "", wrong, true);     // wrong kind: file opened and closed
    // The server takes a single connection. The two runs before this one stop at the file check,
    // so it is still free for this upload.
    RunUpgrade(h, "admin", "", firmware, true);  // 401: file and socket
    EXPECT_EQ(openDescriptors(), before);
  }
  // Declared outside the block below, so its own sockets are part of both counts and only the
  // silent camera's come and go.
  Harness g(true, [](ControllerSettings& s) { s.uploadWaitSeconds = 1; });
  const int beforeTimeout = openDescriptors();
  {
    // The silent camera's own sockets are gone once it is destroyed.
    ScriptedHttpCamera silent(Script{ScriptedHttpCamera::Read::WholeRequest, "", ScriptedHttpCamera::End::Stall});
    AddLoopbackCamera(g, silent.port());
    // The server takes the request and stays silent, so the controller gives up after its 1-second
    // wait. Its closing of the connection also ends the server's stall.
    RunUpgrade(g, "admin", "", firmware, true);  // time-out
  }
  EXPECT_EQ(openDescriptors(), beforeTimeout);
  EXPECT_EQ(g.alerts, std::vector<QString>{"Time out !"});
}
