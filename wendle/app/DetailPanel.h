#pragma once
// The detail panel's rules: filling it from the selected device, the address-mode and DNS-mode
// rules, reading the edits back into a record, and Update from the computer's adapter.
#include <string>
#include <vector>

#include "wendle/app/PanelView.h"
#include "wendle/families/DevInfo.h"

namespace wendle::app {

// Message box styles in use.
constexpr unsigned kStyleStop = 16;
constexpr unsigned kStyleYesNoStop = 20;
constexpr unsigned kStyleYesNoQuestion = 36;
constexpr unsigned kStyleExclamation = 48;
constexpr unsigned kStyleInformation = 64;
constexpr int kAnswerYes = 6;

// Message boxes with texts by string id.
class IMessages {
 public:
  virtual ~IMessages() = default;
  virtual int ShowResMessage(const std::string& textId, const std::string& captionId, unsigned style) = 0;
};

// The three entries of the hidden mode list: PPPoE, Dynamic IP and Fixed IP with the mode codes.
std::vector<ComboEntry> ModeEntries(const std::vector<std::string>& captions);

// The pages whose controls follow the selection.
extern const char* const kPanelPages[2];
// The five IP address controls of the panel.
extern const char* const kPanelIpEdits[5];

// Fills the panel from the device, or empties and disables it when `device` is null.
void ShowSelectedDevice(IPanelView& view, const TDevInfo* device);
// Rules of the selected address mode (nothing when no mode is selected).
void cmbIPAssChange(IPanelView& view);
// The DNS server fields are enabled when Custom DNS is checked.
void rbDns_FixClick(IPanelView& view);

// Copies the edits into the record. The HTTP port must be a number from 1 to 65535, otherwise the
// port message is shown, the port edit gets the focus and the result is false. With no mode
// selected the record keeps its own mode.
bool ReadDeviceEdits(IPanelView& view, IMessages& messages, TDevInfo& record);

// Update: moves the adapter's network into the panel keeping the device's host byte. True when
// the user confirmed and Apply is to run.
bool FillFromAdapter(IPanelView& view, IMessages& messages);

// Blanks, TABs and line ends removed at both ends.
std::string TrimText(const std::string& text);

// Mac as shown: every blank replaced by "0".
std::string ShownMac(const std::string& mac);

}  // namespace wendle::app
