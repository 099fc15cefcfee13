// Family 5: the "CTP/1.0" search, "REPLY" reader and "CMD setip" message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wendle/families/RecordingSocket.h"
#include "wendle/families/CtpFamily.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(CtpSearch, GoldenText) {
  RecordingSocket s;
  EXPECT_TRUE(SendCtpSearch(7999, s));
  ASSERT_EQ(s.sent.size(), 1u);
  const std::string text(s.sent[0].bytes.begin(), s.sent[0].bytes.end());
  EXPECT_EQ(text, "SEARCH * CTP/1.0\r\nFrom:0.0.0.0\r\n\r\n");
  EXPECT_EQ(text.size(), 34u);
  EXPECT_EQ(s.sent[0].host, "255.255.255.255");
  EXPECT_EQ(s.sent[0].port, 7999);
  RecordingSocket failing;
  failing.fail = true;
  EXPECT_TRUE(SendCtpSearch(7999, failing));  // swallowed
}

TEST(FindCtpValue, Table) {
  const std::vector<std::string> lines = {"REPLY", "-ip", "-sn1", "-name X", "-name Y", "-gw  10.0.0.1"};
  const struct { const char* key; bool found; const char* value; } cases[] = {
      {"-ip", true, ""},           // only the key
      {"-sn", true, ""},           // the key and one character
      {"-name", true, "X"},        // the first line counts
      {"-gw", true, " 10.0.0.1"},  // one separating character only
      {"-mac", false, "unchanged"},
  };
  for (const auto& c : cases) {
    std::string value = "unchanged";
    EXPECT_EQ(FindCtpValue(c.key, lines, &value), c.found) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
}

TEST(CtpReply, FullReplyFillsTheRecord) {
  const auto b = Bytes(
      "REPLY\r\n-sn SN-77\r\n-name Porch\r\n-ip 10.0.0.5\r\n-netmask 255.255.255.0\r\n-portctp 8081\r\n"
      "-mdns 8.8.8.8\r\n-sdns 8.8.4.4\r\n-mac 00:11:22:aa:bb:cc\r\n-gw 10.0.0.1\r\n-ddns dd.example\r\n"
      "-ddnsuser bob\r\n-ddnspswd pw\r\n");
  TDevInfo d;
  ASSERT_TRUE(ParseCtp(b.data(), b.size(), &d));
  EXPECT_EQ(d.Family, 5);
  EXPECT_EQ(d.DeviceId, "SN-77");
  EXPECT_EQ(d.Name, "Porch");
  EXPECT_EQ(d.IP, "10.0.0.5");
  EXPECT_EQ(d.Mask, "255.255.255.0");
  EXPECT_EQ(d.HttpPort, 8081);
  EXPECT_EQ(d.Dns1, "8.8.8.8");
  EXPECT_EQ(d.Dns2, "8.8.4.4");
  EXPECT_EQ(d.Mac, "00:11:22:aa:bb:cc");
  EXPECT_EQ(d.MacNormalized, "001122AABBCC");
  EXPECT_EQ(d.Gateway, "10.0.0.1");
  EXPECT_EQ(d.DdnsHost, "dd.example");
  EXPECT_EQ(d.DdnsUser, "bob");
  EXPECT_EQ(d.DdnsPassword, "pw");
  EXPECT_EQ(d.IpMode, kIpModeFixed);
  EXPECT_EQ(d.Ttl, 0);
  EXPECT_EQ(d.RawReply, nullptr);
}

TEST(CtpReply, Table) {
  const struct {
    const char* what;
    std::string text;
    bool ok;
    int port = 0;
    const char* ddnsHost = "";
    const char* ip = "";
  } cases[] = {
      {"IP and MAC only", "REPLY\r\n-ip 10.0.0.5\r\n-mac 00:11:22:33:44:55", true, 0, "", "10.0.0.5"},
      {"port abc", "REPLY\r\n-portctp abc\r\n-mac M", true, 80},
      {"port 70000 does not wrap", "REPLY\r\n-portctp 70000\r\n-mac M", true, 80},
      {"port 4465 fits", "REPLY\r\n-portctp 4465\r\n-mac M", true, 4465},
      {"port empty", "REPLY\r\n-portctp\r\n-mac M", true, 80},
      {"-ddnsuser before -ddns", "REPLY\r\n-ddnsuser bob\r\n-ddns host\r\n-mac M", true, 0, "ser bob"},
      {"key alone gives empty value", "REPLY\r\n-ip\r\n-mac M", true, 0, "", ""},
      {"key and one character", "REPLY\r\n-ip:\r\n-mac M", true, 0, "", ""},
      {"no -mac line", "REPLY\r\n-ip 10.0.0.5", false},
      {"empty -mac value", "REPLY\r\n-ip 10.0.0.5\r\n-mac ", false},
      {"-mac key alone", "REPLY\r\n-mac", false},
      {"REPLY alone", "REPLY", false},
  };
  for (const auto& c : cases) {
    const auto b = Bytes(c.text);
    TDevInfo d;
    d.Name = "untouched";
    EXPECT_EQ(ParseCtp(b.data(), b.size(), &d), c.ok) << c.what;
    if (!c.ok) {
      EXPECT_EQ(d.Family, 0) << c.what;
      EXPECT_EQ(d.Name, "untouched") << c.what;
      continue;
    }
    EXPECT_EQ(d.Family, 5) << c.what;
    EXPECT_EQ(d.HttpPort, c.port) << c.what;
    EXPECT_EQ(d.DdnsHost, c.ddnsHost) << c.what;
    EXPECT_EQ(d.IP, c.ip) << c.what;
    EXPECT_EQ(d.IpMode, kIpModeFixed) << c.what;
  }
}

TDevInfo Device() {
  TDevInfo d;
  d.Family = kFamilyCtp;
  d.DeviceId = "SN1";
  d.IP = "10.0.0.5";
  d.Mask = "255.255.255.0";
  d.Gateway = "10.0.0.1";
  d.Name = "cam";
  d.Dns1 = "8.8.8.8";
  d.Dns2 = "8.8.4.4";
  d.Mac = "00:11:22:33:44:55";
  d.HttpPort = 80;
  d.IpMode = kIpModeFixed;
  return d;
}

TEST(CtpSet, GoldenMessage) {
  const TDevInfo old = Device();
  TDevInfo n = old;
  n.IP = "10.0.0.6";
  n.IpMode = kIpModeDhcp;
  n.HttpPort = 8080;
  RecordingSocket s;
  ASSERT_TRUE(SetCtp(s, 7999, "admin", "pelut", n, old));
  ASSERT_EQ(s.sent.size(), 1u);
  const std::string body =
      "\r\n-sn SN1\r\n-interface 10.0.0.5\r\n-pswd pelut\r\n-dhcpen 1\r\n-ip 10.0.0.6\r\n-netmask 255.255.255.0\r\n"
      "-defgw 10.0.0.1\r\n-name cam\r\n-mdns 8.8.8.8\r\n-sdns 8.8.4.4\r\n-mac 00:11:22:33:44:55\r\n-port 8080\r\n"
      "\r\n";
  EXPECT_EQ(std::string(s.sent[0].bytes.begin(), s.sent[0].bytes.end()),
            "CMD setip CTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + body);
  EXPECT_EQ(s.sent[0].host, "255.255.255.255");
  EXPECT_EQ(s.sent[0].port, 7999);
  EXPECT_EQ(std::string(s.sent[0].bytes.begin(), s.sent[0].bytes.end()).find("admin"), std::string::npos);
}

TEST(CtpSet, AddressModeAndLength) {
  const struct { std::uint8_t mode; const char* line; } modes[] = {
      {kIpModeDhcp, "-dhcpen 1"}, {kIpModePppoe, "-dhcpen 0"}, {kIpModeFixed, "-dhcpen 0"}};
  for (const auto& m : modes) {
    TDevInfo n = Device();
    n.IpMode = m.mode;
    EXPECT_NE(BuildCtpSet("pw", n, Device()).find(std::string("\r\n") + m.line + "\r\n"), std::string::npos)
        << int(m.mode);
  }
  // A body of exactly 200 characters: the name pads it out.
  TDevInfo n = Device();
  n.Name.clear();
  const std::size_t without = BuildCtpSet("pw", n, Device()).size() - std::string("CMD setip CTP/1.0\r\nContent-Length: 000\r\n").size();
  n.Name = std::string(200 - without, 'n');
  EXPECT_EQ(BuildCtpSet("pw", n, Device()).substr(0, 46),
            "CMD setip CTP/1.0\r\nContent-Length: 200\r\n\r\n-sn ");
}

// CR or LF inside a value would end its line and add lines of its own: refused whole.
TEST(CtpSet, LineBreaksInValuesAreRefused) {
  const struct { const char* what; void (*edit)(TDevInfo&, std::string&); } cases[] = {
      {"name with CR LF", [](TDevInfo& d, std::string&) { d.Name = "cam\r\n-ip 1.2.3.4"; }},
      {"name with LF", [](TDevInfo& d, std::string&) { d.Name = "a\nb"; }},
      {"password with CR", [](TDevInfo&, std::string& p) { p = "pw\r"; }},
      {"device id", [](TDevInfo& d, std::string&) { d.DeviceId = "S\nN"; }},
      {"DNS", [](TDevInfo& d, std::string&) { d.Dns2 = "8.8.4.4\r\n"; }},
  };
  for (const auto& c : cases) {
    const TDevInfo old = Device();
    TDevInfo n = old;
    std::string password = "pw";
    c.edit(n, password);
    RecordingSocket s;
    EXPECT_FALSE(SetCtp(s, 7999, "admin", password, n, old)) << c.what;
    EXPECT_TRUE(s.sent.empty()) << c.what;
    EXPECT_STREQ(CtpSetCheck("admin", password, n, old), kRefusedCharacter) << c.what;
  }
  // A user with a line break is not sent at all, so it refuses nothing.
  EXPECT_EQ(CtpSetCheck("ad\r\nmin", "pw", Device(), Device()), nullptr);
  RecordingSocket failing;
  failing.fail = true;
  EXPECT_FALSE(SetCtp(failing, 7999, "admin", "pw", Device(), Device()));
}

}  // namespace
