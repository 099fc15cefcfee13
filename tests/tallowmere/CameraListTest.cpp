// The search, the datagram handler, the name rule, the same-subnet mark, ageing and the cell texts.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "TestSupport.h"
#include "codec/Utf8Check.h"
#include "tallowmere/Camera.h"
#include "tallowmere/CustomTableView.h"

using tt::Harness;
using tt::ReplyFields;
using tt::SearchReply;

namespace {

const std::vector<std::uint8_t> kSearchPacket = {'M', 'O', '_', 'I', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0,   4,   0,   0,   0, 4, 0, 0, 0, 0, 0, 0, 1};

QString Cell(Harness& h, const char* column, int row) {
  return h.controller->tableViewObjectValueForTableColumnRow(h.controller->cameraTable(), column, row);
}

}  // namespace

// The rule with the system's encoding, which Qt takes as UTF-8 on Linux and macOS: a UTF-8 name is
// kept as it is, Chinese included.
TEST(NameRule, Cases) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> received;
    std::vector<std::uint8_t> alias;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"ASCII", {'C', 'a', 'm'}, {'C', 'a', 'm'}},
      {"UTF-8 Latin letters", {'C', 0xC3, 0xA1, 'm'}, {'C', 0xC3, 0xA1, 'm'}},
      {"UTF-8 Chinese", {0xE5, 0x89, 0x8D, 0xE9, 0x97, 0xA8}, {0xE5, 0x89, 0x8D, 0xE9, 0x97, 0xA8}},
      {"UTF-8 cut inside a character leaves it empty", {'A', 0xE6, 0x91}, {}},
      {"an overlong form leaves it empty", {'A', 0xC0, 0xAF}, {}},
      {"an encoded surrogate leaves it empty", {'A', 0xED, 0xA0, 0x80}, {}},
      {"not UTF-8 is kept byte for byte", {'A', 0xE1, 'B', 'C'}, {'A', 0xE1, 'B', 'C'}},
      {"a cut sequence counts as UTF-8, then fails to convert", {'A', 0xE1, 'B'}, {}},
  };
  for (const Case& c : cases) {
    char received[21] = {}, alias[21];
    if (!c.received.empty()) std::memcpy(received, c.received.data(), c.received.size());
    std::memset(alias, 0x7F, sizeof alias);
    ApplyNameRule(received, alias);
    const std::string got(alias, strnlen(alias, sizeof alias));
    EXPECT_EQ(got, std::string(c.alias.begin(), c.alias.end())) << c.name;
  }
}

// The conversion into an 8-bit encoding that cannot hold every character.
TEST(NameRule, ConversionIntoLatin1) {
  struct Case {
    const char* source;
    bool converted;
    const char* result;
  };
  const Case cases[] = {
      {"C\xC3\xA1m", true, "C\xE1m"},
      {"\xE6\x91\x84", false, ""},          // outside the encoding
      {"\xC3\xA1\xC3\xA1\xC3\xA1", true, "\xE1\xE1\xE1"},
      {"\xC3", false, ""},                    // cut inside a character
  };
  for (const Case& c : cases) {
    char out[21];
    std::memset(out, 0x7F, sizeof out);
    EXPECT_EQ(Utf8ToEncoding(c.source, out, sizeof out, QStringConverter::Latin1), c.converted) << c.source;
    EXPECT_STREQ(out, c.result) << c.source;
  }
  char small[3];
  EXPECT_FALSE(Utf8ToEncoding("abc", small, sizeof small, QStringConverter::Latin1));  // no room for the NUL
  EXPECT_STREQ(small, "");
  EXPECT_TRUE(Utf8ToEncoding("ab", small, sizeof small, QStringConverter::Latin1));
  EXPECT_STREQ(small, "ab");
}

TEST(NameRule, TwentyOneBytesWithoutNulStayInTheirField) {
  char received[21];
  std::memset(received, 'x', sizeof received);
  received[3] = static_cast<char>(0xE1);  // not UTF-8: copied as it is, all 21 bytes
  char alias[21] = {};
  ApplyNameRule(received, alias);
  Camera c;
  std::memcpy(c.alias, alias, sizeof alias);
  EXPECT_EQ(c.AliasBytes().size(), 21u);
  // A pure ASCII 21-byte name is bounded for the check, then does not fit with its NUL: empty.
  std::memset(received, 'y', sizeof received);
  ApplyNameRule(received, alias);
  EXPECT_EQ(alias[0], '\0');
}

