// The main form's firmware upgrades: the Upgrade button, the HTTP upload through the upgrade dialog
// and the UDP flash after the camera probe.
#include <memory>

#include "wendle/main/AuthInput.h"
#include "wendle/main/Main.h"
#include "wendle/main/UpgradeSoft_Pellin.h"
#include "wendle/net/WinsockTcp.h"
#include "wendle/upgrade/CameraProbe.h"
#include "wendle/win/StrRes.h"
#include "wendle/win/WinText.h"

namespace wendle::main {

using namespace wendle::ui;

namespace {

// While an upgrade runs the search stops and the Upgrade button is off; both are restored on every
// way out.
class TUpgradePause {
 public:
  TUpgradePause(TTimer* timer, TButton* button)
      : timer_(timer), button_(button), timerWas_(timer->Enabled()), buttonWas_(button->Enabled()) {
    button_->SetEnabled(false);
    timer_->SetEnabled(false);
  }
  ~TUpgradePause() {
    button_->SetEnabled(buttonWas_);
    timer_->SetEnabled(timerWas_);
  }
  TUpgradePause(const TUpgradePause&) = delete;
  TUpgradePause& operator=(const TUpgradePause&) = delete;

 private:
  TTimer* timer_;
  TButton* button_;
  bool timerWas_, buttonWas_;
};

struct BusyCursor {
  BusyCursor() { Application().SetBusyCursor(true); }
  ~BusyCursor() { Application().SetBusyCursor(false); }
};

// The flash exchange on the socket of IdUDPServer3, to the device's flash port.
class TUdpFlashChannel : public upgrade::IFlashChannel {
 public:
  TUdpFlashChannel(TUdpEndpoint& endpoint, std::string deviceIp) : endpoint_(endpoint), deviceIp_(std::move(deviceIp)) {}
  bool Send(const std::uint8_t* data, std::size_t size, std::string* error) override {
    if (endpoint_.SendTo(deviceIp_, upgrade::kFlashPort, data, size)) return true;
    *error = endpoint_.Active() ? "The packet to " + deviceIp_ + " could not be sent."
                                : endpoint_.Name() + " is not active: no port could be bound.";
    return false;
  }
  long Receive(std::uint8_t* data, std::size_t size, unsigned timeoutMs, std::string* senderIp) override {
    return endpoint_.ReceiveWithin(data, size, timeoutMs, senderIp);
  }
  void Sleep(unsigned milliseconds) override { ::Sleep(milliseconds); }

 private:
  TUdpEndpoint& endpoint_;
  std::string deviceIp_;
};

class TFlashMessages : public upgrade::IFlashMessages {
 public:
  int ShowResMessage(const std::string& textId, const std::string& captionId, unsigned style) override {
    return wendle::ShowResMessage(textId, captionId, style);
  }
  // The flash's own error texts name the file by its path, in the system's ANSI code page.
  void ShowError(const std::string& text) override { ShowPlainError(AnsiToText(text)); }
  // A plain message box with an error's own text, as the application shows an error.
  static void ShowPlainError(const std::string& text) { ShowMessageBox(text, Application().Title, MB_ICONERROR); }
};

std::string WithoutDashes(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '-') out += c;
  }
  return out;
}

}  // namespace

void TfrmMain::btnUpgradeClick(TComponent*) {
  const TDevInfo* selected = SelectedDevice();
  if (!selected) return;
  // The entry is found again by its key afterwards: it may have expired while a dialog was open.
  const std::string mac = selected->Mac;
  bool done = false;
  if (btnUpgrade->Tag == kFamilyMoi) {
    done = UpgradeByHttp();
  } else if (btnUpgrade->Tag == kFamilyUicam) {
    done = UpgradeByUdp();
  }
  if (!done) return;
  RemoveEntry(mac);
  btnFindClick(btnUpgrade);
}

bool TfrmMain::UpgradeByHttp() {
  std::string user, password;
  if (!AskAccount(options_.settings.adminUser, "", &user, &password)) return false;
  TUpgradePause pause(Timer1, btnUpgrade);
  auto dialog = std::make_unique<TfrmUpgradeSoft>(this);
  Application().ProcessMessages();
  dialog->DeviceIP = edIP->IPString();
  dialog->DevicePort = edPort->Value();
  dialog->UserName = app::TrimText(user);
  dialog->UserPwd = app::TrimText(password);
  return dialog->ShowModal() == mrOk;
}

bool TfrmMain::UpgradeByUdp() {
  if (!OpenDialog1->Execute()) return false;
  const std::string macText = WithoutDashes(lblMac->Text());
  const std::string address = edIP->IPString();
  const int port = edPort->Value();
  std::string user, password;
  if (!AskAccount(options_.settings.adminUser, "", &user, &password)) return false;
  user = app::TrimText(user);
  password = app::TrimText(password);

  TUpgradePause pause(Timer1, btnUpgrade);
  Application().ProcessMessages();
  upgrade::ProbeOutcome probe;
  {
    BusyCursor busy;
    net::TWinsockConnector connector;
    probe = upgrade::ProbeCamera(connector, address, static_cast<std::uint16_t>(port), user, password);
  }
  if (probe.result == upgrade::kProbeUnreachable) {
    TFlashMessages::ShowPlainError(AnsiToText(probe.error));  // the socket's error text from the system
    wendle::ShowResMessage("IDS_ERRCONNECT", "IDS_ERROR", app::kStyleStop);
    return false;
  }
  if (probe.result == upgrade::kProbeRefused) {
    wendle::ShowResMessage("IDS_ERRIPCAM", "IDS_ERROR", app::kStyleStop);
    return false;
  }
  Application().ProcessMessages();
  TUdpFlashChannel channel(*receivers_[2], address);
  TFlashMessages messages;
  BusyCursor busy;
  try {
    return upgrade::FlashFirmwareUdp(OpenDialog1->FileName, address, channel, macText, messages, options_.flashTiming);
  } catch (const std::exception& e) {
    TFlashMessages::ShowPlainError(e.what());  // for example a file too large to be held in memory
    return false;
  }
}

}  // namespace wendle::main
