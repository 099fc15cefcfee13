#pragma once
// Apply: the panel's edits go into a copy of the selected device's record and the family's set
// writer sends them, some families first asking for the device's account.
#include <cstdint>
#include <string>

#include "wendle/app/DetailPanel.h"
#include "wendle/app/PanelView.h"
#include "wendle/app/Settings.h"
#include "wendle/families/FamilyTable.h"

namespace wendle::app {

// How Apply configures a device of a family.
struct ApplyRoute {
  bool sends = false;            // false: Apply sends nothing for the family
  AccountDialog account = AccountDialog::None;
  WendleEndpoint endpoint = WendleEndpoint::UdpServer1;
  std::uint16_t port = 0;
  bool setsAuthFields = false;   // AuthUser and AuthPassword take the account before the writer runs
  bool busyCursor = false;
  bool adminUserWithoutDialog = false;  // the user is the administrator account name, the password empty
  bool needsGateway = false;     // refused with IDS_NOGAGEWAY when the new gateway is "0.0.0.0"
  bool onlySubType2 = false;
};
ApplyRoute RouteOf(std::int32_t family);

class IApplyServices : public IMessages {
 public:
  // Shows the account dialog with the presets; false when cancelled. It runs a message loop: the
  // device list may change while it is open.
  virtual bool AskAccount(const std::string& presetUser, const std::string& presetPassword, std::string* user,
                          std::string* password) = 0;
  // The main form's endpoint (null when it is not active).
  virtual IDatagramSocket* Socket(WendleEndpoint endpoint) = 0;
  // The closed library's configure operation (family 4).
  virtual bool HisiConfig(const TDevInfo& record) = 0;
  virtual SetWriter Writer(std::int32_t family);
  // A message box whose text (by string id) names `subject` in place of its "%s".
  virtual int ShowResMessageAbout(const std::string& textId, const std::string& subject, const std::string& captionId,
                                  unsigned style) = 0;
  virtual void SetBusy(bool busy) = 0;
  virtual void Sleep(unsigned milliseconds) = 0;
};

struct ApplyResult {
  bool sent = false;
  std::string mac;  // key of the configured entry: on `sent` the caller removes it and searches anew
};

// `selected` is only read before any dialog opens; the caller looks the entry up again by `mac`.
ApplyResult ApplyDevice(IPanelView& view, IApplyServices& services, const TDevInfo* selected,
                        const WendleSettings& settings, const std::string& clientId);

}  // namespace wendle::app
