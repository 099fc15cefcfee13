// The main window under Wine against the simulated peers on loopback (started by peers_loopback.sh):
// the dynamic-DNS check against the DDNS server, the HTTP upgrade through the real dialogs against
// the camera's upgrade page, and the UDP flash after the probe against the flash device.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "MainFormFixture.h"
#include "wendle/main/UpgradeSoft_Pellin.h"
#include "wendle/win/StrRes.h"

namespace {

using namespace mainform;

// Runs the main window's DDNS check, HTTP upgrade and UDP flash handlers against simulators whose
// ports and folder come from environment variables. The base fixture redirects the window's
// traffic and records its message boxes. The derived fixtures list a camera, answer the dialogs
// through hooks and call the button handler. The tests then compare the messages, the timer and
// button states, and the files the simulators wrote. Those files and the scripted answers build up
// over a test, so the order of the attempts matters.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// An unset or non-numeric variable gives 0, which the tests treat as "simulator not started".
int EnvPort(const char* name) { return std::atoi(Env(name).c_str()); }

// A file of the simulators' folder, as this program sees it.
std::string SimFile(const std::string& name) { return "Z:" + Env("WENDLE_SIM_DIR") + "/" + name; }

// Binary mode keeps CR LF and zero bytes as they are, which the byte-for-byte comparisons need. A
// file that cannot be opened gives an empty string, so a missing record shows up as a failed
// comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A newline at the end of the text adds no empty last line, so the record compares directly with a
// list of paths.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class MainPeersTest : public MainFormTest {
 protected:
  void AdjustOptions(TMainOptions& options) override {
    ASSERT_NE(EnvPort("WENDLE_SIM_DDNS_PORT"), 0) << "run through peers_loopback.sh";
    const std::string ddns = "http://127.0.0.1:" + Env("WENDLE_SIM_DDNS_PORT");
    options.urlRewrite = [this, ddns](const std::string& url) {
      asked_.push_back(url);
      const std::string server = "http://user.ddns.test:808";
      return url.compare(0, server.size(), server) == 0 ? ddns + url.substr(server.size()) : std::string("http://0.0.0.0/");
    };
    options.ddnsTimeoutMs = 1500;
    // The flash goes to the device's port 10139; here that is the simulator's port.
    const auto broadcast = options.rewrite;
    // The fixture's own rewrite has to be copied before options.rewrite is replaced, because the
    // new one ends by calling it.
    const auto flashPort = static_cast<std::uint16_t>(EnvPort("WENDLE_SIM_FLASH_UDP"));
    options.rewrite = [broadcast, flashPort](std::string& host, std::uint16_t& port) {
      if (host == "127.0.0.1" && port == 10139) port = flashPort;
      return broadcast(host, port);
    };
    options.flashTiming.eraseReceiveMs = 1000;
  }

  void SetUp() override {
    MainFormTest::SetUp();
    // The timer and the button are sampled while the message is up, since they are expected to be
    // enabled again by the time the click handler returns. The hook reads form_, so the form must
    // exist before a message appears.
    SetMessageBoxHook([this](const std::string& text, const std::string& caption, unsigned style) {
      boxes_.push_back(text);
      captions_.push_back(caption);
      styles_.push_back(style);
      pausedAtMessage_.push_back(!form_->Timer1->Enabled() && !form_->btnUpgrade->Enabled());
      return IDOK;
    });
    // Showing the window may send datagrams; draining them here leaves later checks with what the
    // tested action sent.
    form_->Show();
    Drain();
  }

  void TearDown() override {
    // Flash leaves its file dialog hook installed, and that lambda refers to Flash's own
    // parameters, so it is dropped here.
    SetFileDialogHook(nullptr);
    MainFormTest::TearDown();
  }

  // The row is looked up by Mac because its position in the list is not known after adding. The
  // Mac must equal the stored one exactly, otherwise nothing gets selected. ShowSelectedDevice
  // then fills the panel that the button handlers work from.
  void Select(const TDevInfo& d) {
    form_->AddOrUpdateDevice(d);
    for (int i = 0; i < form_->ListView->ItemCount(); ++i) {
      if (static_cast<TDevInfo*>(form_->ListView->Item(i)->Data)->Mac == d.Mac) {
        form_->ListView->SetSelected(form_->ListView->Item(i));
        form_->ShowSelectedDevice();
      }
    }
  }

  // Addresses before rewriting, so the real host name can be checked.
  std::vector<std::string> asked_;
  // This and the next two vectors grow by one entry per message. Tests that clear boxes_ alone
  // leave them longer, so they read back() instead of matching indexes.
  std::vector<std::string> captions_;
  std::vector<unsigned> styles_;
  std::vector<bool> pausedAtMessage_;
};