TEST(SameSubnet, MasksMustBeEqualAndNetworksMatch) {
  IpTable t;
  t.ipAddr = static_cast<std::int32_t>(tt::Ip("192.168.1.10"));
  t.ipMask = static_cast<std::int32_t>(tt::Ip("255.255.255.0"));
  const std::vector<IpTable> list = {t};
  Camera c;
  c.ip = tt::Ip("192.168.1.20");
  c.mask = tt::Ip("255.255.255.0");
  EXPECT_TRUE(IsInSameSubnet(c, &list));
  c.mask = tt::Ip("255.255.0.0");
  EXPECT_FALSE(IsInSameSubnet(c, &list));
  c.mask = tt::Ip("255.255.255.0");
  c.ip = tt::Ip("192.168.2.20");
  EXPECT_FALSE(IsInSameSubnet(c, &list));
  EXPECT_FALSE(IsInSameSubnet(c, nullptr));
}

TEST(CameraText, UrlAndVersions) {
  Camera c;
  c.ip = tt::Ip("192.168.1.20");
  c.port = htons(80);
  EXPECT_EQ(getCameraURL(c), "http://192.168.1.20");
  c.port = htons(8080);
  EXPECT_EQ(getCameraURL(c), "http://192.168.1.20:8080");
  const std::uint8_t v[4] = {1, 22, 3, 250};
  std::uint32_t version;
  std::memcpy(&version, v, 4);
  EXPECT_EQ(DottedVersion(version), "1.22.3.250");
}

TEST(Search, StartSendsTheSearchPacketToTheInjectedDestination) {
  Harness h;
  ASSERT_NE(h.controller->server(), nullptr);
  const auto packet = h.camera.receive(2000);
  ASSERT_TRUE(packet);
  EXPECT_EQ(*packet, kSearchPacket);
}

TEST(Search, RepliesFromTheSocketFillTheList) {
  Harness h;
  h.camera.drain();
  ReplyFields a;
  ReplyFields b;
  b.id = "CAM0002";
  b.ip = "10.0.0.5";
  b.payloadSize = 195;
  h.camera.sendTo(h.controller->server()->localPort(), SearchReply(a));
  h.camera.sendTo(h.controller->server()->localPort(), SearchReply(b));
  ASSERT_TRUE(h.pumpUntil([&] { return h.controller->camerasSnapshot().size() == 2; }, 3000));
  const auto list = h.controller->camerasSnapshot();
  EXPECT_EQ(list[0].IdText(), "CAM0001");
  EXPECT_TRUE(list[0].same_subnet);
  EXPECT_EQ(list[1].IdText(), "CAM0002");
  EXPECT_FALSE(list[1].same_subnet);
  EXPECT_EQ(h.controller->cameraTable()->model()->rowCount(), 2);
}

TEST(Search, ReplyAcceptanceBySize) {
  struct Case {
    int payload;
    bool accepted;
  };
  for (Case c : {Case{63, false}, Case{64, true}, Case{65, true}, Case{195, true}}) {
    Harness h(false);
    ReplyFields s;
    s.payloadSize = c.payload;
    h.deliver(SearchReply(s));
    EXPECT_EQ(h.controller->camerasSnapshot().size(), c.accepted ? 1u : 0u) << c.payload;
  }
  Harness h(false);
  auto longer = SearchReply(ReplyFields());
  longer.push_back(0);  // one byte more than the header announces
  h.deliver(longer);
  auto command0 = SearchReply(ReplyFields());
  command0[4] = 0;  // our own search coming back
  h.deliver(command0);
  EXPECT_TRUE(h.controller->camerasSnapshot().empty());
}

TEST(Search, IdWithoutNulIsBoundedByItsField) {
  Harness h(false);
  ReplyFields s;
  s.id = "ABCDEFGHIJKLM";  // 13 bytes, no NUL
  s.alias = std::string(21, 'n') ;
  s.alias[0] = static_cast<char>(0xFF);  // not UTF-8: kept, 21 bytes without NUL
  h.deliver(SearchReply(s));
  const auto list = h.controller->camerasSnapshot();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].IdText(), "ABCDEFGHIJKLM");
  EXPECT_EQ(Cell(h, "1", 0).size(), 21);
  // A second reply with the same 13-byte id replaces it.
  h.deliver(SearchReply(s));
  EXPECT_EQ(h.controller->camerasSnapshot().size(), 1u);
}

