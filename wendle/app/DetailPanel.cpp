/*
 * Moves a device record into the panel's controls and back, addressing the controls by name.
 * ShowSelectedDevice fills the panel, ReadDeviceEdits collects the edits into a record, and
 * FillFromAdapter replaces the address edits with values from the computer's adapter. The chosen
 * address mode ties them together: cmbIPAssChange derives from it which controls are visible and
 * usable, and then calls rbDns_FixClick, which does the same for the DNS edits. Code that sets the
 * radio buttons itself has to call rbDns_FixClick afterwards.
 */
#include "wendle/app/DetailPanel.h"

#include <cstdlib>

#include "wendle/app/WebAddress.h"
#include "wendle/base/IpText.h"

namespace wendle::app {

const char* const kPanelPages[2] = {"tabGeneral", "tabOther"};
const char* const kPanelIpEdits[5] = {"edIP", "edSubMask", "edGateway", "edDNSServer", "edDnsServer2"};

std::string TrimText(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of blanks alone ends here, so the search from the end below is sure to find a character.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

namespace {

std::string Trim(const std::string& text) { return TrimText(text); }

// A decimal port 1..65535, or -1.
long ParsePort(const std::string& text) {
  // Five digits keep the number far from overflow: "99999" is still converted and then refused by
  // the range. Signs and inner blanks fail the digit test, while "00080" gives 80.
  if (text.empty() || text.size() > 5) return -1;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return value >= 1 && value <= 65535 ? value : -1;
}

int SelectedMode(const IPanelView& view) {
  const int index = view.ItemIndex("cmbIPAss");
  const auto items = view.Items("cmbIPAss");
  if (index < 0 || index >= static_cast<int>(items.size())) return -1;
  // The mode is the entry's object value, not its position. ShowSelectedDevice deletes entry 0 for
  // some families, after which the positions no longer match the modes.
  return static_cast<int>(items[static_cast<std::size_t>(index)].object);
}

void SetRadio(IPanelView& view, bool customDns) {
  view.SetChecked("rbDns_Fix", customDns);
  view.SetChecked("rbDns_Auto", !customDns);
}

}  // namespace

std::vector<ComboEntry> ModeEntries(const std::vector<std::string>& captions) {
  std::vector<ComboEntry> entries;
  // The position in the captions becomes the mode value, so their order matters; captions after
  // the third are dropped.
  for (std::size_t i = 0; i < captions.size() && i < 3; ++i) entries.push_back({captions[i], static_cast<std::intptr_t>(i)});
  return entries;
}

std::string ShownMac(const std::string& mac) {
  std::string shown = mac;
  for (char& c : shown) {
    // A space stands where a leading zero belongs, so " A" is shown as "0A".
    if (c == ' ') c = '0';
  }
  return shown;
}

void rbDns_FixClick(IPanelView& view) {
  const bool custom = view.Checked("rbDns_Fix");
  for (const char* name : {"lblDnsServer", "lblDnsServer2", "edDNSServer", "edDnsServer2"}) view.SetEnabled(name, custom);
}

void cmbIPAssChange(IPanelView& view) {
  const int mode = SelectedMode(view);
  // With no mode chosen the controls stay as they are.
  if (mode < 0) return;
  const bool fixed = mode == kIpModeFixed;
  const bool dynamic = mode == kIpModeDhcp;
  for (const char* name : {"lblIP", "edIP", "lblSubmask", "edSubMask", "lblGateway", "edGateway"})
    view.SetVisible(name, fixed || dynamic);
  // Under DHCP the three addresses are visible but locked, in fixed mode they can be edited, and
  // in the remaining mode they are hidden.
  for (const char* name : {"edIP", "edSubMask", "edGateway"}) view.SetEnabled(name, fixed);
  if (dynamic) {
    view.SetEnabled("rbDns_Auto", true);
    view.SetEnabled("rbDns_Fix", true);
  } else if (fixed) {
    // A fixed address brings no DNS servers with it, so the automatic choice is locked and the
    // custom one set.
    view.SetEnabled("rbDns_Auto", false);
    SetRadio(view, true);
  } else {
    // The remaining mode allows automatic DNS alone, the reverse of the fixed case.
    SetRadio(view, false);
    view.SetEnabled("rbDns_Auto", true);
    view.SetEnabled("rbDns_Fix", false);
  }
  rbDns_FixClick(view);
}

void ShowSelectedDevice(IPanelView& view, const TDevInfo* device) {
  const bool selected = device != nullptr;
  view.SetEnabled("btnApply", selected);
  // Switches whole pages first; the steps further down then adjust single controls, so this must
  // stay ahead of them.
  for (const char* page : kPanelPages) view.EnableChildren(page, selected);
  view.SetEnabled("btnFill", selected && !view.Text("edCurIP").empty());
  view.SetReadOnly("edName", false);

  if (!selected) {
    for (const char* name : {"edName", "edUrl", "edOuterUrl", "lblMac", "edDDnsPwd", "edVersion"}) view.SetText(name, "");
    for (const char* name : kPanelIpEdits) view.SetText(name, "0.0.0.0");
    return;
  }
  const TDevInfo& d = *device;
  const std::int32_t family = d.Family;

  // Restores the full list of modes, because showing an earlier device may have deleted an entry
  // from it.
  view.SetItems("cmbIPAss", view.Items("cmbIPAssBak"));
  const bool nameFixed = family == kFamilyMoi || family == kFamilyUicam;
  view.SetReadOnly("edName", nameFixed);
  view.SetColor("edName", nameFixed ? PanelColor::ButtonFace : PanelColor::Window);
  view.SetVisible("btnUpgrade", nameFixed);
  // The button carries the family of the device on show.
  view.SetTag("btnUpgrade", family);

  view.SetText("edName", d.Name);
  view.SetText("edPort", std::to_string(d.HttpPort));
  view.SetText("edDataPort", std::to_string(d.DataPort));
  int modeIndex = -1;
  const auto modes = view.Items("cmbIPAss");
  for (std::size_t i = 0; i < modes.size(); ++i) {
    // Looks for the entry by its mode value. Without a match the index stays -1, the combo shows
    // no choice and cmbIPAssChange returns at once.
    if (modes[i].object == d.IpMode) {
      modeIndex = static_cast<int>(i);
      break;
    }
  }
  view.SetItemIndex("cmbIPAss", modeIndex);
  cmbIPAssChange(view);

  view.SetText("edIP", d.IP);
  view.SetText("edSubMask", d.Mask);
  view.SetText("edGateway", d.Gateway);
  view.SetText("lblMac", ShownMac(d.Mac));
  view.SetText("edDDnsPwd", d.DdnsPassword);
  view.SetText("edVersion", d.Version);

  // Must follow cmbIPAssChange, which sets the radio buttons from the address mode; here the
  // record's own DNS choice replaces that.
  SetRadio(view, !d.DnsAuto);
  rbDns_FixClick(view);
  view.SetText("edDNSServer", d.Dns1);
  view.SetText("edDnsServer2", d.Dns2);

  view.SetText("edUrl", InnerUrl(d));
  const std::string outer = OuterUrl(d);
  const bool hasOuter = !outer.empty();
  view.SetText("edOuterUrl", outer);

  if (family == kFamilySq610) {
    view.SetVisible("rbDns_Fix", false);
    view.SetVisible("rbDns_Auto", false);
  } else if (family == kFamilyImagia || family == kFamilyHisi || family == kFamilyHds) {
    view.SetVisible("rbDns_Fix", true);
    view.SetVisible("rbDns_Auto", true);
  } else {
    // The radio buttons stay as the previously shown device left them.
    view.SetVisible("lblDataPort", false);
    view.SetVisible("edDataPort", false);
  }

  view.SetVisible("cmbIPAss", family != kFamilyMoi);
  view.SetVisible("Label4", family != kFamilyMoi);

  // Family 5's message has no way to say PPPoE (it would silently mean fixed): not offered either.
  if (family == kFamilyUicam || family == kFamilyCtp || family == kFamilyHds || family == kFamily1010)
    view.DeleteItem("cmbIPAss", 0);

  const bool secondDns = family != kFamilyMoi && family != kFamilyHisi;
  view.SetEnabled("lblDnsServer2", secondDns);
  view.SetEnabled("edDnsServer2", secondDns);

  for (const char* name : {"spbOpenOuterUrl", "Label6", "spbCheckOuterUrl"}) view.SetEnabled(name, hasOuter);
}

bool ReadDeviceEdits(IPanelView& view, IMessages& messages, TDevInfo& record) {
  // The port is checked before the record is touched, so a refusal leaves the record unchanged and
  // puts the focus on the faulty edit.
  const long port = ParsePort(Trim(view.Text("edPort")));
  if (port < 0) {
    messages.ShowResMessage("IDS_INPUTPORT", "IDS_WARNING", kStyleExclamation);
    view.SetFocus("edPort");
    return false;
  }
  record.Name = Trim(view.Text("edName"));
  record.HttpPort = static_cast<std::uint16_t>(port);
  // The data port edit is never shown: a text that is no port keeps the record's value.
  const long dataPort = ParsePort(Trim(view.Text("edDataPort")));
  if (dataPort > 0) record.DataPort = static_cast<std::uint16_t>(dataPort);
  const int mode = SelectedMode(view);
  // With no mode chosen the record keeps the one it had.
  if (mode >= 0) record.IpMode = static_cast<std::uint8_t>(mode);
  // The addresses are taken over as text without a check; ApplyDevice calls ReadPanelAddresses on
  // the record afterwards.
  record.IP = view.Text("edIP");
  record.Mask = view.Text("edSubMask");
  record.Gateway = view.Text("edGateway");
  record.DnsAuto = view.Checked("rbDns_Auto");
  record.Dns1 = view.Text("edDNSServer");
  record.Dns2 = view.Text("edDnsServer2");
  return true;
}

bool FillFromAdapter(IPanelView& view, IMessages& messages) {
  // The values are of use for a fixed address alone, so other modes are turned away before the
  // user is asked to confirm.
  if (SelectedMode(view) != kIpModeFixed) {
    messages.ShowResMessage("IDS_NOFIXIP", "IDS_INFORMATION", kStyleExclamation);
    return false;
  }
  if (messages.ShowResMessage("IDS_AUTOCONFIGIPCAM", "IDS_CONFIRM", kStyleYesNoQuestion) != kAnswerYes) return false;

  // The device keeps its host number in the computer's network.
  IpBytes device{};
  const std::uint8_t host = TryIpStringToBytes(view.Text("edIP"), device) ? device[3] : 0;
  const std::string adapterIp = view.Text("edCurIP");
  IpBytes adapter{};
  if (TryIpStringToBytes(adapterIp, adapter)) {
    adapter[3] = host;
    view.SetText("edIP", BytesToIpString(adapter));
  } else {
    // An adapter text that does not parse is copied as it stands.
    view.SetText("edIP", adapterIp);
  }
  view.SetText("edSubMask", view.Text("edCurSubmask"));
  view.SetText("edGateway", view.Text("edCurGate"));
  // With automatic DNS the two server edits are left alone.
  if (view.Checked("rbDns_Fix")) {
    if (!Trim(view.Text("edCurDNS")).empty()) {
      view.SetText("edDNSServer", view.Text("edCurDNS"));
      view.SetText("edDnsServer2", view.Text("edCurDNS2"));
    } else {
      // When the adapter names no DNS server, its gateway is entered for both.
      view.SetText("edDNSServer", view.Text("edCurGate"));
      view.SetText("edDnsServer2", view.Text("edCurGate"));
    }
  }
  return true;
}

}  // namespace wendle::app