TDevInfo DdnsDevice(const std::string& user, const std::string& password) {
  TDevInfo d;
  d.Family = kFamilySq610;
  // The user name makes the Mac distinct, so each case gets its own row: "on1" gives "00DD3on1".
  d.Mac = "00DD" + std::to_string(user.size()) + user;
  d.IP = "10.77.0.50";
  d.HttpPort = 8080;
  d.DdnsUser = user;
  d.DdnsPassword = password;
  d.DdnsHost = "cam.ddns.test:81";
  d.PortInUrl = 1;
  return d;
}

TEST_F(MainPeersTest, DdnsCheckTakesEveryBranchOfTheAnswerTree) {
  const struct {
    const char* user;
    const char* password;
    const char* message;  // string id, or the unknown-error text's tail
    // The requests the case must cause, in order. A second path means the first answer did not
    // settle the matter and the password was checked too. "off&1" and "p w" would break the query
    // if they were not encoded.
    std::vector<std::string> paths;
  } cases[] = {
      {"on1", "x", "IDS_CHECKNORM", {"/func/getremote.asp?id=on1"}},
      {"nobody", "x", "IDS_NOID", {"/func/getremote.asp?id=nobody"}},
      {"off&1", "p w", "IDS_NOREG",
       {"/func/getremote.asp?id=off%261", "/api/checkauth.asp?id=off%261&pwd=p%20w"}},
      {"off2", "wrong", "IDS_ERRPWD", {"/func/getremote.asp?id=off2", "/api/checkauth.asp?id=off2&pwd=wrong"}},
      {"gone", "x", "IDS_NOID", {"/func/getremote.asp?id=gone", "/api/checkauth.asp?id=gone&pwd=x"}},
      {"odd", "x", "XYZ", {"/func/getremote.asp?id=odd"}},
      {"two", "x", "2", {"/func/getremote.asp?id=two"}},
      {"weird", "x", "huh", {"/func/getremote.asp?id=weird", "/api/checkauth.asp?id=weird&pwd=x"}},
      {"quiet", "x", "IDS_CANNOTCONNECTSERVER", {"/func/getremote.asp?id=quiet"}},
  };
  // Collected over all cases, because the server's record is compared once, as a whole, at the
  // end.
  std::vector<std::string> expectedPaths;
  for (const auto& c : cases) {
    boxes_.clear();
    Select(DdnsDevice(c.user, c.password));
    EXPECT_EQ(form_->edOuterUrl->Text(), std::string("http://") + c.user + ".ddns.test:8080") << c.user;
    form_->spbCheckOuterUrlClick(form_->spbCheckOuterUrl);
    const std::string id = c.message;
    // An id starting with "IDS_" is looked up; other text is expected after the unknown-error
    // message, so "XYZ" becomes that message followed by XYZ.
    const std::string expected = id.rfind("IDS_", 0) == 0 ? wendle::GetResString(id)
                                                          : wendle::GetResString("IDS_UNKNOWERR") + id;
    EXPECT_EQ(boxes_, std::vector<std::string>{expected}) << c.user;
    EXPECT_EQ(captions_.back(), wendle::GetResString("IDS_INFORMATION"));
    EXPECT_EQ(styles_.back(), 64u);
    expectedPaths.insert(expectedPaths.end(), c.paths.begin(), c.paths.end());
  }
  // The server saw exactly these requests, values per-cent encoded, on the host "user" + the domain.
  EXPECT_EQ(Lines(ReadFile(SimFile("ddns.rec"))), expectedPaths);
  // The host is the literal word "user", not the account's name, which travels in the query.
  for (const auto& url : asked_) EXPECT_EQ(url.rfind("http://user.ddns.test:808/", 0), 0u) << url;
}

