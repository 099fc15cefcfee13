// The upgrade upload's bounds under Wine, against cameras on loopback that never finish: one that
// takes no connection, one that stops reading the file, and one whose answer trickles for ever. Each
// upload ends within its bound and fails; the dialog, the Upgrade button and the search come back.
#include <atomic>
#include <fstream>
#include <thread>

#include "MainFormFixture.h"
#include "wendle/main/IdHTTP.h"
#include "wendle/main/UpgradeSoft_Pellin.h"
#include "wendle/win/StrRes.h"

namespace {

using namespace mainform;

SOCKET LoopbackListener(int backlog, int receiveBuffer, std::uint16_t* port) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (receiveBuffer > 0)
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer), sizeof receiveBuffer);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local);
  listen(s, backlog);
  int size = sizeof local;
  getsockname(s, reinterpret_cast<sockaddr*>(&local), &size);
  *port = ntohs(local.sin_port);
  return s;
}

// Answers every connection with a 200 head and then one byte every 20 ms for as long as it lasts.
class TricklingCamera {
 public:
  TricklingCamera() : listener_(LoopbackListener(4, 0, &port_)) {
    thread_ = std::thread([this] {
      std::vector<SOCKET> clients;
      while (!stop_) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(listener_, &set);
        timeval tv{0, 20000};
        if (select(0, &set, nullptr, nullptr, &tv) > 0) {
          const SOCKET c = accept(listener_, nullptr, nullptr);
          const char head[] = "HTTP/1.0 200 OK\r\nContent-Length: 1000000000\r\n\r\n";
          if (c != INVALID_SOCKET) {
            send(c, head, sizeof head - 1, 0);
            clients.push_back(c);
          }
        }
        for (SOCKET c : clients) send(c, "x", 1, 0);
      }
      for (SOCKET c : clients) closesocket(c);
    });
  }
  ~TricklingCamera() {
    stop_ = true;
    thread_.join();
    closesocket(listener_);
  }
  std::uint16_t Port() const { return port_; }

 private:
  std::uint16_t port_ = 0;
  SOCKET listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string TempFile(const std::string& name, std::size_t size) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + name;
  std::ofstream out(path, std::ios::binary);
  std::string content = "BNEG";
  content.resize(size, 'f');
  out << content;
  return path;
}

std::string UpgradeUrl(std::uint16_t port) {
  return "Http://127.0.0.1:" + std::to_string(port) + "/upgrade_firmware.cgi?user=root&pwd=&next_url=reboot.htm";
}

// A camera that takes no connection: its listener's queue is full, so the connect is never answered.
TEST(UploadBounds, ConnectTimeOut) {
  std::uint16_t port = 0;
  const SOCKET full = LoopbackListener(0, 0, &port);
  const SOCKET first = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  ASSERT_EQ(connect(first, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  TIdHTTP http(nullptr, "IdHTTP1");
  http.ConnectTimeout = 300;
  const auto outcome = http.PostFile(UpgradeUrl(port), TempFile("wendle_connect.bin", 100));
  EXPECT_FALSE(outcome.success);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.error.find("# 10060"), std::string::npos) << outcome.error;  // WSAETIMEDOUT
  closesocket(first);
  closesocket(full);
}

// A camera that stops reading: the file's send makes no progress and gives up after the bound.
TEST(UploadBounds, SendTimeOut) {
  std::uint16_t port = 0;
  const SOCKET deaf = LoopbackListener(4, 4096, &port);  // connections wait unaccepted, never read
  TIdHTTP http(nullptr, "IdHTTP1");
  http.ReadTimeout = 300;
  const auto outcome = http.PostFile(UpgradeUrl(port), TempFile("wendle_send.bin", 16 << 20));
  EXPECT_FALSE(outcome.success);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.error, "No progress in sending within the time-out.");
  closesocket(deaf);
}

// The upgrade through the real dialogs against a camera whose answer never ends: each try ends at
// the answer's deadline with the failure message, the dialog stays open and takes another try, and
// once it is closed the Upgrade button and the search timer are back.
TEST_F(MainFormTest, TricklingCameraEndsAtTheDeadlineAndTheDialogIsUsableAgain) {
  TricklingCamera camera;
  std::vector<bool> paused;
  SetMessageBoxHook([&](const std::string& text, const std::string&, unsigned) {
    boxes_.push_back(text);
    paused.push_back(!form_->Timer1->Enabled() && !form_->btnUpgrade->Enabled());
    return IDOK;
  });
  form_->Show();
  TDevInfo cam;
  cam.Family = kFamilyMoi;
  cam.Mac = "CAMWEB000002";
  cam.IP = "127.0.0.1";
  cam.HttpPort = camera.Port();
  form_->AddOrUpdateDevice(cam);
  form_->ListView->SetSelected(form_->ListView->Item(0));
  form_->ShowSelectedDevice();
  ASSERT_TRUE(form_->btnUpgrade->Visible());
  form_->Timer1->SetEnabled(true);
  const std::string file = TempFile("wendle_trickle.bin", 5000);
  std::vector<int> results;
  std::vector<bool> buttonEnabled;
  SetModalHook([&](TForm& dialog) {
    if (dialog.Name() == "frmInputAuth") {
      dialog.SetModalResult(mrOk);
      return;
    }
    auto& upgrade = static_cast<TfrmUpgradeSoft&>(dialog);
    upgrade.Edit1->SetText(file);
    upgrade.RadioButton1->SetChecked(true);
    upgrade.RadioButton2->SetChecked(false);
    upgrade.IdHTTP1->ReadTimeout = 300;
    upgrade.IdHTTP1->AnswerTimeout = 1000;
    for (int i = 0; i < 2; ++i) {
      upgrade.BitBtn2Click(upgrade.BitBtn2);
      results.push_back(upgrade.ModalResult());
      buttonEnabled.push_back(upgrade.BitBtn2->Enabled());
    }
    upgrade.BitBtn3Click(upgrade.BitBtn3);
  });
  form_->btnUpgradeClick(form_->btnUpgrade);
  SetModalHook(nullptr);
  const std::string fail = wendle::GetResString("IDS_UPGRADEFAIL");
  EXPECT_EQ(boxes_, (std::vector<std::string>{fail, fail}));
  EXPECT_EQ(paused, (std::vector<bool>{true, true}));
  EXPECT_EQ(results, (std::vector<int>{mrNone, mrNone}));
  EXPECT_EQ(buttonEnabled, (std::vector<bool>{true, true}));
  EXPECT_TRUE(form_->Timer1->Enabled());
  EXPECT_TRUE(form_->btnUpgrade->Enabled());
  EXPECT_EQ(form_->ListView->ItemCount(), 1);
}

}  // namespace