TEST(Search, AgeingOverSearchCycles) {
  Harness h;
  h.camera.drain();
  ReplyFields a, b;
  b.id = "CAM0002";
  h.deliver(SearchReply(a));
  h.deliver(SearchReply(b));
  ASSERT_EQ(h.controller->camerasSnapshot().size(), 2u);

  // Cycle 1: both lose their mark; only a answers afterwards.
  h.now += 3;
  h.controller->searchRequestTimer();
  ASSERT_TRUE(h.camera.receive(2000));
  auto list = h.controller->camerasSnapshot();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FALSE(list[0].updated);
  EXPECT_FALSE(list[1].updated);
  h.deliver(SearchReply(a));

  // Not yet three seconds: no search, nothing ages.
  h.now += 2;
  h.controller->searchRequestTimer();
  EXPECT_FALSE(h.camera.receive(50));
  EXPECT_EQ(h.controller->camerasSnapshot().size(), 2u);

  // Cycle 2: b never answered since cycle 1 and goes; a stays.
  h.now += 1;
  h.controller->searchRequestTimer();
  ASSERT_TRUE(h.camera.receive(2000));
  list = h.controller->camerasSnapshot();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].IdText(), "CAM0001");
  EXPECT_EQ(h.controller->cameraTable()->model()->rowCount(), 1);
}

TEST(Search, ClockGoingBackDoesNotStopSearching) {
  Harness h;
  h.camera.drain();
  h.now += 3;
  h.controller->searchRequestTimer();
  ASSERT_TRUE(h.camera.receive(2000));
  // The clock steps back an hour: the next tick searches at once instead of waiting an hour for the
  // clock to catch up, and the cycle goes on from the new time.
  h.now -= 3600;
  h.controller->searchRequestTimer();
  EXPECT_TRUE(h.camera.receive(2000));
  h.now += 1;
  h.controller->searchRequestTimer();
  EXPECT_FALSE(h.camera.receive(50));
  h.now += 2;
  h.controller->searchRequestTimer();
  EXPECT_TRUE(h.camera.receive(2000));
}

TEST(Search, FailedSendShowsSocketErrorAndDoesNotAge) {
  Harness h(true, [](ControllerSettings& s) { s.searchAddress = "256.1.1.1"; });  // cannot be sent
  ASSERT_EQ(h.alerts.size(), 1u);
  EXPECT_EQ(h.alerts[0], "Socket Error !");
  h.deliver(SearchReply(ReplyFields()));
  h.now += 3;
  h.controller->searchRequestTimer();
  EXPECT_EQ(h.alerts.size(), 2u);
  const auto list = h.controller->camerasSnapshot();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].updated);  // no ageing in a cycle whose search failed
}

TEST(Search, TwoRepliesInOneCycleReloadOnlyOnChange) {
  Harness h(false);
  int resets = 0;
  QObject::connect(h.controller->cameraTable()->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  ReplyFields s;
  h.deliver(SearchReply(s));
  EXPECT_EQ(resets, 1);
  h.deliver(SearchReply(s));  // same fields
  EXPECT_EQ(resets, 1);
  s.portHost = 8080;
  h.deliver(SearchReply(s));
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(Cell(h, "2", 0), "http://192.168.1.20:8080");
}

// The model/view contract: the table is told before the list changes (while views and proxies
// can still read the old rows) and again after it.
TEST(Search, TableHearsOfEveryListChangeBeforeItHappens) {
  Harness h;
  h.camera.drain();
  QAbstractItemModel* model = h.controller->cameraTable()->model();
  std::vector<std::vector<Camera>> atAboutToReset, atReset;
  QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset,
                   [&] { atAboutToReset.push_back(h.controller->camerasSnapshot()); });
  QObject::connect(model, &QAbstractItemModel::modelReset,
                   [&] { atReset.push_back(h.controller->camerasSnapshot()); });
  auto step = [&](const std::function<void()>& change) {
    atAboutToReset.clear();
    atReset.clear();
    const std::vector<Camera> before = h.controller->camerasSnapshot();
    change();
    const std::vector<Camera> after = h.controller->camerasSnapshot();
    ASSERT_EQ(atAboutToReset.size(), 1u);
    ASSERT_EQ(atReset.size(), 1u);
    EXPECT_TRUE(atAboutToReset[0] == before);
    EXPECT_TRUE(atReset[0] == after);
    EXPECT_FALSE(before == after);
  };
  ReplyFields a;
  step([&] { h.deliver(SearchReply(a)); });  // a new camera
  a.portHost = 8080;
  step([&] { h.deliver(SearchReply(a)); });  // a changed camera
  h.now += 3;
  h.controller->searchRequestTimer();        // the mark is cleared: no row changes
  h.now += 3;
  step([&] { h.controller->searchRequestTimer(); });  // the silent camera goes
  EXPECT_EQ(model->rowCount(), 0);
}

