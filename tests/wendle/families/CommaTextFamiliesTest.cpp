// Families 1, 7 and 999: the comma-separated searches, replies, configuration lines and the hidden
// family-1 command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wendle/families/RecordingSocket.h"
#include "wendle/families/CommaTextFamilies.h"
#include "wendle/families/FamilyTable.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string Text(const SentDatagram& d) { return {d.bytes.begin(), d.bytes.end()}; }

// Fields 0..n-1 of a reply; the given fields replace the defaults.
std::string Reply(const char* word, std::size_t n, std::vector<std::pair<std::size_t, std::string>> set = {}) {
  std::vector<std::string> f(n);
  const char* defaults[] = {word,   "x",         "00AABBCCDDEE", "10.0.0.5", "8080",   "255.255.255.0",
                            "10.0.0.1", "cam",   "ddns.host",    "duser",    "dpass",  "1",
                            "2",    "3",         "4",            "0",        "0",      "0",
                            "8.8.8.8", "8.8.4.4", "f20",         "2"};
  for (std::size_t i = 0; i < n && i < sizeof defaults / sizeof *defaults; ++i) f[i] = defaults[i];
  for (const auto& [i, v] : set) f.at(i) = v;
  std::string line;
  for (std::size_t i = 0; i < n; ++i) line += (i ? "," : "") + f[i];
  return line;
}

using Reader = bool (*)(const std::uint8_t*, std::size_t, TDevInfo*);

struct ReplyCase {
  const char* what;
  Reader read;
  std::string text;
  bool ok;
  int family = 0;
  int port = 0;
  int mode = 0;
  bool dnsAuto = false;
  const char* dns1 = "";
  int subType = 0;
  const char* field20 = "";
  const char* version = "";
};

