// The dynamic-DNS check's requests and answer tree, with a scripted server.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "wendle/app/DdnsCheck.h"
#include "wendle/app/WebAddress.h"

using namespace wendle::app;

namespace {

// Plays both the server and the message boxes. HttpGet answers from a map the test fills, and
// requests and messages are logged, so a whole run of CheckDdnsAccount can be compared afterwards.
class ScriptedServer : public IDdnsServices {
 public:
  std::map<std::string, std::string> answers;  // URL -> answer; a URL not listed cannot be reached
  // In call order and with failed requests included, because HttpGet logs the URL before looking
  // it up.
  std::vector<std::string> asked;
  std::vector<std::string> shown;  // "id" or "text:..." followed by "|caption|style"
  // Depth of SetBusy calls: back at 0 once each SetBusy(true) has been matched by a
  // SetBusy(false).
  int busy = 0;
  // Drops to false at the first request made while busy is not above 0 and stays there. With no
  // request at all it stays true.
  bool busyDuringRequest = true;

  bool HttpGet(const std::string& url, std::string& answer, unsigned timeoutMs) override {
    asked.push_back(url);
    busyDuringRequest = busyDuringRequest && busy > 0;
    EXPECT_EQ(timeoutMs, kDdnsRequestTimeoutMs);
    const auto it = answers.find(url);
    if (it == answers.end()) return false;
    answer = it->second;
    return true;
  }
  // Only the unknown-error text gets real words, because the check joins it with the server's own
  // word. Other ids come back as they are.
  std::string ResString(const std::string& id) override { return id == "IDS_UNKNOWERR" ? "Error: unknown error" : id; }
  void ShowText(const std::string& text, const std::string& captionId, unsigned style) override {
    shown.push_back("text:" + text + "|" + captionId + "|" + std::to_string(style));
  }
  int ShowResMessage(const std::string& textId, const std::string& captionId, unsigned style) override {
    shown.push_back(textId + "|" + captionId + "|" + std::to_string(style));
    return 1;
  }
  void SetBusy(bool on) override { busy += on ? 1 : -1; }
};

TDevInfo Device(const std::string& user, const std::string& password, const std::string& host) {
  TDevInfo d;
  d.DdnsUser = user;
  d.DdnsPassword = password;
  d.DdnsHost = host;
  d.HttpPort = 8080;
  d.PortInUrl = 1;
  return d;
}

// What the host "a.b.c:81" leads to: its first label "a" gives way to "user", and its port 81 to
// 808.
const std::string kState = "http://user.b.c:808/func/getremote.asp?id=u";
const std::string kLogin = "http://user.b.c:808/api/checkauth.asp?id=u&pwd=pw";

// Only the state answer 0IDS_SERVER_OFFLINE leads to a second request, the login. A leading 0 is
// cut off before an unknown word is shown, so 0XYZ ends in "errorXYZ", while 2 is shown whole as
// "error2".
TEST(DdnsCheck, AnswerTree) {
  const struct {
    const char* title;
    std::vector<std::pair<std::string, std::string>> answers;
    std::vector<std::string> asked;
    std::string shown;
  } cases[] = {
      {"online", {{kState, "1"}}, {kState}, "IDS_CHECKNORM"},
      {"online, more text", {{kState, "1 whatever"}}, {kState}, "IDS_CHECKNORM"},
      {"no account", {{kState, "0IDS_SERVER_NOID"}}, {kState}, "IDS_NOID"},
      {"unknown word", {{kState, "0XYZ"}}, {kState}, "text:Error: unknown errorXYZ"},
      {"unknown first character", {{kState, "2"}}, {kState}, "text:Error: unknown error2"},
      {"empty answer", {{kState, ""}}, {kState}, "text:Error: unknown error"},
      {"no server", {}, {kState}, "IDS_CANNOTCONNECTSERVER"},
      {"offline, logged", {{kState, "0IDS_SERVER_OFFLINE"}, {kLogin, "1"}}, {kState, kLogin}, "IDS_NOREG"},
      {"offline, no account", {{kState, "0IDS_SERVER_OFFLINE"}, {kLogin, "0ERRIDS_SERVER_NOID"}}, {kState, kLogin},
       "IDS_NOID"},
      {"offline, wrong password", {{kState, "0IDS_SERVER_OFFLINE"}, {kLogin, "0ERRIDS_SERVER_NOAUTH"}},
       {kState, kLogin}, "IDS_ERRPWD"},
      {"offline, unknown", {{kState, "0IDS_SERVER_OFFLINE"}, {kLogin, "0huh"}}, {kState, kLogin},
       "text:Error: unknown errorhuh"},
      {"offline, case differs", {{kState, "0IDS_SERVER_OFFLINE"}, {kLogin, "0errids_server_noauth"}}, {kState, kLogin},
       "text:Error: unknown errorerrids_server_noauth"},
      {"offline, login unreachable", {{kState, "0IDS_SERVER_OFFLINE"}}, {kState, kLogin}, "IDS_CANNOTCONNECTSERVER"},
  };
  for (const auto& c : cases) {
    ScriptedServer server;
    // A URL left out of the row makes HttpGet return false, which is how the "no server" and
    // "login unreachable" rows work.
    for (const auto& a : c.answers) server.answers[a.first] = a.second;
    const TDevInfo d = Device("u", "pw", "a.b.c:81");
    CheckDdnsAccount(&d, server);
    EXPECT_EQ(server.asked, c.asked) << c.title;
    // Comparing the whole list also proves that exactly one message appears per check.
    EXPECT_EQ(server.shown, std::vector<std::string>{c.shown + "|IDS_INFORMATION|64"}) << c.title;
    EXPECT_TRUE(server.busyDuringRequest) << c.title;
    EXPECT_EQ(server.busy, 0) << c.title;
  }
}

TEST(DdnsCheck, ServerNameComesFromTheRecordAndValuesAreEncoded) {
  // The outer address carries the port; the server's name does not.
  TDevInfo d = Device("a&b c", "p=1&x", "cam.ddns.example.org:81");
  // The outer address keeps the user name raw and takes 8080 from HttpPort, not 81 from DdnsHost.
  EXPECT_EQ(OuterUrl(d), "http://a&b c.ddns.example.org:8080");
  const DdnsRequestUrls urls = DdnsRequests(d);
  // Encoding keeps the & of the user name from starting a new query parameter: "a&b c" becomes
  // a%26b%20c.
  EXPECT_EQ(urls.state, "http://user.ddns.example.org:808/func/getremote.asp?id=a%26b%20c");
  EXPECT_EQ(urls.login, "http://user.ddns.example.org:808/api/checkauth.asp?id=a%26b%20c&pwd=p%3D1%26x");
  // A DdnsHost without a dot: the domain suffix.
  d.DdnsHost = "cam";
  EXPECT_EQ(DdnsRequests(d).state, std::string("http://user") + kDdnsDomainSuffix + ":808/func/getremote.asp?id=a%26b%20c");
}

// A null device or an empty DdnsHost ends silently, with neither request nor message. An unusable
// server name also sends nothing, but the user is told that the server cannot be reached.
TEST(DdnsCheck, NothingIsAskedWithoutAnOuterAddressOrWithAForeignServerName) {
  ScriptedServer server;
  CheckDdnsAccount(nullptr, server);
  const TDevInfo none = Device("u", "pw", "");
  CheckDdnsAccount(&none, server);
  EXPECT_TRUE(server.asked.empty());
  EXPECT_TRUE(server.shown.empty());
  // A server name from the device that would lead the request elsewhere is not asked.
  for (const char* host : {"x.evil.example@10.0.0.1", "x.b.c/path?", "x.b c"}) {
    ScriptedServer other;
    const TDevInfo d = Device("u", "pw", host);
    CheckDdnsAccount(&d, other);
    EXPECT_TRUE(other.asked.empty()) << host;
    // In a URL, @ ends the user info and / ends the host, so these names would change which host
    // is addressed.
    EXPECT_EQ(other.shown, std::vector<std::string>{"IDS_CANNOTCONNECTSERVER|IDS_INFORMATION|64"}) << host;
  }
}

}  // namespace