TEST(SetResult, NonZeroShowsTheAuthMessage) {
  Harness h(false);
  h.deliver(tt::SetResult(0));
  EXPECT_TRUE(h.alerts.empty());
  h.deliver(tt::SetResult(1, 1));  // too short: ignored
  EXPECT_TRUE(h.alerts.empty());
  h.deliver(tt::SetResult(1));
  ASSERT_EQ(h.alerts.size(), 1u);
  EXPECT_EQ(h.alerts[0], "Incorrect user or password !");
}

TEST(Table, CellTexts) {
  Harness h(false);
  ReplyFields web;  // in the subnet, web UI, port 80, no name
  ReplyFields noWeb;
  noWeb.id = "CAM0002";
  noWeb.alias = "Door";
  noWeb.appver[0] = noWeb.appver[1] = noWeb.appver[2] = noWeb.appver[3] = 0;
  ReplyFields away;
  away.id = "CAM0003";
  away.alias = "C\xC3\xA1mara";
  away.mask = "255.255.0.0";
  for (const auto& s : {web, noWeb, away}) h.deliver(SearchReply(s));

  EXPECT_EQ(Cell(h, "1", 0), "Anonymous");
  EXPECT_EQ(Cell(h, "2", 0), "http://192.168.1.20");
  EXPECT_EQ(Cell(h, "1", 1), "Door");
  EXPECT_EQ(Cell(h, "2", 1), "Web UI doest not exist, dbclick to upgrade !");
  EXPECT_EQ(Cell(h, "1", 2), QString::fromUtf8("C\xC3\xA1mara"));
  EXPECT_EQ(Cell(h, "2", 2), "Subnet doesn't match, dbclick to change !");
  EXPECT_EQ(Cell(h, "1", 3), "");  // a row beyond the list
  EXPECT_EQ(Cell(h, "2", -1), "");
  EXPECT_EQ(h.controller->cameraTable()->model()->data(h.controller->cameraTable()->model()->index(0, 1)).toString(),
            "http://192.168.1.20");
}

TEST(Table, ChineseNameShowsAsChinese) {
  Harness h(false);
  ReplyFields s;
  s.alias = "\xE5\x89\x8D\xE9\x97\xA8\xE6\x91\x84\xE5\x83\x8F\xE6\x9C\xBA";  // UTF-8
  h.deliver(SearchReply(s));
  EXPECT_EQ(Cell(h, "1", 0), QString::fromUtf8("\xE5\x89\x8D\xE9\x97\xA8\xE6\x91\x84\xE5\x83\x8F\xE6\x9C\xBA"));
}

TEST(Table, NoInterfaceListPutsEveryCameraOutside) {
  Harness h(false);
  h.interfaces.reset();
  h.controller->refreshList();
  h.deliver(SearchReply(ReplyFields()));
  EXPECT_FALSE(h.controller->camerasSnapshot()[0].same_subnet);
}

