#include "wendle/app/PanelAddresses.h"

#include "wendle/app/DetailPanel.h"
#include "wendle/base/IpText.h"

namespace wendle::app {

namespace {

struct AddressField {
  const char* edit;
  const char* label;
  std::string TDevInfo::*value;
  bool dns;
};

const AddressField kFields[] = {
    {"edIP", "lblIP", &TDevInfo::IP, false},
    {"edSubMask", "lblSubmask", &TDevInfo::Mask, false},
    {"edGateway", "lblGateway", &TDevInfo::Gateway, false},
    {"edDNSServer", "lblDnsServer", &TDevInfo::Dns1, true},
    {"edDnsServer2", "lblDnsServer2", &TDevInfo::Dns2, true},
};

bool Editable(const IPanelView& view, const AddressField& f, bool dnsAutomatic) {
  return IsEditableAddress(view, f.edit) && !(f.dns && dnsAutomatic);
}

}  // namespace

bool IsEditableAddress(const IPanelView& view, const std::string& edit) {
  return view.Visible(edit) && view.Enabled(edit);
}

std::string ReadPanelAddresses(const IPanelView& view, const TDevInfo& reported, TDevInfo& record) {
  const bool dnsAutomatic = view.Checked("rbDns_Auto");
  for (const AddressField& f : kFields) {
    std::string& out = record.*f.value;
    // A field the user cannot edit (hidden, disabled, or DNS while it is automatic) goes as the device
    // reported it, whatever the control shows; where that is no address, as the empty address.
    if (!Editable(view, f, dnsAutomatic)) {
      if (!TryPlainIpText(reported.*f.value, out)) out = "0.0.0.0";
      continue;
    }
    if (TryPlainIpText(view.Text(f.edit), out)) continue;
    // A DNS field left empty where the device reported no server: nothing to send but what it has.
    std::string ignored;
    if (f.dns && TrimText(view.Text(f.edit)).empty() && !TryPlainIpText(reported.*f.value, ignored)) {
      out = reported.*f.value;
      continue;
    }
    return f.label;
  }
  return {};
}

std::string FieldCaption(const IPanelView& view, const std::string& label) {
  std::string caption = TrimText(view.Text(label));
  while (!caption.empty() && (caption.back() == ':' || caption.back() == ' ')) caption.pop_back();
  return caption;
}

bool IsZeroOrEmptyAddress(const std::string& text) {
  if (TrimText(text).empty()) return true;
  IpBytes bytes{};
  return TryIpStringToBytes(text, bytes) && bytes == IpBytes{0, 0, 0, 0};
}

}  // namespace wendle::app