TEST(CommaTextReply, Table) {
  const ReplyCase cases[] = {
      // Family 1: 19 fields with automatic DNS, 20 otherwise; fields 20 and 21 only beyond 21 fields.
      {"1: 19 fields, auto DNS", &ParseImagia, Reply("IMAGIAREPLY", 19, {{17, "1"}}), true, 1, 8080, 2, true, "", 0,
       "", "2.3.4"},
      {"1: 19 fields, fixed DNS is too short", &ParseImagia, Reply("IMAGIAREPLY", 19), false},
      {"1: 18 fields, auto DNS is too short", &ParseImagia, Reply("IMAGIAREPLY", 18, {{17, "1"}}), false},
      {"1: 20 fields, fixed DNS", &ParseImagia, Reply("IMAGIAREPLY", 20), true, 1, 8080, 2, false, "8.8.8.8", 0, "",
       "2.3.4"},
      {"1: 21 fields: 20 and 21 not read", &ParseImagia, Reply("IMAGIAREPLY", 21), true, 1, 8080, 2, false, "8.8.8.8",
       0, "", "2.3.4"},
      {"1: 22 fields: sub-type 2", &ParseImagia, Reply("IMAGIAREPLY", 22), true, 1, 8080, 2, false, "8.8.8.8", 2,
       "f20", "2.3.4"},
      {"1: sub-type not a number", &ParseImagia, Reply("IMAGIAREPLY", 22, {{21, "x2"}}), true, 1, 8080, 2, false,
       "8.8.8.8", 0, "f20", "2.3.4"},
      {"1: both mode flags give PPPoE", &ParseImagia, Reply("IMAGIAREPLY", 20, {{15, "1"}, {16, "1"}}), true, 1, 8080,
       0, false, "8.8.8.8"},
      {"1: DHCP", &ParseImagia, Reply("IMAGIAREPLY", 20, {{16, "1"}}), true, 1, 8080, 1, false, "8.8.8.8"},
      {"1: a flag with a blank is not set", &ParseImagia, Reply("IMAGIAREPLY", 20, {{16, " 1"}}), true, 1, 8080, 2,
       false, "8.8.8.8"},
      {"1: a flag with a leading zero is not set", &ParseImagia, Reply("IMAGIAREPLY", 20, {{15, "01"}}), true, 1, 8080,
       2, false, "8.8.8.8"},
      {"1: wrong word", &ParseImagia, Reply("IMAGIAREPLYX", 22), false},
      // Port texts: not a number, or outside 1..65535, give 80; never a wrapped port.
      {"1: empty port", &ParseImagia, Reply("IMAGIAREPLY", 20, {{4, ""}}), true, 1, 80, 2, false, "8.8.8.8"},
      {"1: port abc", &ParseImagia, Reply("IMAGIAREPLY", 20, {{4, "abc"}}), true, 1, 80, 2, false, "8.8.8.8"},
      {"1: port 65536", &ParseImagia, Reply("IMAGIAREPLY", 20, {{4, "65536"}}), true, 1, 80, 2, false, "8.8.8.8"},
      {"1: port 65617 does not wrap to 81", &ParseImagia, Reply("IMAGIAREPLY", 20, {{4, "65617"}}), true, 1, 80, 2,
       false, "8.8.8.8"},
      {"1: port 0", &ParseImagia, Reply("IMAGIAREPLY", 20, {{4, "0"}}), true, 1, 80, 2, false, "8.8.8.8"},
      {"1: port -81", &ParseImagia, Reply("IMAGIAREPLY", 20, {{4, "-81"}}), true, 1, 80, 2, false, "8.8.8.8"},
      {"1: port 65535", &ParseImagia, Reply("IMAGIAREPLY", 20, {{4, "65535"}}), true, 1, 65535, 2, false, "8.8.8.8"},
      // Family 7: 18 fields with automatic DNS, 20 otherwise.
      {"7: 17 fields", &ParseTolva, Reply("TOLVAREPLY", 17), false},
      {"7: 18 fields, auto DNS", &ParseTolva, Reply("TOLVAREPLY", 18, {{17, "1"}}), true, 7, 8080, 2, true, "", 0, "",
       "2.3.4"},
      {"7: 18 fields, fixed DNS", &ParseTolva, Reply("TOLVAREPLY", 18), false},
      {"7: 19 fields, fixed DNS", &ParseTolva, Reply("TOLVAREPLY", 19), false},
      {"7: 20 fields, fixed DNS", &ParseTolva, Reply("TOLVAREPLY", 20), true, 7, 8080, 2, false, "8.8.8.8"},
      {"7: the family-1 word", &ParseTolva, Reply("IMAGIAREPLY", 20), false},
      // Family 999: 17 fields, DNS always read, version field 16.
      {"999: 16 fields", &ParseTolvacam, Reply("TOLVACAMREPLY", 16), false},
      {"999: 17 fields, auto DNS still reads DNS", &ParseTolvacam,
       Reply("TOLVACAMREPLY", 17, {{11, "0"}, {12, "1"}, {13, "1"}, {14, "1.1.1.1"}, {16, "V9"}}), true, 999, 8080, 1,
       true, "1.1.1.1", 0, "", "V9"},
      {"999: PPPoE wins", &ParseTolvacam, Reply("TOLVACAMREPLY", 17, {{11, "1"}, {12, "1"}, {16, "V9"}}), true, 999,
       8080, 0, false, "4", 0, "", "V9"},
      {"999: port 99999", &ParseTolvacam, Reply("TOLVACAMREPLY", 17, {{4, "99999"}, {11, "0"}, {12, "0"}, {16, "V"}}),
       true, 999, 80, 2, false, "4", 0, "", "V"},
      {"999: wrong word", &ParseTolvacam, Reply("TOLVACAMREPLX", 17), false},
      {"empty datagram", &ParseImagia, "", false},
  };
  for (const auto& c : cases) {
    const auto bytes = Bytes(c.text);
    TDevInfo d;
    d.Name = "untouched";
    EXPECT_EQ(c.read(bytes.data(), bytes.size(), &d), c.ok) << c.what;
    if (!c.ok) {
      EXPECT_EQ(d.Name, "untouched") << c.what;
      continue;
    }
    EXPECT_EQ(d.Family, c.family) << c.what;
    EXPECT_EQ(d.HttpPort, c.port) << c.what;
    EXPECT_EQ(d.IpMode, c.mode) << c.what;
    EXPECT_EQ(d.DnsAuto, c.dnsAuto) << c.what;
    EXPECT_EQ(d.Dns1, c.dns1) << c.what;
    EXPECT_EQ(d.SubType, c.subType) << c.what;
    EXPECT_EQ(d.ImagiaField20, c.field20) << c.what;
    if (*c.version) {
      EXPECT_EQ(d.Version, c.version) << c.what;
    }
  }
}