TEST(Startup, SocketFailureShowsSocketErrorAndRunsNoTimer) {
  tt::LoopbackCamera holder;
  Harness h(false);
  // Bind the program to the port the camera socket already holds without SO_REUSEADDR on its side.
  ControllerSettings settings;
  settings.bindAddressNet = htonl(INADDR_LOOPBACK);
  settings.bindPort = holder.port();
  ControllerServices services = ControllerServices::Defaults();
  std::vector<QString> alerts;
  services.showAlert = [&](const QString& t) { alerts.push_back(t); };
  services.listInterfaces = [] { return std::optional<std::vector<IpTable>>(); };
  AppController controller(settings, services);
  controller.applicationDidFinishLaunching();
  EXPECT_EQ(controller.server(), nullptr);
  EXPECT_FALSE(controller.timerRunning());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Socket Error !");
  // "Refresh Camera List" cannot search without the socket either, and says so.
  controller.cameraTable()->update();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[1], "Socket Error !");
}

TEST(Startup, EmptyDatagramShowsSocketError) {
  Harness h;
  h.camera.sendTo(h.controller->server()->localPort(), {});
  ASSERT_TRUE(h.pumpUntil([&] { return !h.alerts.empty(); }, 3000));
  EXPECT_EQ(h.alerts[0], "Socket Error !");
}

TEST(Startup, SocketAllowsBroadcastAndReuse) {
  Harness h;
  int broadcast = 0, reuse = 0;
  socklen_t length = sizeof broadcast;
  ASSERT_EQ(getsockopt(h.controller->server()->getSocket(), SOL_SOCKET, SO_BROADCAST, &broadcast, &length), 0);
  length = sizeof reuse;
  ASSERT_EQ(getsockopt(h.controller->server()->getSocket(), SOL_SOCKET, SO_REUSEADDR, &reuse, &length), 0);
  EXPECT_NE(broadcast, 0);
  EXPECT_NE(reuse, 0);
}

TEST(Interfaces, OnlyUpNonLoopbackIPv4WithMasks) {
  using Address = InterfaceFacts::Address;
  InterfaceFacts lan{"eth0", true, false, {{tt::Ip("192.168.1.10"), tt::Ip("255.255.255.0")},
                                            {tt::Ip("10.0.0.2"), tt::Ip("255.0.0.0")}}};
  InterfaceFacts down{"eth1", false, false, {{tt::Ip("172.16.0.1"), tt::Ip("255.255.0.0")}}};
  InterfaceFacts loop{"lo", true, true, {{tt::Ip("127.0.0.1"), tt::Ip("255.0.0.0")}}};
  InterfaceFacts ipv6Only{"wlan0", true, false, {}};
  InterfaceFacts second{"br0", true, false, {Address{tt::Ip("10.77.0.1"), tt::Ip("255.255.255.0")}}};
  const auto list = UsableInterfaces({lan, down, loop, ipv6Only, second});
  ASSERT_EQ(list.size(), 3u);
  const struct {
    const char* name;
    const char* ip;
    const char* mask;
  } expected[] = {{"eth0", "192.168.1.10", "255.255.255.0"}, {"eth0", "10.0.0.2", "255.0.0.0"},
                  {"br0", "10.77.0.1", "255.255.255.0"}};
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].name, expected[i].name) << i;
    EXPECT_EQ(static_cast<std::uint32_t>(list[i].ipAddr), tt::Ip(expected[i].ip)) << i;
    EXPECT_EQ(static_cast<std::uint32_t>(list[i].ipMask), tt::Ip(expected[i].mask)) << i;
  }
}

// The system's own list: the loopback interface exists in every network namespace (the tests run in
// one that has nothing else), is read with its address and mask in network order, and is left out.
TEST(Interfaces, SystemLoopbackIsReadAndLeftOut) {
  const std::vector<InterfaceFacts> all = SystemInterfaces();
  const auto loop = std::find_if(all.begin(), all.end(), [](const InterfaceFacts& i) { return i.loopback; });
  ASSERT_NE(loop, all.end());
  EXPECT_TRUE(loop->up);
  ASSERT_FALSE(loop->ipv4.empty());
  EXPECT_EQ(loop->ipv4[0].addressNet, tt::Ip("127.0.0.1"));
  EXPECT_EQ(loop->ipv4[0].maskNet, tt::Ip("255.0.0.0"));
  const auto list = GetIpAddrTable();
  ASSERT_TRUE(list.has_value());
  for (const IpTable& t : *list) EXPECT_NE(t.name, loop->name);
  EXPECT_EQ(list->size(), UsableInterfaces(all).size());
}
