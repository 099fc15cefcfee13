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

bool Plain(const std::string& text, std::string* plain) {
  IpBytes bytes{};
  if (!TryIpStringToBytes(text, bytes)) return false;
  *plain = BytesToIpString(bytes);
  return true;
}

}  // namespace

std::string ReadPanelAddresses(const IPanelView& view, const TDevInfo& reported, TDevInfo& record) {
  const bool dnsAutomatic = view.Checked("rbDns_Auto");
  for (const AddressField& f : kFields) {
    std::string& out = record.*f.value;
    if (Plain(view.Text(f.edit), &out)) continue;
    if (f.dns && (dnsAutomatic || !view.Enabled(f.edit))) {
      if (!Plain(reported.*f.value, &out)) out = "0.0.0.0";
      continue;
    }
    // A DNS field left empty where the device reported no server: nothing to send but what it has.
    std::string ignored;
    if (f.dns && TrimText(view.Text(f.edit)).empty() && !Plain(reported.*f.value, &ignored)) {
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