// The upgrade through the real dialogs: the account question, then the upgrade dialog with the
// file, the kind and Upgrade pressed; a dialog still open afterwards is closed with Exit.
class MainUpgradeTest : public MainPeersTest {
 protected:
  // The Mac is the same on each call, so repeated attempts update one row. The modal hook runs
  // inside btnUpgradeClick and captures locals by reference, so it is removed before returning.
  void Upgrade(const std::string& file, bool systemFirmware, int port) {
    TDevInfo cam;
    cam.Family = kFamilyMoi;
    cam.Mac = "CAMWEB000001";
    cam.Name = "web cam";
    cam.IP = "127.0.0.1";
    cam.HttpPort = static_cast<std::uint16_t>(port);
    cam.Version = "4.2.0.1:1.0.0.5";
    Select(cam);
    ASSERT_TRUE(form_->btnUpgrade->Visible());
    // The timer must be running beforehand, or its pause and restoration could not be observed.
    form_->Timer1->SetEnabled(true);
    SetModalHook([&](TForm& dialog) {
      if (dialog.Name() == "frmInputAuth") {
        // The outer spaces must be trimmed while the inner one stays: the upgrade dialog gets "p&w
        // 1", and the query carries p%26w%201.
        static_cast<TEdit*>(dialog.FindComponent("edPwd"))->SetText(" p&w 1 ");
        dialog.SetModalResult(mrOk);
        return;
      }
      auto& upgrade = static_cast<TfrmUpgradeSoft&>(dialog);
      dialogSaw_ = upgrade.DeviceIP + ":" + std::to_string(upgrade.DevicePort) + " " + upgrade.UserName + "/" +
                   upgrade.UserPwd;
      upgrade.Edit1->SetText(file);
      upgrade.RadioButton1->SetChecked(systemFirmware);
      upgrade.RadioButton2->SetChecked(!systemFirmware);
      // Limits the wait for the page that stays silent to 1.5 seconds.
      upgrade.IdHTTP1->ReadTimeout = 1500;
      upgrade.BitBtn2Click(upgrade.BitBtn2);
      if (upgrade.ModalResult() == mrNone) upgrade.BitBtn3Click(upgrade.BitBtn3);
    });
    form_->btnUpgradeClick(form_->btnUpgrade);
    SetModalHook(nullptr);
  }
  std::string dialogSaw_;
};

TEST_F(MainUpgradeTest, EveryAnswerGivesItsMessageAndRestoresTheTimerAndButton) {
  const int port = EnvPort("WENDLE_SIM_WEB_PORT");
  ASSERT_NE(port, 0);
  std::string firmware = "BNEG";
  // 37 is odd, so the low byte runs through all 256 values, including zero, CR and LF, and a text
  // conversion on the way would show.
  for (int i = 0; i < 70000; ++i) firmware += static_cast<char>((i * 37) & 0xFF);
  const std::string path = SimFile("fw folder/sys firmware.bin");
  // The stream below cannot create folders. A folder left from an earlier run makes this call fail
  // harmlessly, so the result is ignored.
  CreateDirectoryA(SimFile("fw folder").c_str(), nullptr);
  {
    std::ofstream out(path, std::ios::binary);
    out << firmware;
  }
  const std::string fail = wendle::GetResString("IDS_UPGRADEFAIL");
  // The simulated page answers 302, 401, 500, then stays silent, then answers 200.
  for (const char* answer : {"302", "401", "500", "silent"}) {
    boxes_.clear();
    pausedAtMessage_.clear();
    Upgrade(path, true, port);
    EXPECT_EQ(boxes_, std::vector<std::string>{fail}) << answer;
    EXPECT_EQ(pausedAtMessage_, std::vector<bool>{true}) << answer;
    EXPECT_TRUE(form_->Timer1->Enabled()) << answer;
    EXPECT_TRUE(form_->btnUpgrade->Enabled()) << answer;
    EXPECT_EQ(form_->ListView->ItemCount(), 1) << answer;  // the camera stays listed
  }
  EXPECT_EQ(dialogSaw_, "127.0.0.1:" + std::to_string(port) + " root/p&w 1");

  // Nothing listens: refused.
  boxes_.clear();
  // The refused connection and the wrong-kind file below do not reach the page, so they use up
  // none of its answers; the successful upload is its fifth, hence the "-5" files.
  Upgrade(path, true, 1);
  EXPECT_EQ(boxes_, std::vector<std::string>{fail});
  EXPECT_TRUE(form_->Timer1->Enabled());
  EXPECT_TRUE(form_->btnUpgrade->Enabled());

  // A file of the wrong kind is refused before anything is sent.
  boxes_.clear();
  Upgrade(path, false, port);
  EXPECT_EQ(boxes_, std::vector<std::string>{wendle::GetResString("IDS_ERRFILE")});

  // 200: success; the camera leaves the list and a new search starts.
  boxes_.clear();
  // Empties the socket, so that the datagrams found after the upgrade come from the new search.
  Drain();
  Upgrade(path, true, port);
  EXPECT_EQ(boxes_, std::vector<std::string>{wendle::GetResString("IDS_UPGRADESUCC")});
  EXPECT_EQ(styles_.back(), 64u);
  EXPECT_EQ(form_->ListView->ItemCount(), 0);
  EXPECT_FALSE(Drain().empty());  // the search burst of Find
  EXPECT_TRUE(form_->Timer1->Enabled());
  EXPECT_FALSE(form_->btnUpgrade->Enabled());  // the emptied panel is disabled

  // The page's parser got the file byte for byte under its own name, the account decoded.
  EXPECT_TRUE(ReadFile(SimFile("uploads/file-5.bin")) == firmware);
  const std::string request = ReadFile(SimFile("uploads/request-5.json"));
  EXPECT_NE(request.find("\"filename\": \"sys firmware.bin\""), std::string::npos) << request;
  EXPECT_NE(request.find("\"path\": \"/upgrade_firmware.cgi\""), std::string::npos) << request;
  EXPECT_NE(request.find("\"raw_query\": \"user=root&pwd=p%26w%201&next_url=reboot.htm\""), std::string::npos)
      << request;
  EXPECT_NE(request.find("\"request_line\": \"POST /upgrade_firmware.cgi?user=root&pwd=p%26w%201&next_url=reboot.htm "
                         "HTTP/1.0\""),
            std::string::npos)
      << request;
  const std::string raw = ReadFile(SimFile("uploads/request-5.raw"));
  EXPECT_NE(raw.find("\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nAccept: text/html, */*\r\n"),
            std::string::npos);
  EXPECT_EQ(raw.find("fw folder"), std::string::npos);  // the local folders are not sent
}

