// Family 6: "HDS/1.0" replies and the "CMD * HDS/1.0" messages per changed group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wendle/families/RecordingSocket.h"
#include "wendle/families/HdsFamily.h"

namespace {

// Leaves out a closing zero byte, so the parser must go by the size.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The way back from a sent datagram to text, for comparing whole messages.
std::string Text(const SentDatagram& d) { return {d.bytes.begin(), d.bytes.end()}; }

TEST(HdsReply, FullReplyFillsTheRecord) {
  const auto b = Bytes(
      "HDS/1.0 200 OK\r\nDevice-ID=DEV-6\r\nDevice-Name=Gate\r\nIP=10.0.0.9\r\nMASK=255.255.255.0\r\n"
      "Http-Port=8088\r\nFdns=8.8.8.8\r\nSdns=8.8.4.4\r\nMAC=00-11-22-aa-bb-cc\r\nDhcp=0\r\nDdns=1\r\n"
      "Gateway=10.0.0.1\r\nDDNS-Enable=y\r\nDDNS-User=du\r\nDDNS-Passwd=dp\r\nDDNS-Host=dh\r\nDDNS-Port=8080\r\n"
      "Software-Version=V2.1\r\n\r\n");
  TDevInfo d;
  ASSERT_TRUE(ParseHds(b.data(), b.size(), &d));
  EXPECT_EQ(d.Family, 6);
  EXPECT_EQ(d.DeviceId, "DEV-6");
  EXPECT_EQ(d.Name, "Gate");
  EXPECT_EQ(d.IP, "10.0.0.9");
  EXPECT_EQ(d.Mask, "255.255.255.0");
  EXPECT_EQ(d.HttpPort, 8088);
  EXPECT_EQ(d.Dns1, "8.8.8.8");
  EXPECT_EQ(d.Dns2, "8.8.4.4");
  EXPECT_EQ(d.Mac, "00-11-22-aa-bb-cc");
  // The separators are dropped and the letters made capital, while Mac keeps the device's own
  // spelling.
  EXPECT_EQ(d.MacNormalized, "001122AABBCC");
  EXPECT_EQ(d.IpMode, kIpModeFixed);
  // Set by the line "Ddns=1". It is a different key from "DDNS-Enable", which switches the DDNS
  // service and is checked further down.
  EXPECT_TRUE(d.DnsAuto);
  EXPECT_EQ(d.Gateway, "10.0.0.1");
  EXPECT_TRUE(d.DdnsEnable);
  EXPECT_EQ(d.DdnsUser, "du");
  EXPECT_EQ(d.DdnsPassword, "dp");
  EXPECT_EQ(d.DdnsHost, "dh");
  EXPECT_EQ(d.DdnsPort, 8080);
  EXPECT_EQ(d.Version, "V2.1");
}

TEST(HdsReply, Table) {
  // The defaults in this struct are what the record must hold when the key is absent. A missing
  // port stays 0, while a line whose value can't be used gives 80 for HTTP and 808 for DDNS.
  // Without wrapping, 70000 gives 808; cut to 16 bits it would be 4464.
  const struct {
    const char* what;
    std::string lines;
    // Given in each row because a reply without a Dhcp line counts as PPPoE, which is why rows
    // about other keys expect that mode. An empty value counts as DHCP, not as missing.
    int mode;
    bool dnsAuto = false;
    bool ddnsEnable = false;
    int httpPort = 0;
    int ddnsPort = 0;
    const char* name = "";
  } cases[] = {
      {"Dhcp=1", "Dhcp=1", kIpModeDhcp},
      {"Dhcp empty", "Dhcp=", kIpModeDhcp},
      {"Dhcp=0", "Dhcp=0", kIpModeFixed},
      {"no Dhcp line: PPPoE", "IP=1.2.3.4", kIpModePppoe},
      {"Ddns=1", "Ddns=1", kIpModePppoe, true},
      {"DDNS-Enable=Y is not on", "DDNS-Enable=Y", kIpModePppoe, false, false},
      {"DDNS-Enable=y", "DDNS-Enable=y", kIpModePppoe, false, true},
      {"DDNS-Port not a number", "DDNS-Port=x1", kIpModePppoe, false, false, 0, 808},
      {"DDNS-Port 70000 does not wrap", "DDNS-Port=70000", kIpModePppoe, false, false, 0, 808},
      {"Http-Port not a number", "Http-Port=", kIpModePppoe, false, false, 80},
      {"Http-Port 65616 does not wrap to 80", "Http-Port=65616", kIpModePppoe, false, false, 80},
      {"Http-Port 65535", "Http-Port=65535", kIpModePppoe, false, false, 65535},
      {"first line counts", "Device-Name=A\r\nDevice-Name=B", kIpModePppoe, false, false, 0, 0, "A"},
      {"letter case counts", "device-name=A", kIpModePppoe},
      {"no known key", "Foo=bar", kIpModePppoe},
  };
  for (const auto& c : cases) {
    // Puts the lines of the case behind a good status line and closes the last one. A case with
    // two lines brings its own line end between them.
    const auto b = Bytes("HDS/1.0 200 OK\r\n" + c.lines + "\r\n");
    TDevInfo d;
    // Even a reply with no known key is accepted: the status line alone makes it a device of this
    // family.
    EXPECT_TRUE(ParseHds(b.data(), b.size(), &d)) << c.what;
    EXPECT_EQ(d.Family, 6) << c.what;
    EXPECT_EQ(d.IpMode, c.mode) << c.what;
    EXPECT_EQ(d.DnsAuto, c.dnsAuto) << c.what;
    EXPECT_EQ(d.DdnsEnable, c.ddnsEnable) << c.what;
    EXPECT_EQ(d.HttpPort, c.httpPort) << c.what;
    EXPECT_EQ(d.DdnsPort, c.ddnsPort) << c.what;
    EXPECT_EQ(d.Name, c.name) << c.what;
  }
}

// The common starting point of the set tests. The DDNS user, password and host are not filled, so
// a test that sends the DDNS group sees empty values for those it doesn't set.
TDevInfo Device() {
  TDevInfo d;
  d.Family = kFamilyHds;
  d.DeviceId = "DEV-6";
  d.Mac = "00-11-22-AA-BB-CC";
  d.Name = "Gate";
  d.IP = "10.0.0.9";
  d.Mask = "255.255.255.0";
  d.Gateway = "10.0.0.1";
  d.Dns1 = "8.8.8.8";
  d.Dns2 = "8.8.4.4";
  d.HttpPort = 80;
  d.IpMode = kIpModeFixed;
  d.DdnsPort = 808;
  return d;
}

// The first word of each sent message's command.
std::vector<std::string> CommandHeads(const RecordingSocket& s) {
  std::vector<std::string> heads;
  for (const auto& d : s.sent) {
    const std::string t = Text(d);
    // The head of a message ends at the first empty line; adding 4 skips its two line ends and
    // lands on the command.
    const std::size_t body = t.find("\r\n\r\n") + 4;
    // Takes the characters up to the first space, so "httpport set -httpport 81" gives "httpport".
    heads.push_back(t.substr(body, t.find(' ', body) - body));
  }
  return heads;
}

// The complete message expected for one command, with the client id and account that these tests
// pass to SetHds. Content-Length counts the command but not the two line ends behind it. CSeq is 2
// in each message, also when several go out for one set.
std::string Message(const std::string& command) {
  return "CMD * HDS/1.0\r\nCSeq:2\r\nClient-ID:CID\r\nAccept-Type:text/HDP\r\nAuthorization:Basic admin:pelut\r\n"
         "Device-ID:DEV-6\r\nContent-Length:" +
         std::to_string(command.size()) + "\r\n\r\n" + command + "\r\n\r\n";
}

TEST(HdsSet, WebPortOnly) {
  const TDevInfo old = Device();
  TDevInfo n = old;
  n.HttpPort = 8080;
  RecordingSocket s;
  ASSERT_TRUE(SetHds(s, "CID", "admin", "pelut", n, old));
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(Text(s.sent[0]), Message("httpport set -httpport 8080"));
  // "httpport set -httpport 8080" has 27 characters. The number is written out here because
  // Message works its length out from the command itself.
  EXPECT_NE(Text(s.sent[0]).find("Content-Length:27\r\n"), std::string::npos);
  EXPECT_EQ(s.sent[0].host, "239.255.255.250");
  EXPECT_EQ(s.sent[0].port, 8002);
}

// Changes one or two values in each of the four groups, so all four messages go, in a fixed order:
// network, name, DDNS, web port. A message carries its whole group and not just the changed value.
TEST(HdsSet, GroupsInOrder) {
  const TDevInfo old = Device();
  TDevInfo n = old;
  n.IpMode = kIpModeDhcp;
  n.DnsAuto = true;
  n.Name = "Yard";
  n.DdnsUser = "u2";
  n.HttpPort = 81;
  RecordingSocket s;
  ASSERT_TRUE(SetHds(s, "CID", "admin", "pelut", n, old));
  ASSERT_EQ(s.sent.size(), 4u);
  // The addresses go along even with DHCP switched on, and DnsAuto appears as "-dnsstat 1".
  EXPECT_EQ(Text(s.sent[0]),
            Message("netconf set -ipaddr 10.0.0.9 -netmask 255.255.255.0 -gateway 10.0.0.1 -dhcp on -fdnsip 8.8.8.8 "
                    "-sdnsip 8.8.4.4 -dnsstat 1 -hwaddr 00-11-22-AA-BB-CC"));
  EXPECT_EQ(Text(s.sent[1]), Message("dnameset set -name Yard"));
  // An empty password and an empty host keep their options here, which explains the two spaces
  // before "-fhost" and the space at the end.
  EXPECT_EQ(Text(s.sent[2]), Message("ddnsset set -fenable off -fport 808 -fuser u2 -fpasswd  -fhost "));
  EXPECT_EQ(Text(s.sent[3]), Message("httpport set -httpport 81"));
}

// Each group is sent exactly when one of its values differs; nothing changed sends nothing and is no
// success (the entry stays).
TEST(HdsSet, WhichGroupsGo) {
  // An edit is a plain function pointer; the lambdas convert to it because they capture nothing.
  // An empty heads list also stands for an expected result of false. The version belongs to none
  // of the groups, so changing it alone sends nothing.
  const struct { const char* what; void (*edit)(TDevInfo&); std::vector<std::string> heads; } cases[] = {
      {"nothing", [](TDevInfo&) {}, {}},
      {"fixed to DHCP", [](TDevInfo& d) { d.IpMode = kIpModeDhcp; }, {"netconf"}},
      {"MAC", [](TDevInfo& d) { d.Mac = "00-11-22-AA-BB-CD"; }, {"netconf"}},
      {"second DNS", [](TDevInfo& d) { d.Dns2 = "1.1.1.1"; }, {"netconf"}},
      {"name", [](TDevInfo& d) { d.Name = "N2"; }, {"dnameset"}},
      {"DDNS enable", [](TDevInfo& d) { d.DdnsEnable = true; }, {"ddnsset"}},
      {"DDNS port", [](TDevInfo& d) { d.DdnsPort = 809; }, {"ddnsset"}},
      {"DDNS password", [](TDevInfo& d) { d.DdnsPassword = "x"; }, {"ddnsset"}},
      {"DDNS host", [](TDevInfo& d) { d.DdnsHost = "h"; }, {"ddnsset"}},
      {"version alone", [](TDevInfo& d) { d.Version = "V9"; }, {}},
      {"name and port", [](TDevInfo& d) { d.Name = "N2"; d.HttpPort = 82; }, {"dnameset", "httpport"}},
  };
  for (const auto& c : cases) {
    const TDevInfo old = Device();
    TDevInfo n = old;
    c.edit(n);
    RecordingSocket s;
    // Success is tied to at least one message having been due, so the result must agree with
    // whether the list is empty.
    EXPECT_EQ(SetHds(s, "CID", "admin", "pelut", n, old), !c.heads.empty()) << c.what;
    const std::vector<std::string> heads = CommandHeads(s);
    // Compares number, names and order of the messages in one step.
    EXPECT_EQ(heads, c.heads) << c.what;
  }
}

// Values that would end a line or add an option to the device's command line are refused whole.
TEST(HdsSet, RefusedValuesSendNothing) {
  // The edit also gets the account, because user and password are written into the head of each
  // message and a line end there would break it up. Those two rows change the name as well:
  // otherwise no group would be due, and sending nothing would prove no refusal.
  const struct {
    const char* what;
    void (*edit)(TDevInfo&, std::string& user, std::string& password);
    const char* refusal;
  } cases[] = {
      {"name with CR LF", [](TDevInfo& d, std::string&, std::string&) { d.Name = "a\r\nb"; }, kRefusedCharacter},
      {"name with \" -\"", [](TDevInfo& d, std::string&, std::string&) { d.Name = "a -reset"; }, kRefusedCharacter},
      {"name with a TAB and -", [](TDevInfo& d, std::string&, std::string&) { d.Name = "a\t-x"; }, kRefusedCharacter},
      {"name starting with -", [](TDevInfo& d, std::string&, std::string&) { d.Name = "-x"; }, kRefusedCharacter},
      {"address not dotted numbers", [](TDevInfo& d, std::string&, std::string&) { d.IP = "10.0.0"; },
       kRefusedAddress},
      {"address with an option", [](TDevInfo& d, std::string&, std::string&) { d.Gateway = "10.0.0.1 -x"; },
       kRefusedAddress},
      {"DDNS user with \" -\"", [](TDevInfo& d, std::string&, std::string&) { d.DdnsUser = "u -fhost evil"; },
       kRefusedCharacter},
      {"account with LF", [](TDevInfo& d, std::string& u, std::string&) { d.Name = "N"; u = "ad\nmin"; },
       kRefusedCharacter},
      {"password with CR", [](TDevInfo& d, std::string&, std::string& p) { d.Name = "N"; p = "p\r"; },
       kRefusedCharacter},
  };
  for (const auto& c : cases) {
    // Each case starts from an unedited record and account, so a refusal can be due to its own
    // edit alone.
    const TDevInfo old = Device();
    TDevInfo n = old;
    std::string user = "admin", password = "pelut";
    c.edit(n, user, password);
    RecordingSocket s;
    EXPECT_FALSE(SetHds(s, "CID", user, password, n, old)) << c.what;
    // A refusal comes before the first send, so the device never gets part of a change.
    EXPECT_TRUE(s.sent.empty()) << c.what;
    // The check gives the reason for the refusal as text, compared here by its characters and not
    // by its pointer.
    EXPECT_STREQ(HdsSetCheck(user, password, n, old), c.refusal) << c.what;
  }
  // A name that contains a dash elsewhere, and addresses that are not written, are fine.
  const TDevInfo old = Device();
  TDevInfo n = old;
  n.Name = "north-gate";
  // The second DNS server is blank in both records, so the name is the one difference and the
  // network group is not due.
  TDevInfo withBlank = old;
  withBlank.Dns2 = "";
  n.Dns2 = "";
  RecordingSocket s;
  EXPECT_TRUE(SetHds(s, "CID", "admin", "pelut", n, withBlank));
  // A null pointer means that nothing is refused.
  EXPECT_EQ(HdsSetCheck("admin", "pelut", n, withBlank), nullptr);
}

// A device that reports no DNS server still gets a new address, and no option goes with an empty value:
// the option of a server the device has none of is left out.
TEST(HdsSet, DeviceWithoutDnsGetsANewAddress) {
  // Each row has its own set of reported servers. The option text carries its leading space, so
  // the row with no servers adds nothing at all to the command.
  const struct {
    const char* dns1;
    const char* dns2;
    const char* options;  // between "-dhcp off" and "-dnsstat"
  } cases[] = {
      {"", "", ""},
      {"8.8.8.8", "", " -fdnsip 8.8.8.8"},
      {"", "8.8.4.4", " -sdnsip 8.8.4.4"},
      {"8.8.8.8", "8.8.4.4", " -fdnsip 8.8.8.8 -sdnsip 8.8.4.4"},
  };
  for (const auto& c : cases) {
    TDevInfo old = Device();
    old.Dns1 = c.dns1;
    old.Dns2 = c.dns2;
    TDevInfo n = old;
    // Changing the address makes the network group due while both records keep the same servers.
    n.IP = "10.0.0.10";
    RecordingSocket s;
    // A blank server is accepted although the network group is being written, whereas an
    // incomplete address in that group is refused.
    EXPECT_EQ(HdsSetCheck("admin", "pelut", n, old), nullptr);
    ASSERT_TRUE(SetHds(s, "CID", "admin", "pelut", n, old));
    ASSERT_EQ(s.sent.size(), 1u);
    // The whole message is compared, so a leftover option with no value would show, and so would a
    // wrong Content-Length.
    EXPECT_EQ(Text(s.sent[0]), Message(std::string("netconf set -ipaddr 10.0.0.10 -netmask 255.255.255.0 -gateway "
                                                   "10.0.0.1 -dhcp off") +
                                       c.options + " -dnsstat 0 -hwaddr 00-11-22-AA-BB-CC"))
        << c.dns1 << "/" << c.dns2;
  }
}

// The panel gives addresses back in plain dotted form: a device's own spelling of the same address
// (leading zeros, or no DNS where the panel says 0.0.0.0) is no network change.
TEST(HdsSet, AddressesCompareByTheAddressTheyName) {
  // An empty reported text means that the device named no first DNS server; any other text is its
  // spelling of its own address. The remaining columns are what the panel gives back. The group
  // "010" has to be read as ten: taken as octal it would be eight and look like a change.
  const struct {
    const char* what;
    const char* reported;  // the device's text of the first DNS server and the address
    const char* ip;
    const char* dns1;
    std::vector<std::string> heads;
  } cases[] = {
      {"leading zeros", "010.000.000.009", "10.0.0.9", "8.8.8.8", {"dnameset"}},
      {"no DNS shown as 0.0.0.0", "", "10.0.0.9", "0.0.0.0", {"dnameset"}},
      {"a different address", "010.000.000.009", "10.0.0.90", "8.8.8.8", {"netconf", "dnameset"}},
  };
  for (const auto& c : cases) {
    TDevInfo old = Device();
    const std::string reported = c.reported;
    // Either the server or the address is replaced, never both, so each row tests one spelling.
    if (reported.empty()) {
      old.Dns1 = "";
    } else {
      old.IP = reported;
    }
    TDevInfo n = old;
    n.IP = c.ip;
    n.Dns1 = c.dns1;
    // The name is changed in each case so that one message is always due. SetHds then returns
    // true, and the list shows whether a network message went ahead of it.
    n.Name = "N2";
    RecordingSocket s;
    EXPECT_TRUE(SetHds(s, "CID", "admin", "pelut", n, old)) << c.what;
    const std::vector<std::string> heads = CommandHeads(s);
    // Without the network change the list is "dnameset" alone; a really different address puts
    // "netconf" in front of it.
    EXPECT_EQ(heads, c.heads) << c.what;
  }
}

TEST(HdsSet, SendErrorStopsTheRest) {
  const TDevInfo old = Device();
  TDevInfo n = old;
  // Two groups are due, the name and the web port, so there is a second message that the error can
  // hold back.
  n.Name = "N2";
  n.HttpPort = 81;
  RecordingSocket failing;
  failing.fail = true;
  EXPECT_FALSE(SetHds(failing, "CID", "admin", "pelut", n, old));
  // The recording socket notes the datagram even when it reports failure. One entry therefore
  // means that the name message was tried and the web port message was not.
  EXPECT_EQ(failing.sent.size(), 1u);
}

}  // namespace