TEST(CommaTextReply, FieldsLandInTheirPlaces) {
  const auto bytes = Bytes("IMAGIAREPLY,1,00-aa-bb-cc-dd-ee,192.168.1.5,81,255.255.0.0,192.168.1.1,Hall,h.example,"
                           "du,dp,1,2,0,17,0,0,0,9.9.9.9,9.9.4.4,,2");
  TDevInfo d;
  ASSERT_TRUE(ParseImagia(bytes.data(), bytes.size(), &d));
  EXPECT_EQ(d.Mac, "00-aa-bb-cc-dd-ee");
  EXPECT_EQ(d.MacNormalized, "00AABBCCDDEE");
  EXPECT_EQ(d.IP, "192.168.1.5");
  EXPECT_EQ(d.HttpPort, 81);
  EXPECT_EQ(d.Mask, "255.255.0.0");
  EXPECT_EQ(d.Gateway, "192.168.1.1");
  EXPECT_EQ(d.Name, "Hall");
  EXPECT_EQ(d.DdnsHost, "h.example");
  EXPECT_EQ(d.DdnsUser, "du");
  EXPECT_EQ(d.DdnsPassword, "dp");
  EXPECT_EQ(d.PortInUrl, 1);
  EXPECT_EQ(d.Version, "2.0.17");
  EXPECT_EQ(d.Dns1, "9.9.9.9");
  EXPECT_EQ(d.Dns2, "9.9.4.4");
  EXPECT_EQ(d.ImagiaField20, "");
  EXPECT_EQ(d.SubType, 2);
  EXPECT_EQ(d.Ttl, 0);
  EXPECT_EQ(d.RawReply, nullptr);
}

TEST(CommaTextSearch, GoldenTexts) {
  RecordingSocket s;
  EXPECT_TRUE(SendImagiaQuery(10000, s));
  EXPECT_TRUE(SendTolvaQuery(10000, s));
  EXPECT_TRUE(SendTolvacamQuery(10000, s));
  ASSERT_EQ(s.sent.size(), 3u);
  EXPECT_EQ(Text(s.sent[0]), "IMAGIAQUERY,0");
  EXPECT_EQ(Text(s.sent[1]), "TOLVAQUERY,0");
  EXPECT_EQ(Text(s.sent[2]), "TOLVACAMQUERY,0");
  for (const auto& d : s.sent) {
    EXPECT_EQ(d.host, "255.255.255.255");
    EXPECT_EQ(d.port, 10000);
  }
  RecordingSocket failing;
  failing.fail = true;
  EXPECT_FALSE(SendImagiaQuery(10000, failing));  // the burst then skips the TOLVA query
}

TDevInfo Camera() {
  TDevInfo d;
  d.Family = kFamilyImagia;
  d.SubType = 2;
  d.Mac = "00AABBCCDDEE";
  d.IP = "192.168.1.5";
  d.HttpPort = 80;
  d.Mask = "255.255.255.0";
  d.Gateway = "192.168.1.1";
  d.Name = "cam";
  d.IpMode = kIpModeFixed;
  d.Dns1 = "8.8.8.8";
  d.Dns2 = "8.8.4.4";
  return d;
}

TEST(CommaTextSet, GoldenLines) {
  const TDevInfo old = Camera();
  RecordingSocket s;
  ASSERT_TRUE(SetImagia(s, 12345, "u", "", old, old));  // the family-1 line always goes to port 10000
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(Text(s.sent[0]),
            "IMAGIAQUERY,1,00AABBCCDDEE,00AABBCCDDEE,192.168.1.5,80,255.255.255.0,192.168.1.1,cam,,,,0,0,0,8.8.8.8,"
            "8.8.4.4,u,");
  EXPECT_EQ(s.sent[0].host, "255.255.255.255");
  EXPECT_EQ(s.sent[0].port, 10000);

  TDevInfo edited = old;
  edited.IP = "192.168.1.6";
  edited.HttpPort = 8080;
  edited.IpMode = kIpModeDhcp;
  edited.DnsAuto = true;
  edited.DdnsHost = "h";
  edited.DdnsUser = "du";
  edited.DdnsPassword = "dp";
  ASSERT_TRUE(SetTolvacam(s, 10000, "admin", "pw", edited, old));
  ASSERT_EQ(s.sent.size(), 2u);
  EXPECT_EQ(Text(s.sent[1]),
            "TOLVACAMQUERY,1,00AABBCCDDEE,00AABBCCDDEE,192.168.1.6,8080,255.255.255.0,192.168.1.1,h,du,dp,0,1,1,"
            "8.8.8.8,8.8.4.4,admin,pw");
  EXPECT_EQ(s.sent[1].port, 10000);

  edited.IpMode = kIpModePppoe;
  EXPECT_EQ(BuildImagiaLine("a", "b", edited, old),
            "IMAGIAQUERY,1,00AABBCCDDEE,00AABBCCDDEE,192.168.1.6,8080,255.255.255.0,192.168.1.1,cam,h,du,dp,1,0,1,"
            "8.8.8.8,8.8.4.4,a,b");
}