class MainFlashTest : public MainPeersTest {
 protected:
  void Flash(const std::string& file, const std::string& password, int port) {
    TDevInfo dev;
    dev.Family = kFamilyUicam;
    dev.Mac = "00AABB0000F1";
    dev.Name = "flash dev";
    dev.IP = "127.0.0.1";
    dev.HttpPort = static_cast<std::uint16_t>(port);
    Select(dev);
    ASSERT_TRUE(form_->btnUpgrade->Visible());
    ASSERT_EQ(form_->btnUpgrade->Tag, 3);
    form_->Timer1->SetEnabled(true);
    SetFileDialogHook([&](TFileDialog& dialog) {
      filter_ = dialog.Filter;
      dialog.FileName = file;
      return true;
    });
    SetModalHook([&](TForm& dialog) {
      static_cast<TEdit*>(dialog.FindComponent("edPwd"))->SetText(password);
      dialog.SetModalResult(mrOk);
    });
    form_->btnUpgradeClick(form_->btnUpgrade);
    SetModalHook(nullptr);
  }
  std::string filter_;
};

TEST_F(MainFlashTest, ProbeThenFlashThroughTheRealDialogs) {
  const int http = EnvPort("WENDLE_SIM_FLASH_HTTP");
  ASSERT_NE(http, 0);
  std::string image(5000, '\0');
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 13);
  // This marker must arrive at the device as "LLLLL", which shows that the image is altered before
  // sending.
  image.replace(10, 5, "divuz");
  const std::string path = SimFile("flash.bin");
  {
    std::ofstream out(path, std::ios::binary);
    out << image;
  }
  // Wrong account: the device refuses the probe.
  Flash(path, "nope", http);
  EXPECT_EQ(boxes_, std::vector<std::string>{wendle::GetResString("IDS_ERRIPCAM")});
  EXPECT_NE(filter_.find("*.bin"), std::string::npos);
  EXPECT_TRUE(form_->Timer1->Enabled());
  EXPECT_TRUE(form_->btnUpgrade->Enabled());

  // Nothing listens: the error's own text, then the message.
  boxes_.clear();
  Flash(path, "s3cret", 1);
  // Stops the test here on a wrong count, because the next lines index both entries.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[0].find("Socket Error #"), std::string::npos) << boxes_[0];
  EXPECT_EQ(boxes_[1], wendle::GetResString("IDS_ERRCONNECT"));

  // The right account: erase, 20 blocks (one acknowledgement dropped and the block sent again).
  boxes_.clear();
  pausedAtMessage_.clear();
  Flash(path, " s3cret ", http);
  EXPECT_EQ(boxes_, std::vector<std::string>{wendle::GetResString("IDS_UPGRADESUCC")});
  EXPECT_EQ(pausedAtMessage_, std::vector<bool>{true});
  EXPECT_EQ(form_->ListView->ItemCount(), 0);
  EXPECT_TRUE(form_->Timer1->Enabled());
  std::string expected = image;
  expected.replace(10, 5, "LLLLL");
  // The image is padded with zeros to whole 256-byte blocks: 5000 / 256 is 19, plus 1 makes 20
  // blocks, or 5120 bytes, 120 of them padding.
  expected.resize((image.size() / 256 + 1) * 256, '\0');
  EXPECT_TRUE(ReadFile(SimFile("flash.img")) == expected);
  // The second count is 2: the block whose acknowledgement was dropped went out twice, its
  // neighbours once.
  EXPECT_NE(ReadFile(SimFile("flash.json")).find("\"sends\": [1, 2, 1"), std::string::npos);
}

}  // namespace
