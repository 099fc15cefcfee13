/*
 * Runs the device panel code against a FakePanel whose components are looked up by name, so
 * visibility, texts and selections can be checked without a window. A device record is shown with
 * ShowSelectedDevice, the test may then edit components as a user would, and ReadDeviceEdits or
 * FillFromAdapter works on what the panel holds at that moment. Messages go to ScriptedMessages,
 * which logs them and supplies the user's answer. The web address rules are also tested directly
 * on a record, since the panel displays their results.
 */
#include <gtest/gtest.h>

#include "tests/wendle/app/FakePanel.h"
#include "wendle/app/DetailPanel.h"
#include "wendle/app/WebAddress.h"

using namespace wendle::app;

namespace {

// The 10.0.0.x addresses lie outside the 192.168.5.x network the adapter fields use, so a copied
// value can be told from a kept one. The DDNS fields stay unset, hence no outer address unless a
// test adds them.
TDevInfo Device(std::int32_t family, std::uint8_t mode, bool dnsAuto) {
  TDevInfo d;
  d.Family = family;
  d.IpMode = mode;
  d.DnsAuto = dnsAuto;
  d.Mac = "001A2B3C4D5E";
  d.Name = "cam";
  d.IP = "10.0.0.77";
  d.Mask = "255.0.0.0";
  d.Gateway = "10.0.0.1";
  d.Dns1 = "10.0.0.2";
  d.Dns2 = "10.0.0.3";
  d.HttpPort = 81;
  return d;
}

// One expected property of a named component.
enum class Prop { Visible, Enabled, Checked, ReadOnly, ItemCount, ItemIndex, SelectedMode };
// The value is an int for all properties: 0 or 1 for the flags, otherwise a count, a list position
// or a mode code.
struct Expect {
  const char* name;
  Prop prop;
  int value;
};

// Turns any property into an int, so one table and one EXPECT_EQ can cover them all.
int Read(FakePanel& p, const Expect& e) {
  FakeComponent& c = p[e.name];
  switch (e.prop) {
    case Prop::Visible: return c.visible;
    case Prop::Enabled: return c.enabled;
    case Prop::Checked: return c.checked;
    case Prop::ReadOnly: return c.readOnly;
    case Prop::ItemCount: return static_cast<int>(c.items.size());
    case Prop::ItemIndex: return c.index;
    // Reads the mode code stored with the selected item, not its position. Fixed has code 2 but
    // sits at position 1 once PPPoE is gone from the list. With nothing selected there is no item
    // to read, so the result is -1.
    case Prop::SelectedMode: return c.index < 0 ? -1 : static_cast<int>(c.items[c.index].object);
  }
  return -99;
}

// A row lists only the properties worth checking for its device; others are not compared. The
// title appears in the failure text.
struct PanelCase {
  const char* title;
  std::int32_t family;
  std::uint8_t mode;
  bool dnsAuto;
  std::vector<Expect> expect;
};

// Three rules mix here: the family decides what is visible and how many modes are offered, the
// mode decides whether the address fields can be edited, and the DNS setting decides the radio
// buttons and DNS fields. The two-item lists lack PPPoE, so DHCP is at position 0 and fixed at 1.
const std::vector<PanelCase> kPanelCases = {
    {"family 0 fixed, custom DNS",
     kFamilySq610, kIpModeFixed, false,
     {{"rbDns_Fix", Prop::Visible, 0}, {"rbDns_Auto", Prop::Visible, 0}, {"cmbIPAss", Prop::Visible, 1},
      {"Label4", Prop::Visible, 1}, {"cmbIPAss", Prop::ItemCount, 3}, {"cmbIPAss", Prop::SelectedMode, 2},
      {"edIP", Prop::Visible, 1}, {"edIP", Prop::Enabled, 1}, {"edGateway", Prop::Enabled, 1},
      {"rbDns_Auto", Prop::Enabled, 0}, {"rbDns_Fix", Prop::Checked, 1}, {"edDNSServer", Prop::Enabled, 1},
      {"edDnsServer2", Prop::Enabled, 1}, {"edName", Prop::ReadOnly, 0}, {"btnUpgrade", Prop::Visible, 0},
      {"edDataPort", Prop::Visible, 0}, {"btnApply", Prop::Enabled, 1}, {"spbOpenOuterUrl", Prop::Enabled, 0}}},
    {"family 2 DHCP, auto DNS",
     kFamilyMoi, kIpModeDhcp, true,
     {{"cmbIPAss", Prop::Visible, 0}, {"Label4", Prop::Visible, 0}, {"edName", Prop::ReadOnly, 1},
      {"btnUpgrade", Prop::Visible, 1}, {"edIP", Prop::Visible, 1}, {"edIP", Prop::Enabled, 0},
      {"lblIP", Prop::Visible, 1}, {"rbDns_Auto", Prop::Enabled, 1}, {"rbDns_Fix", Prop::Enabled, 1},
      {"rbDns_Auto", Prop::Checked, 1}, {"rbDns_Fix", Prop::Checked, 0}, {"edDNSServer", Prop::Enabled, 0},
      {"lblDnsServer2", Prop::Enabled, 0}, {"edDnsServer2", Prop::Enabled, 0}, {"edDataPort", Prop::Visible, 0}}},
    {"family 3 PPPoE: the removed mode leaves none selected",
     kFamilyUicam, kIpModePppoe, false,
     {{"cmbIPAss", Prop::ItemCount, 2}, {"cmbIPAss", Prop::ItemIndex, -1}, {"edIP", Prop::Visible, 0},
      {"lblGateway", Prop::Visible, 0}, {"rbDns_Fix", Prop::Enabled, 0},
      // The device's own DNS mode is set after the mode rules and wins.
      {"rbDns_Auto", Prop::Checked, 0}, {"rbDns_Fix", Prop::Checked, 1}, {"edDNSServer", Prop::Enabled, 1}, {"edDnsServer2", Prop::Enabled, 1}, {"edName", Prop::ReadOnly, 1},
      {"btnUpgrade", Prop::Visible, 1}}},
    {"family 6 fixed keeps its mode code after PPPoE is removed",
     kFamilyHds, kIpModeFixed, true,
     {{"cmbIPAss", Prop::ItemCount, 2}, {"cmbIPAss", Prop::ItemIndex, 1}, {"cmbIPAss", Prop::SelectedMode, 2},
      {"rbDns_Fix", Prop::Visible, 1}, {"rbDns_Auto", Prop::Visible, 1}, {"rbDns_Auto", Prop::Enabled, 0},
      {"rbDns_Fix", Prop::Checked, 0}, {"edDNSServer", Prop::Enabled, 0}, {"btnUpgrade", Prop::Visible, 0}}},
    {"family 8 DHCP",
     kFamily1010, kIpModeDhcp, true,
     {{"cmbIPAss", Prop::ItemCount, 2}, {"cmbIPAss", Prop::ItemIndex, 0}, {"cmbIPAss", Prop::SelectedMode, 1},
      {"edIP", Prop::Enabled, 0}, {"edDnsServer2", Prop::Enabled, 1}, {"edDNSServer", Prop::Enabled, 0}}},
    // The family-5 message cannot say PPPoE: choosing it would silently mean fixed, so it is not offered.
    {"family 5 fixed: PPPoE is not offered",
     kFamilyCtp, kIpModeFixed, false,
     {{"cmbIPAss", Prop::ItemCount, 2}, {"cmbIPAss", Prop::ItemIndex, 1}, {"cmbIPAss", Prop::SelectedMode, 2},
      {"edIP", Prop::Enabled, 1}, {"edName", Prop::ReadOnly, 0}}},
    {"family 1 auto DNS: secondary DNS stays enabled",
     kFamilyImagia, kIpModeDhcp, true,
     {{"rbDns_Fix", Prop::Visible, 1}, {"edDNSServer", Prop::Enabled, 0}, {"lblDnsServer", Prop::Enabled, 0},
      {"edDnsServer2", Prop::Enabled, 1}, {"lblDnsServer2", Prop::Enabled, 1}, {"cmbIPAss", Prop::ItemCount, 3}}},
    {"family 4 custom DNS: no secondary DNS",
     kFamilyHisi, kIpModeFixed, false,
     {{"edDNSServer", Prop::Enabled, 1}, {"edDnsServer2", Prop::Enabled, 0}, {"rbDns_Auto", Prop::Visible, 1},
      {"edName", Prop::ReadOnly, 0}}},
    {"mode code without an entry selects nothing",
     kFamilySq610, 7, false,
     {{"cmbIPAss", Prop::ItemIndex, -1}, {"cmbIPAss", Prop::ItemCount, 3}}},
};

TEST(DetailPanel, RulesPerFamilyModeAndDnsMode) {
  for (const PanelCase& c : kPanelCases) {
    // A new panel per row, because a component can keep the state an earlier device left in it.
    FakePanel panel;
    panel["edCurIP"].text = "192.168.5.20";
    const TDevInfo d = Device(c.family, c.mode, c.dnsAuto);
    ShowSelectedDevice(panel, &d);
    for (const Expect& e : c.expect) {
      EXPECT_EQ(Read(panel, e), e.value) << c.title << ": " << e.name << " property " << static_cast<int>(e.prop);
    }
    EXPECT_EQ(panel["edName"].text, "cam") << c.title;
    EXPECT_EQ(panel["edPort"].text, "81") << c.title;
    // The address is filled in even where edIP is hidden, as in the PPPoE row.
    EXPECT_EQ(panel["edIP"].text, "10.0.0.77") << c.title;
    EXPECT_EQ(panel["edDnsServer2"].text, "10.0.0.3") << c.title;
    EXPECT_EQ(panel["edUrl"].text, "http://10.0.0.77:81") << c.title;
    // The tag carries the family code even in rows where the button is hidden, such as family 0.
    EXPECT_EQ(panel["btnUpgrade"].tag, c.family) << c.title;
    EXPECT_TRUE(panel["btnFill"].enabled) << c.title;
  }
}

// A device is shown first so that there is something to empty; on a new panel the text checks
// would prove little.
TEST(DetailPanel, NothingSelectedEmptiesAndDisables) {
  FakePanel panel;
  const TDevInfo d = Device(kFamilySq610, kIpModeFixed, false);
  ShowSelectedDevice(panel, &d);
  ShowSelectedDevice(panel, nullptr);
  EXPECT_FALSE(panel["btnApply"].enabled);
  EXPECT_FALSE(panel["btnFill"].enabled);
  EXPECT_FALSE(panel["edName"].enabled);
  EXPECT_FALSE(panel["lblMac"].enabled);
  for (const char* name : {"edName", "edUrl", "edOuterUrl", "lblMac", "edDDnsPwd", "edVersion"})
    EXPECT_EQ(panel[name].text, "") << name;
  for (const char* name : kPanelIpEdits) EXPECT_EQ(panel[name].text, "0.0.0.0") << name;
}

// The order of the three devices is the point: family 0 hides both buttons, family 2 after it
// leaves them hidden, and family 1 shows them again.
TEST(DetailPanel, RadioButtonsKeepWhatTheLastDeviceLeft) {
  FakePanel panel;
  const TDevInfo f0 = Device(kFamilySq610, kIpModeFixed, false);
  const TDevInfo f2 = Device(kFamilyMoi, kIpModeFixed, false);
  const TDevInfo f1 = Device(kFamilyImagia, kIpModeFixed, false);
  ShowSelectedDevice(panel, &f0);
  EXPECT_FALSE(panel["rbDns_Fix"].visible);
  ShowSelectedDevice(panel, &f2);
  EXPECT_FALSE(panel["rbDns_Fix"].visible);
  EXPECT_FALSE(panel["rbDns_Auto"].visible);
  ShowSelectedDevice(panel, &f1);
  EXPECT_TRUE(panel["rbDns_Fix"].visible);
  EXPECT_TRUE(panel["rbDns_Auto"].visible);
}

TEST(DetailPanel, OuterAddressEmptiedForDeviceWithoutDdns) {
  FakePanel panel;
  TDevInfo with = Device(kFamilySq610, kIpModeFixed, false);
  with.DdnsUser = "u";
  with.DdnsHost = "a.b.c:81";
  with.PortInUrl = 1;
  // The space is displayed as 0, so "00 1A" becomes 0001A.
  with.Mac = "00 1A";
  ShowSelectedDevice(panel, &with);
  // HttpPort and the port in DdnsHost are both 81 here. The WebAddress test uses 8080 to show that
  // HttpPort is the one used.
  EXPECT_EQ(panel["edOuterUrl"].text, "http://u.b.c:81");
  EXPECT_TRUE(panel["spbOpenOuterUrl"].enabled);
  EXPECT_TRUE(panel["Label6"].enabled);
  EXPECT_EQ(panel["lblMac"].text, "0001A");
  const TDevInfo without = Device(kFamilySq610, kIpModeFixed, false);
  // Shown on the same panel, so the first device's address has to be cleared actively.
  ShowSelectedDevice(panel, &without);
  EXPECT_EQ(panel["edOuterUrl"].text, "");
  EXPECT_FALSE(panel["spbCheckOuterUrl"].enabled);
}

// One record is changed step by step, so each expectation depends on the assignments above it.
// Moving a step changes what the later ones test.
TEST(WebAddress, InnerAndOuterRules) {
  TDevInfo d;
  d.IP = "10.1.2.3";
  d.HttpPort = 80;
  // Port 80 is the default for http and is left out of the address.
  EXPECT_EQ(InnerUrl(d), "http://10.1.2.3");
  d.HttpPort = 8080;
  EXPECT_EQ(InnerUrl(d), "http://10.1.2.3:8080");
  EXPECT_EQ(OuterUrl(d), "");
  d.DdnsUser = "u";
  // A user name alone is not enough; the outer address also needs DdnsHost.
  EXPECT_EQ(OuterUrl(d), "");
  d.DdnsHost = "plain";
  d.PortInUrl = 1;
  // A host without a dot has no domain to take over, so the suffix is used. No port follows,
  // although HttpPort is 8080 and PortInUrl is 1.
  EXPECT_EQ(OuterUrl(d), std::string("http://u") + kDdnsDomainSuffix);
  d.DdnsHost = "a.b.c:81";
  // The first label "a" is replaced by the user name, and 81 gives way to HttpPort.
  EXPECT_EQ(OuterUrl(d), "http://u.b.c:8080");
  d.PortInUrl = 0;
  EXPECT_EQ(OuterUrl(d), "http://u.b.c");
  d.PortInUrl = 1;
  d.HttpPort = 80;
  // PortInUrl asks for the port, but 80 is still left out.
  EXPECT_EQ(OuterUrl(d), "http://u.b.c");
}

// Blanks around the number are accepted, as in " 8080 ", but the rest must be a number as a whole:
// "8o" is refused, not read as 8.
TEST(ReadDeviceEdits, PortTextsOutsideOneTo65535AreRefused) {
  struct Case {
    const char* text;
    int port;  // -1: refused
  } cases[] = {{"", -1},     {"  ", -1},   {"0", -1},       {"65536", -1},  {"70000", -1}, {"abc", -1},
               {"-1", -1},   {"8o", -1},   {"1", 1},        {"65535", 65535}, {" 8080 ", 8080}};
  for (const Case& c : cases) {
    FakePanel panel;
    ScriptedMessages messages;
    const TDevInfo d = Device(kFamilySq610, kIpModeFixed, false);
    ShowSelectedDevice(panel, &d);
    panel["edPort"].text = c.text;
    TDevInfo n = d;
    // Neither the device's port 81 nor any port in the table, so it shows that a refused text
    // leaves the record untouched.
    n.HttpPort = 1234;
    const bool ok = ReadDeviceEdits(panel, messages, n);
    if (c.port < 0) {
      EXPECT_FALSE(ok) << c.text;
      // ASSERT stops the test here, since the next lines index shown[0].
      ASSERT_EQ(messages.shown.size(), 1u) << c.text;
      EXPECT_EQ(messages.shown[0].text, "IDS_INPUTPORT");
      EXPECT_EQ(messages.shown[0].caption, "IDS_WARNING");
      EXPECT_EQ(messages.shown[0].style, 48u);
      EXPECT_TRUE(panel["edPort"].focused);
      EXPECT_EQ(n.HttpPort, 1234) << c.text;
    } else {
      EXPECT_TRUE(ok) << c.text;
      EXPECT_TRUE(messages.shown.empty());
      EXPECT_EQ(n.HttpPort, c.port) << c.text;
    }
  }
}

TEST(ReadDeviceEdits, CopiesThePanelAndLeavesOtherFields) {
  FakePanel panel;
  ScriptedMessages messages;
  TDevInfo d = Device(kFamilyImagia, kIpModeDhcp, true);
  // Version and DdnsUser stand for the fields that are not read from the panel. They must survive
  // in n, which starts as a copy of d.
  d.Version = "1.2";
  d.DdnsUser = "keep";
  ShowSelectedDevice(panel, &d);
  panel["edName"].text = "  front door ";
  panel["cmbIPAss"].index = 2;
  // The test calls the handler itself after setting the index. It applies the rules of the new
  // mode, which also switch the DNS choice to custom.
  cmbIPAssChange(panel);
  panel["edIP"].text = "192.168.1.50";
  panel["edSubMask"].text = "255.255.255.0";
  panel["edGateway"].text = "192.168.1.1";
  panel["edDNSServer"].text = "8.8.8.8";
  // An empty secondary DNS is accepted and stored as empty.
  panel["edDnsServer2"].text = "";
  TDevInfo n = d;
  ASSERT_TRUE(ReadDeviceEdits(panel, messages, n));
  EXPECT_EQ(n.Name, "front door");
  EXPECT_EQ(n.HttpPort, 81);
  EXPECT_EQ(n.DataPort, 0);
  EXPECT_EQ(n.IpMode, kIpModeFixed);
  EXPECT_EQ(n.IP, "192.168.1.50");
  EXPECT_EQ(n.Mask, "255.255.255.0");
  EXPECT_EQ(n.Gateway, "192.168.1.1");
  EXPECT_FALSE(n.DnsAuto);  // fixed mode checks Custom DNS
  EXPECT_EQ(n.Dns1, "8.8.8.8");
  EXPECT_EQ(n.Dns2, "");
  EXPECT_EQ(n.Version, "1.2");
  EXPECT_EQ(n.DdnsUser, "keep");
  EXPECT_EQ(n.Mac, d.Mac);
}

// Families 3 and 6 do not offer PPPoE, so a device already in that mode shows no selection.
// Reading the panel must then keep the mode in the record instead of taking one from the list.
TEST(ReadDeviceEdits, NoSelectedModeKeepsTheDevicesOwnMode) {
  for (std::int32_t family : {kFamilyUicam, kFamilyHds}) {
    FakePanel panel;
    ScriptedMessages messages;
    const TDevInfo d = Device(family, kIpModePppoe, true);
    ShowSelectedDevice(panel, &d);
    ASSERT_EQ(panel["cmbIPAss"].index, -1);
    TDevInfo n = d;
    ASSERT_TRUE(ReadDeviceEdits(panel, messages, n));
    EXPECT_EQ(n.IpMode, kIpModePppoe) << family;
  }
}

// The adapter fields are the input from the computer's side; dns1 and dns2 are what the device's
// DNS fields should hold afterwards.
struct FillCase {
  const char* title;
  bool customDns;
  const char* adapterDns1;
  const char* adapterDns2;
  const char* dns1;
  const char* dns2;
};

TEST(Update, MovesTheAdapterNetworkKeepingTheHostByte) {
  const FillCase cases[] = {
      {"custom DNS, adapter without DNS: both from the gateway", true, "", "", "192.168.5.1", "192.168.5.1"},
      {"custom DNS, adapter DNS", true, "192.168.5.2", "192.168.5.3", "192.168.5.2", "192.168.5.3"},
      {"auto DNS: DNS untouched", false, "192.168.5.2", "", "10.0.0.2", "10.0.0.3"},
  };
  for (const FillCase& c : cases) {
    FakePanel panel;
    ScriptedMessages messages;
    panel["edCurIP"].text = "192.168.5.20";
    panel["edCurSubmask"].text = "255.255.255.0";
    panel["edCurGate"].text = "192.168.5.1";
    panel["edCurDNS"].text = c.adapterDns1;
    panel["edCurDNS2"].text = c.adapterDns2;
    // Fixed mode is required, because FillFromAdapter refuses any device in DHCP mode, as the next
    // test shows.
    const TDevInfo d = Device(kFamilyImagia, kIpModeFixed, !c.customDns);
    ShowSelectedDevice(panel, &d);
    panel.SetChecked(c.customDns ? "rbDns_Fix" : "rbDns_Auto", true);
    // The answer is left at its default, which counts as consent here.
    ASSERT_TRUE(FillFromAdapter(panel, messages)) << c.title;
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "IDS_AUTOCONFIGIPCAM");
    EXPECT_EQ(messages.shown[0].style, 36u);
    EXPECT_EQ(panel["edIP"].text, "192.168.5.77") << c.title;
    EXPECT_EQ(panel["edSubMask"].text, "255.255.255.0") << c.title;
    EXPECT_EQ(panel["edGateway"].text, "192.168.5.1") << c.title;
    EXPECT_EQ(panel["edDNSServer"].text, c.dns1) << c.title;
    EXPECT_EQ(panel["edDnsServer2"].text, c.dns2) << c.title;
  }
}

// Two ways to be refused. A DHCP device gets only the notice and no question; a fixed one gets the
// question, and No leaves the address as it was.
TEST(Update, RefusedUnlessFixedAndConfirmed) {
  FakePanel panel;
  ScriptedMessages messages;
  panel["edCurIP"].text = "192.168.5.20";
  const TDevInfo dhcp = Device(kFamilySq610, kIpModeDhcp, false);
  ShowSelectedDevice(panel, &dhcp);
  EXPECT_FALSE(FillFromAdapter(panel, messages));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "IDS_NOFIXIP");
  EXPECT_EQ(messages.shown[0].caption, "IDS_INFORMATION");
  EXPECT_EQ(messages.shown[0].style, 48u);
  EXPECT_EQ(panel["edIP"].text, "10.0.0.77");

  // The same messages object is used again, so its log goes on growing and is not counted a second
  // time.
  const TDevInfo fixed = Device(kFamilySq610, kIpModeFixed, false);
  ShowSelectedDevice(panel, &fixed);
  messages.answer = 7;  // No
  EXPECT_FALSE(FillFromAdapter(panel, messages));
  EXPECT_EQ(panel["edIP"].text, "10.0.0.77");
}

}  // namespace