TEST(CommaTextSet, SendErrorGivesFalse) {
  const TDevInfo old = Camera();
  RecordingSocket failing;
  failing.fail = true;
  EXPECT_FALSE(SetImagia(failing, 10000, "u", "p", old, old));
  EXPECT_FALSE(SetTolvacam(failing, 10000, "u", "p", old, old));
}

// A comma, CR or LF in any value the line carries would shift the later fields: refused whole.
TEST(CommaTextSet, ValuesThatWouldShiftFieldsAreRefused) {
  struct Case {
    const char* what;
    void (*edit)(TDevInfo&, std::string& user, std::string& password);
    bool family1Only;
  };
  const Case cases[] = {
      {"name with a comma", [](TDevInfo& d, std::string&, std::string&) { d.Name = "a,b"; }, true},
      {"name with CR", [](TDevInfo& d, std::string&, std::string&) { d.Name = "a\rb"; }, true},
      {"user with a comma", [](TDevInfo&, std::string& u, std::string&) { u = "ad,min"; }, false},
      {"password with LF", [](TDevInfo&, std::string&, std::string& p) { p = "p\nw"; }, false},
      {"password with a comma", [](TDevInfo&, std::string&, std::string& p) { p = "p,w"; }, false},
      {"DDNS host", [](TDevInfo& d, std::string&, std::string&) { d.DdnsHost = "h,x"; }, false},
      {"DDNS user", [](TDevInfo& d, std::string&, std::string&) { d.DdnsUser = "u\r\n"; }, false},
      {"DDNS password", [](TDevInfo& d, std::string&, std::string&) { d.DdnsPassword = ",p"; }, false},
      {"DNS text", [](TDevInfo& d, std::string&, std::string&) { d.Dns2 = "1.1.1.1,"; }, false},
  };
  for (const auto& c : cases) {
    const TDevInfo old = Camera();
    TDevInfo edited = old;
    std::string user = "admin", password = "pw";
    c.edit(edited, user, password);
    RecordingSocket s;
    EXPECT_FALSE(SetImagia(s, 10000, user, password, edited, old)) << c.what;
    EXPECT_EQ(ImagiaSetCheck(user, password, edited, old), std::string(kRefusedCharacter)) << c.what;
    EXPECT_EQ(BuildImagiaLine(user, password, edited, old), "") << c.what;
    const bool refused999 = !c.family1Only;  // the family-999 line carries no name
    EXPECT_EQ(SetTolvacam(s, 10000, user, password, edited, old), !refused999) << c.what;
    EXPECT_EQ(TolvacamSetCheck(user, password, edited, old) != nullptr, refused999) << c.what;
    EXPECT_EQ(s.sent.size(), refused999 ? 0u : 1u) << c.what;
  }
  const TDevInfo old = Camera();
  EXPECT_EQ(ImagiaSetCheck("admin", "pw", old, old), nullptr);
  EXPECT_EQ(TolvacamSetCheck("admin", "pw", old, old), nullptr);
}

TEST(ImagiaCommand3, GoldenTextAndRefusal) {
  RecordingSocket s;
  EXPECT_TRUE(SendImagiaCommand3(s, "00AABBCCDDEE"));
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(Text(s.sent[0]), "IMAGIAQUERY,3,00AABBCCDDEE");
  EXPECT_EQ(s.sent[0].host, "255.255.255.255");
  EXPECT_EQ(s.sent[0].port, 10000);
  EXPECT_FALSE(SendImagiaCommand3(s, "00AA,1"));
  EXPECT_EQ(s.sent.size(), 1u);
  RecordingSocket failing;
  failing.fail = true;
  EXPECT_FALSE(SendImagiaCommand3(failing, "00AABBCCDDEE"));
}

TEST(CommaTextFamilies, AreRegisteredWithTheirRoutes) {
  const struct { int family; SearchWhen when; bool sets; AccountDialog account; } cases[] = {
      {1, SearchWhen::TickMultipleOf3, true, AccountDialog::UserPreset},
      {7, SearchWhen::TickMultipleOf3, false, AccountDialog::None},
      {999, SearchWhen::EveryBurst, true, AccountDialog::UserPreset},
  };
  for (const auto& c : cases) {
    const FamilyEntry* e = FindFamily(c.family);
    ASSERT_NE(e, nullptr) << c.family;
    EXPECT_EQ(e->endpoint, WendleEndpoint::UdpServer1) << c.family;
    EXPECT_EQ(e->port, 10000) << c.family;
    EXPECT_EQ(e->searchWhen, c.when) << c.family;
    EXPECT_EQ(e->set != nullptr, c.sets) << c.family;
    EXPECT_EQ(e->account, c.account) << c.family;
  }
}

}  // namespace
