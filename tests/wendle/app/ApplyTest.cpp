/*
 * Drives ApplyDevice through a fake panel and scripted services and checks what comes out: the
 * route, account and records given to a writer, the datagram on a socket, or the refusal shown. A
 * test typically builds a device, shows it on the panel, edits fields and then applies. Writers
 * are replaced by a recorder that stores its calls in globals, unless a test asks for the
 * registered ones or for forwarding. The ScriptedServices constructor resets those globals, so it
 * must run before a test sets a flag there. ReadSettings is checked on its own at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "tests/wendle/app/FakePanel.h"
#include "tests/wendle/families/RecordingSocket.h"
#include "wendle/app/Apply.h"
#include "wendle/app/DeviceList.h"
#include "wendle/families/Sq610Family.h"
#include "wendle/families/UicamFamily.h"

using namespace wendle::app;

namespace {

// What the scripted writer saw.
struct WriterCall {
  // Points into the sockets map of the services in use, so it is valid only as long as they live.
  // The records below are copies and outlast what Apply passed in.
  IDatagramSocket* socket = nullptr;
  SetRoute route;
  std::string user, password;
  TDevInfo next, old;
};
// The writer is a plain function without a context argument, so what it sees and what it returns
// have to sit in globals.
std::vector<WriterCall> g_calls;
bool g_writerResult = true;
bool g_forwardToFamily = false;  // the family's own writer sends and gives the result

bool RecordingWriter(IDatagramSocket& socket, const SetRoute& route, const std::string& user,
                     const std::string& password, const TDevInfo& next, const TDevInfo& old) {
  g_calls.push_back({&socket, route, user, password, next, old});
  // Picks the family by the old record and calls its own set function after the call is recorded,
  // so a test sees both the arguments and the real result.
  if (g_forwardToFamily) return FindFamily(old.Family)->set(socket, route, user, password, next, old);
  return g_writerResult;
}

class ScriptedServices : public IApplyServices {
 public:
  ScriptedServices() {
    // Clears what an earlier case left in the globals. A flag set before the services are built
    // would be lost.
    g_calls.clear();
    g_writerResult = true;
    g_forwardToFamily = false;
  }
  int ShowResMessage(const std::string& text, const std::string& caption, unsigned style) override {
    // Flattened to text/caption/style, for example IDS_NOGAGEWAY/IDS_ERROR/16, so one string
    // comparison covers the three arguments.
    messages.push_back(text + "/" + caption + "/" + std::to_string(style));
    return kAnswerYes;
  }
  bool AskAccount(const std::string& presetUser, const std::string& presetPassword, std::string* user,
                  std::string* password) override {
    ++asked;
    askedUser = presetUser;
    askedPassword = presetPassword;
    // Runs while the dialog counts as open, before the answer is written; a test uses it to change
    // the device list behind Apply's back.
    if (duringDialog) duringDialog();
    if (!answerOk) return false;
    *user = answerUser;
    *password = answerPassword;
    return true;
  }
  int ShowResMessageAbout(const std::string& text, const std::string& subject, const std::string& caption,
                          unsigned style) override {
    messages.push_back(text + "[" + subject + "]/" + caption + "/" + std::to_string(style));
    return kAnswerYes;
  }
  // operator[] creates the socket on first use, and a std::map keeps its elements in place, so the
  // address handed out stays equal to the one a test takes later.
  IDatagramSocket* Socket(WendleEndpoint endpoint) override { return &sockets[endpoint]; }
  bool HisiConfig(const TDevInfo& record) override {
    hisi.push_back(record);
    return true;
  }
  // With realWriters set, the base class looks up the registered writer, whose traffic lands in
  // the sockets; otherwise g_calls is filled. Forwarding through g_forwardToFamily does both.
  SetWriter Writer(std::int32_t family) override { return realWriters ? IApplyServices::Writer(family) : &RecordingWriter; }
  // A plus for on and a minus for off, so "+-" proves that busy was set and then cleared again.
  void SetBusy(bool busy) override { busyLog += busy ? "+" : "-"; }
  void Sleep(unsigned ms) override { slept += ms; }

  std::map<WendleEndpoint, RecordingSocket> sockets;
  std::vector<std::string> messages;
  std::vector<TDevInfo> hisi;
  int asked = 0;
  std::string askedUser, askedPassword;
  bool answerOk = true;
  // Blanks surround both values while the routes expect them without, so Apply has to trim what
  // the dialog returns.
  std::string answerUser = " operator ", answerPassword = " secret ";
  std::function<void()> duringDialog;
  bool realWriters = false;
  std::string busyLog;
  unsigned slept = 0;
};

// A device with a fixed address whose address fields pass Apply's checks as they stand, so a test
// spoils just the one it is about. The DNS servers are left unset.
TDevInfo Device(std::int32_t family) {
  TDevInfo d;
  d.Family = family;
  d.Mac = "001A2B3C4D5E";
  d.Name = "cam";
  d.IP = "10.0.0.77";
  d.Mask = "255.255.255.0";
  d.Gateway = "10.0.0.1";
  d.HttpPort = 80;
  d.IpMode = kIpModeFixed;
  return d;
}

enum class Sent { Writer, Library, Nothing };

// One expected route. For Sent::Nothing the endpoint, port, user and password are not compared;
// for Sent::Library the endpoint and port are not.
struct RouteCase {
  const char* title;
  std::int32_t family;
  std::int32_t subType;
  int dialogs;                // account dialogs shown
  const char* presetPassword; // in the dialog
  Sent sent;
  WendleEndpoint endpoint;
  std::uint16_t port;
  const char* user;           // given to the writer
  const char* password;
  bool authFields;            // AuthUser/AuthPassword carry the account
  const char* busy;
};

// Family 1 has a route for sub-type 2; the other sub-type tried, like family 7, shows no dialog
// and sends nothing. Family 999 shares the server and port of family 1. Family 8 takes its user
// from the settings without asking.
const RouteCase kRoutes[] = {
    {"family 0", 0, 0, 0, "", Sent::Writer, WendleEndpoint::UdpServer1, 4000, "", "", false, ""},
    {"family 1 sub-type 2", 1, 2, 1, "", Sent::Writer, WendleEndpoint::UdpServer1, 10000, "operator", "secret", false, ""},
    {"family 1 other sub-type", 1, 1, 0, "", Sent::Nothing, WendleEndpoint::UdpServer1, 0, "", "", false, ""},
    {"family 2", 2, 0, 1, "", Sent::Writer, WendleEndpoint::UdpServer2, 10000, "operator", "secret", false, ""},
    {"family 3", 3, 0, 0, "", Sent::Writer, WendleEndpoint::UdpServer3, 10139, "", "", false, ""},
    {"family 4", 4, 0, 1, "pelut", Sent::Library, WendleEndpoint::Library, 0, "operator", "secret", true, ""},
    {"family 5", 5, 0, 1, "pelut", Sent::Writer, WendleEndpoint::UdpServer4, 7999, "operator", "secret", true, "+-"},
    {"family 6", 6, 0, 1, "pelut", Sent::Writer, WendleEndpoint::MulticastSender, 0, "operator", "secret", true, "+-"},
    {"family 7", 7, 0, 0, "", Sent::Nothing, WendleEndpoint::UdpServer1, 0, "", "", false, ""},
    {"family 8", 8, 0, 0, "", Sent::Writer, WendleEndpoint::UdpServer5, 6801, "root", "", true, "+-"},
    {"family 999", 999, 0, 1, "", Sent::Writer, WendleEndpoint::UdpServer1, 10000, "operator", "secret", false, ""},
};

TEST(Apply, RoutingPerFamily) {
  WendleSettings settings;
  settings.adminUser = "root";
  for (const RouteCase& c : kRoutes) {
    FakePanel panel;
    ScriptedServices services;
    TDevInfo d = Device(c.family);
    d.SubType = c.subType;
    ShowSelectedDevice(panel, &d);
    // Edited after the device is shown, since showing it fills the fields. The new record must
    // carry this name while the old one keeps "cam".
    panel["edName"].text = "renamed";
    const ApplyResult result = ApplyDevice(panel, services, &d, settings, "CLIENT-ID");
    EXPECT_EQ(services.asked, c.dialogs) << c.title;
    if (c.dialogs) {
      EXPECT_EQ(services.askedUser, "root") << c.title;
      EXPECT_EQ(services.askedPassword, c.presetPassword) << c.title;
    }
    EXPECT_EQ(result.sent, c.sent != Sent::Nothing) << c.title;
    EXPECT_EQ(result.mac, d.Mac) << c.title;
    EXPECT_EQ(services.busyLog, c.busy) << c.title;
    const TDevInfo* next = nullptr;
    if (c.sent == Sent::Writer) {
      ASSERT_EQ(g_calls.size(), 1u) << c.title;
      const WriterCall& call = g_calls[0];
      EXPECT_EQ(call.socket, &services.sockets[c.endpoint]) << c.title;
      EXPECT_EQ(call.route.port, c.port) << c.title;
      // Only the multicast route carries the client id; the other writers must be given an empty
      // one.
      EXPECT_EQ(call.route.clientId, c.endpoint == WendleEndpoint::MulticastSender ? "CLIENT-ID" : "") << c.title;
      EXPECT_EQ(call.user, c.user) << c.title;
      EXPECT_EQ(call.password, c.password) << c.title;
      EXPECT_EQ(call.old.Name, "cam") << c.title;
      // Points into g_calls, or into services.hisi below; both stay unchanged until the end of the
      // pass, so the shared checks can use either.
      next = &call.next;
    } else if (c.sent == Sent::Library) {
      ASSERT_EQ(services.hisi.size(), 1u);
      next = &services.hisi[0];
    } else {
      EXPECT_TRUE(g_calls.empty()) << c.title;
      EXPECT_TRUE(services.hisi.empty()) << c.title;
    }
    if (next) {
      EXPECT_EQ(next->Name, "renamed") << c.title;
      EXPECT_EQ(next->AuthUser, c.authFields ? c.user : "") << c.title;
      EXPECT_EQ(next->AuthPassword, c.authFields ? c.password : "") << c.title;
    }
  }
}

TEST(Apply, CancelledDialogSendsNothing) {
  FakePanel panel;
  ScriptedServices services;
  services.answerOk = false;
  const TDevInfo d = Device(kFamilyMoi);
  ShowSelectedDevice(panel, &d);
  const ApplyResult result = ApplyDevice(panel, services, &d, WendleSettings{}, "");
  EXPECT_EQ(services.asked, 1);
  EXPECT_FALSE(result.sent);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(services.messages.empty());
}

TEST(Apply, Family6WithoutGatewayIsRefusedBeforeTheDialog) {
  FakePanel panel;
  ScriptedServices services;
  const TDevInfo d = Device(kFamilyHds);
  ShowSelectedDevice(panel, &d);
  panel["edGateway"].text = "0.0.0.0";
  const ApplyResult result = ApplyDevice(panel, services, &d, WendleSettings{}, "");
  EXPECT_FALSE(result.sent);
  // The gateway is checked before the account is asked for, so the user does not fill in a dialog
  // for a change that cannot go out.
  EXPECT_EQ(services.asked, 0);
  EXPECT_EQ(services.messages, std::vector<std::string>{"IDS_NOGAGEWAY/IDS_ERROR/16"});
  EXPECT_TRUE(g_calls.empty());
}

// An emptied gateway edit is refused like 0.0.0.0: the device is never left without a gateway.
TEST(Apply, Family6WithAnEmptiedGatewayIsRefused) {
  for (const char* gateway : {"", " "}) {
    FakePanel panel;
    ScriptedServices services;
    const TDevInfo d = Device(kFamilyHds);
    ShowSelectedDevice(panel, &d);
    panel["edGateway"].text = gateway;
    EXPECT_FALSE(ApplyDevice(panel, services, &d, WendleSettings{}, "").sent) << "[" << gateway << "]";
    EXPECT_EQ(services.asked, 0);
    EXPECT_EQ(services.messages, std::vector<std::string>{"IDS_NOGAGEWAY/IDS_ERROR/16"});
    EXPECT_TRUE(g_calls.empty());
  }
}

// Values a family's message cannot carry are refused with the reason, after the account is known,
// and nothing reaches the writer.
TEST(Apply, ValuesTheMessageCannotCarryAreRefusedWithAMessage) {
  // What is refused depends on the family: a comma for 1 and 999, a line break for 5. Family 6
  // sends a command line with options such as -ipaddr, so a name containing " -reset" would read
  // as one more option.
  const struct {
    const char* what;
    std::int32_t family;
    const char* name;
    const char* password;
    const char* message;
  } cases[] = {
      {"family 1 name with a comma", kFamilyImagia, "a,b", "pw", "IDS_BADCHAR/IDS_ERROR/16"},
      {"family 1 password with a comma", kFamilyImagia, "cam", "p,w", "IDS_BADCHAR/IDS_ERROR/16"},
      {"family 999 password with a comma", kFamilyTolvacam, "cam", "p,w", "IDS_BADCHAR/IDS_ERROR/16"},
      {"family 5 name with a line break", kFamilyCtp, "a\r\nb", "pw", "IDS_BADCHAR/IDS_ERROR/16"},
      {"family 5 password with a line break", kFamilyCtp, "cam", "p\nw", "IDS_BADCHAR/IDS_ERROR/16"},
      {"family 6 name with an option", kFamilyHds, "cam -reset", "pw", "IDS_BADCHAR/IDS_ERROR/16"},
  };
  for (const auto& c : cases) {
    FakePanel panel;
    ScriptedServices services;
    TDevInfo d = Device(c.family);
    // Family 1 needs sub-type 2 to reach a writer; with sub-type 1 it would send nothing anyway
    // and the refusal would go untested.
    d.SubType = 2;
    ShowSelectedDevice(panel, &d);
    panel["edName"].text = c.name;
    services.answerPassword = c.password;
    EXPECT_FALSE(ApplyDevice(panel, services, &d, WendleSettings{}, "").sent) << c.what;
    EXPECT_EQ(services.messages, std::vector<std::string>{c.message}) << c.what;
    EXPECT_TRUE(g_calls.empty()) << c.what;
  }
}

// Family 6 through its registered writer: an address edit that is not dotted numbers is refused with
// the field's name; with nothing changed nothing is sent and the entry stays.
TEST(Apply, Family6AddressRefusalAndNoChange) {
  {
    FakePanel panel;
    ScriptedServices services;
    services.realWriters = true;
    TDevInfo d = Device(kFamilyHds);
    d.Dns1 = d.Dns2 = "10.0.0.1";
    ShowSelectedDevice(panel, &d);
    panel["edIP"].text = "10.0.0";
    EXPECT_FALSE(ApplyDevice(panel, services, &d, WendleSettings{}, "CID").sent);
    EXPECT_EQ(services.messages, std::vector<std::string>{"IDS_BADFIELD[IP]/IDS_ERROR/16"});
    EXPECT_TRUE(services.sockets[WendleEndpoint::MulticastSender].sent.empty());
  }
  {
    FakePanel panel;
    ScriptedServices services;
    services.realWriters = true;
    TDevInfo d = Device(kFamilyHds);
    d.Dns1 = d.Dns2 = "10.0.0.1";
    d.DnsAuto = false;
    ShowSelectedDevice(panel, &d);
    // The panel is applied just as it was shown. False without a message tells the caller that
    // nothing went out, not that something failed.
    EXPECT_FALSE(ApplyDevice(panel, services, &d, WendleSettings{}, "CID").sent);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(services.sockets[WendleEndpoint::MulticastSender].sent.empty());
    // A changed name on the same panel does go out, which shows that the silence before came from
    // the missing change and not from a blocked route.
    panel["edName"].text = "new";
    EXPECT_TRUE(ApplyDevice(panel, services, &d, WendleSettings{}, "CID").sent);
    ASSERT_EQ(services.sockets[WendleEndpoint::MulticastSender].sent.size(), 1u);
    EXPECT_EQ(services.sockets[WendleEndpoint::MulticastSender].sent[0].host, "239.255.255.250");
  }
}

// The panel's addresses as Apply writes them back: read as dotted decimal (leading zeros decimal) and
// sent in plain form; a field that does not convert is refused with its name and nothing is sent. DNS
// fields the user cannot use go as the device reported them, or 0.0.0.0 where it reported none.
TEST(Apply, AddressFieldsAreSentAsShownOrRefusedByName) {
  const struct {
    const char* what;
    std::int32_t family;
    bool dnsAuto;
    const char* reportedDns;  // both servers
    const char* field;
    const char* text;
    const char* refusal;  // empty: sent
    const char* ip;
    const char* dns1;
    const char* dns2;
  } cases[] = {
      {"leading zeros", kFamilyImagia, false, "8.8.8.8", "edIP", "192.168.001.010", "", "192.168.1.10", "8.8.8.8",
       "8.8.8.8"},
      {"text in the gateway", kFamilyImagia, false, "8.8.8.8", "edGateway", "abc", "IDS_BADFIELD[Gateway]/IDS_ERROR/16"},
      {"empty last octet", kFamilyImagia, false, "8.8.8.8", "edIP", "10.77.21.", "IDS_BADFIELD[IP]/IDS_ERROR/16"},
      {"empty mask octet", kFamilyTolvacam, false, "8.8.8.8", "edSubMask", "255..255.0",
       "IDS_BADFIELD[Sub Mask]/IDS_ERROR/16"},
      {"emptied address", kFamilyCtp, false, "8.8.8.8", "edIP", "", "IDS_BADFIELD[IP]/IDS_ERROR/16"},
      {"octet above 255", kFamily1010, false, "8.8.8.8", "edIP", "10.0.0.300", "IDS_BADFIELD[IP]/IDS_ERROR/16"},
      {"custom DNS with an empty octet", kFamilyImagia, false, "8.8.8.8", "edDNSServer", "8.8..8",
       "IDS_BADFIELD[Primary DNS]/IDS_ERROR/16"},
      {"emptied custom DNS", kFamilyImagia, false, "8.8.8.8", "edDnsServer2", "",
       "IDS_BADFIELD[Secondary DNS]/IDS_ERROR/16"},
      {"automatic DNS keeps the device's", kFamilyImagia, true, "8.8.8.8", "edDNSServer", "", "", "10.0.0.77",
       "8.8.8.8", "8.8.8.8"},
      {"automatic DNS without servers", kFamilyImagia, true, "", "edDnsServer2", "1.2.3.", "", "10.0.0.77", "0.0.0.0",
       "0.0.0.0"},
      {"custom DNS the device has none of", kFamilyImagia, false, "", "edName", "renamed", "", "10.0.0.77", "", ""},
  };
  for (const auto& c : cases) {
    FakePanel panel;
    ScriptedServices services;
    TDevInfo d = Device(c.family);
    d.SubType = 2;
    d.DnsAuto = c.dnsAuto;
    d.Dns1 = d.Dns2 = c.reportedDns;
    ShowSelectedDevice(panel, &d);
    panel[c.field].text = c.text;
    const bool sent = ApplyDevice(panel, services, &d, WendleSettings{}, "").sent;
    if (*c.refusal) {
      EXPECT_FALSE(sent) << c.what;
      EXPECT_EQ(services.messages, std::vector<std::string>{c.refusal}) << c.what;
      // Address checks come before the account dialog, unlike the character checks, which also
      // look at the password it returns.
      EXPECT_EQ(services.asked, 0) << c.what;
      EXPECT_TRUE(g_calls.empty()) << c.what;
      // The expected values of this row are null and must not reach the string comparisons below.
      continue;
    }
    EXPECT_TRUE(sent) << c.what;
    EXPECT_TRUE(services.messages.empty()) << c.what;
    ASSERT_EQ(g_calls.size(), 1u) << c.what;
    EXPECT_EQ(g_calls[0].next.IP, c.ip) << c.what;
    EXPECT_EQ(g_calls[0].next.Dns1, c.dns1) << c.what;
    EXPECT_EQ(g_calls[0].next.Dns2, c.dns2) << c.what;
  }
}

// The device's family-3 record as its reader makes it, with the stored reply its set needs.
TDevInfo UicamDevice() {
  // Bytes 16 to 19 will read 10, 0, 0, 77, and byte 52 says where the strings start; 54 is a value
  // the family's set accepts.
  std::vector<std::uint8_t> reply(62, 0);
  std::memcpy(reply.data(), "uiv2", 4);
  reply[16] = 10, reply[19] = 77;
  reply[52] = 54;
  TDevInfo d;
  ParseUiv2(reply.data(), reply.size(), &d);
  return d;
}

// Picks a mode as the user would. The entry is found by its attached value, not its position, and
// the change handler is called by hand so that the panel hides or disables the address fields. If
// no entry matches, the selection stays as it was.
void ChooseMode(FakePanel& panel, std::uint8_t mode) {
  const auto modes = panel.Items("cmbIPAss");
  for (std::size_t i = 0; i < modes.size(); ++i) {
    if (modes[i].object == mode) panel.SetItemIndex("cmbIPAss", static_cast<int>(i));
  }
  cmbIPAssChange(panel);
}

// Address fields the user cannot edit (hidden with PPPoE, disabled with Dynamic IP) never stop Apply,
// whatever the device reported there: they go back as the device's address in plain form, or as
// 0.0.0.0 where it reported none, and the family's own writer sends the change. Every family that
// Apply configures.
TEST(Apply, AddressFieldsTheUserCannotEditNeverBlockApply) {
  const struct {
    const char* what;
    std::int32_t family;
    std::uint8_t reportedMode, chosenMode;
    // A pointer to member: the row names which address field gets the odd reported value, and the
    // same pointer reads the sent value back at the end.
    std::string TDevInfo::*field;
    const char* reported;
    const char* sentAs;
  } cases[] = {
      {"family 1 on Dynamic IP without an IP", kFamilyImagia, kIpModeDhcp, kIpModeDhcp, &TDevInfo::IP, "", "0.0.0.0"},
      {"family 1 on PPPoE without an IP", kFamilyImagia, kIpModePppoe, kIpModePppoe, &TDevInfo::IP, "", "0.0.0.0"},
      {"family 1 on PPPoE with a blank mask", kFamilyImagia, kIpModePppoe, kIpModePppoe, &TDevInfo::Mask, " ",
       "0.0.0.0"},
      {"family 5 without a gateway, Dynamic IP chosen", kFamilyCtp, kIpModeFixed, kIpModeDhcp, &TDevInfo::Gateway, "",
       "0.0.0.0"},
      {"family 999 on Dynamic IP with a mask as text", kFamilyTolvacam, kIpModeDhcp, kIpModeDhcp, &TDevInfo::Mask,
       "255.255.255.x", "0.0.0.0"},
      {"family 999 on PPPoE with leading zeros", kFamilyTolvacam, kIpModePppoe, kIpModePppoe, &TDevInfo::IP,
       "10.77.0.011", "10.77.0.11"},
      {"family 0 on PPPoE without a gateway", kFamilySq610, kIpModePppoe, kIpModePppoe, &TDevInfo::Gateway, "",
       "0.0.0.0"},
      {"family 2 on Dynamic IP without a mask", kFamilyMoi, kIpModeDhcp, kIpModeDhcp, &TDevInfo::Mask, "", "0.0.0.0"},
      {"family 3 on Dynamic IP with an IP as text", kFamilyUicam, kIpModeDhcp, kIpModeDhcp, &TDevInfo::IP, "none",
       "0.0.0.0"},
      {"family 4 on Dynamic IP without an IP", kFamilyHisi, kIpModeDhcp, kIpModeDhcp, &TDevInfo::IP, "", "0.0.0.0"},
      {"family 6 on Dynamic IP without a gateway", kFamilyHds, kIpModeDhcp, kIpModeDhcp, &TDevInfo::Gateway, "",
       "0.0.0.0"},
      {"family 8 on Dynamic IP with a cut mask", kFamily1010, kIpModeDhcp, kIpModeDhcp, &TDevInfo::Mask,
       "255.255.255.", "0.0.0.0"},
  };
  for (const auto& c : cases) {
    FakePanel panel;
    ScriptedServices services;
    g_forwardToFamily = true;
    TDevInfo d = c.family == kFamilyUicam ? UicamDevice() : Device(c.family);
    d.SubType = 2;
    d.IpMode = c.reportedMode;
    d.Dns1 = d.Dns2 = "10.0.0.1";
    d.*c.field = c.reported;
    ShowSelectedDevice(panel, &d);
    ChooseMode(panel, c.chosenMode);
    // Checks the premise: the address field must be out of the user's reach, or the case would
    // test ordinary validation.
    EXPECT_FALSE(panel.Visible("edIP") && panel.Enabled("edIP")) << c.what;
    panel["edName"].text = "renamed";
    panel["edPort"].text = "81";  // families 2 and 3 keep their names
    EXPECT_TRUE(ApplyDevice(panel, services, &d, WendleSettings{}, "CID").sent) << c.what;
    // Google Test evaluates the streamed part only on failure, when there is at least one message,
    // so element 0 exists whenever it is read.
    EXPECT_TRUE(services.messages.empty()) << c.what << ": " << services.messages[0];
    const TDevInfo* next = nullptr;
    if (!services.hisi.empty()) next = &services.hisi[0];
    if (!g_calls.empty()) next = &g_calls[0].next;
    if (!next) {
      ADD_FAILURE() << c.what << ": nothing reached the writer";
      continue;
    }
    EXPECT_EQ(next->*c.field, c.sentAs) << c.what;
    EXPECT_EQ(next->IpMode, c.chosenMode) << c.what;
  }
}

// Family 6 through its registered writer: a device that reports no DNS server gets a new address,
// with DNS automatic or custom.
TEST(Apply, Family6WithoutDnsGetsANewAddress) {
  for (const bool dnsAuto : {true, false}) {
    FakePanel panel;
    ScriptedServices services;
    services.realWriters = true;
    TDevInfo d = Device(kFamilyHds);
    d.DnsAuto = dnsAuto;
    ShowSelectedDevice(panel, &d);
    panel["edIP"].text = "10.0.0.78";
    EXPECT_TRUE(ApplyDevice(panel, services, &d, WendleSettings{}, "CID").sent) << dnsAuto;
    EXPECT_TRUE(services.messages.empty()) << dnsAuto;
    const auto& sent = services.sockets[WendleEndpoint::MulticastSender].sent;
    ASSERT_EQ(sent.size(), 1u) << dnsAuto;
    // The text is searched for the command together with the blank line before it and the line end
    // behind it. The command must therefore open the body and have nothing after -hwaddr on its
    // line, while the headers in front are left unchecked.
    const std::string text(sent[0].bytes.begin(), sent[0].bytes.end());
    // Automatic DNS goes as no server; custom DNS without a server leaves its options out.
    EXPECT_NE(text.find(dnsAuto ? "\r\n\r\nnetconf set -ipaddr 10.0.0.78 -netmask 255.255.255.0 -gateway 10.0.0.1 "
                                  "-dhcp off -fdnsip 0.0.0.0 -sdnsip 0.0.0.0 -dnsstat 1 -hwaddr 001A2B3C4D5E\r\n"
                                : "\r\n\r\nnetconf set -ipaddr 10.0.0.78 -netmask 255.255.255.0 -gateway 10.0.0.1 "
                                  "-dhcp off -dnsstat 0 -hwaddr 001A2B3C4D5E\r\n"),
              std::string::npos)
        << text;
  }
}

// Family 3 through its registered writer: a stored reply whose strings start inside the fixed part
// cannot be set, and Apply says so; a good one sends the patched record from the third receiver.
TEST(Apply, Family3StoredReplyDecides) {
  // 50 lies inside the fixed part and is refused, 54 is accepted. The reader takes both replies,
  // so the difference shows up first when Apply tries to set.
  for (const std::uint8_t stringOffset : {50, 54}) {
    FakePanel panel;
    ScriptedServices services;
    services.realWriters = true;
    std::vector<std::uint8_t> reply(62, 0);
    std::memcpy(reply.data(), "uiv2", 4);
    reply[16] = 10, reply[19] = 77;
    reply[52] = stringOffset;
    TDevInfo d;
    ASSERT_TRUE(ParseUiv2(reply.data(), reply.size(), &d));
    ShowSelectedDevice(panel, &d);
    panel["edPort"].text = "8081";
    const bool good = stringOffset == 54;
    EXPECT_EQ(ApplyDevice(panel, services, &d, WendleSettings{}, "").sent, good) << int(stringOffset);
    EXPECT_EQ(services.messages, good ? std::vector<std::string>{}
                                      : std::vector<std::string>{"IDS_CANNOTSET/IDS_ERROR/16"});
    const auto& sent = services.sockets[WendleEndpoint::UdpServer3].sent;
    ASSERT_EQ(sent.size(), good ? 1u : 0u);
    if (good) {
      EXPECT_EQ(sent[0].port, 10139);
      EXPECT_EQ(std::string(sent[0].bytes.begin(), sent[0].bytes.begin() + 4), "uisp");
      // The port stands high byte first: 8081 is 31 * 256 + 145.
      EXPECT_EQ(sent[0].bytes[14] * 256 + sent[0].bytes[15], 8081);
    }
  }
}

TEST(Apply, EmptyPortStopsBeforeAnything) {
  FakePanel panel;
  ScriptedServices services;
  const TDevInfo d = Device(kFamilyMoi);
  ShowSelectedDevice(panel, &d);
  panel["edPort"].text = "";
  EXPECT_FALSE(ApplyDevice(panel, services, &d, WendleSettings{}, "").sent);
  EXPECT_EQ(services.asked, 0);
  EXPECT_EQ(services.messages, std::vector<std::string>{"IDS_INPUTPORT/IDS_WARNING/48"});
}

TEST(Apply, WriterThatSendsNothingOrFailsKeepsTheEntry) {
  FakePanel panel;
  ScriptedServices services;
  const TDevInfo d = Device(kFamilySq610);
  ShowSelectedDevice(panel, &d);
  // Set after the services are built, whose constructor puts it back to true. The single recorded
  // call below shows that the false result came from the writer and not from an earlier refusal.
  g_writerResult = false;
  EXPECT_FALSE(ApplyDevice(panel, services, &d, WendleSettings{}, "").sent);
  EXPECT_EQ(g_calls.size(), 1u);
}

// A null device means that no entry is selected; the call ends quietly, without a message or a
// send.
TEST(Apply, NothingSelectedDoesNothing) {
  FakePanel panel;
  ScriptedServices services;
  EXPECT_FALSE(ApplyDevice(panel, services, nullptr, WendleSettings{}, "").sent);
  EXPECT_TRUE(services.messages.empty());
}

// The account dialog runs a message loop: the timer ages the device out while it is open.
TEST(Apply, DeviceExpiringDuringTheDialogIsNotTouchedAfterwards) {
  DeviceList list;
  TDevInfo reply = Device(kFamilyMoi);
  list.AddOrUpdate(reply);
  FakePanel panel;
  ScriptedServices services;
  TDevInfo* selected = list.Find(reply.Mac);
  ShowSelectedDevice(panel, selected);
  panel["edName"].text = "renamed";
  services.duringDialog = [&] {
    // Three rounds without a reply age the entry out. From here on selected must not be read, so
    // Apply needs its own copy of the record, made before the dialog opened.
    for (int tick = 0; tick < 3; ++tick) list.Age();  // frees the entry
  };
  const ApplyResult result = ApplyDevice(panel, services, selected, WendleSettings{}, "");
  ASSERT_TRUE(result.sent);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].old.Mac, reply.Mac);
  EXPECT_EQ(g_calls[0].old.Name, "cam");
  EXPECT_EQ(g_calls[0].next.Name, "renamed");
  // The result carries the key and not a pointer, so the caller can find out that the entry is
  // gone without touching freed memory.
  EXPECT_EQ(list.Remove(result.mac), nullptr);  // looked up by key: already gone
}

// Family 0 end to end through the registered writer: the exact datagram reaches the first server.
TEST(Apply, Family0SendsItsSetThroughTheFirstServer) {
  FakePanel panel;
  ScriptedServices services;
  services.realWriters = true;
  TDevInfo d = Device(kFamilySq610);
  ShowSelectedDevice(panel, &d);
  panel["edName"].text = "renamed";
  const ApplyResult result = ApplyDevice(panel, services, &d, WendleSettings{}, "");
  EXPECT_TRUE(result.sent);
  TDevInfo next = d;
  // The expected record is the old one with just the name changed, so a field of the datagram that
  // was altered on its way through the panel would show up in the byte comparison.
  next.Name = "renamed";
  std::uint8_t expected[kSq610DatagramSize];
  ASSERT_TRUE(BuildSq610Set(next, d, expected));
  const auto& sent = services.sockets[WendleEndpoint::UdpServer1].sent;
  ASSERT_EQ(sent.size(), 1u);
  // The limited broadcast address reaches devices on the local link even when their own address
  // belongs to another subnet.
  EXPECT_EQ(sent[0].host, "255.255.255.255");
  EXPECT_EQ(sent[0].port, 4000);
  EXPECT_EQ(sent[0].bytes, std::vector<std::uint8_t>(expected, expected + kSq610DatagramSize));
}

TEST(Settings, ReadFromIniWithDefaults) {
  // Covers blanks around the equals sign and a missing key: the preset password falls back to its
  // default while the user is still read from the text.
  const std::string text = "[Account]\r\nAdminUser = root\r\n";
  const WendleSettings s = ReadSettings(wendle::IniText(text.data(), text.size()));
  EXPECT_EQ(s.adminUser, "root");
  EXPECT_EQ(s.presetPassword, "pelut");
  const WendleSettings d = ReadSettings(wendle::IniText());
  EXPECT_EQ(d.adminUser, "admin");
}

}  // namespace
