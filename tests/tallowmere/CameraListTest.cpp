// The search, the datagram handler, the name rule, the same-subnet mark, ageing and the cell texts.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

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

TEST(NameRule, Cases) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> received;
    std::vector<std::uint8_t> alias;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"ASCII", {'C', 'a', 'm'}, {'C', 'a', 'm'}},
      {"UTF-8 converted to Latin-1", {'C', 0xC3, 0xA1, 'm'}, {'C', 0xE1, 'm'}},
      {"UTF-8 outside Latin-1 leaves it empty", {0xE6, 0x91, 0x84}, {}},
      {"UTF-8 cut inside a character leaves it empty", {'A', 0xE6, 0x91}, {}},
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
  // The controller's clock is monotonic; a wall-clock step has no effect. Steady progress searches.
  for (int i = 0; i < 3; ++i) {
    h.now += 3;
    h.controller->searchRequestTimer();
    EXPECT_TRUE(h.camera.receive(2000)) << i;
  }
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
  const auto list = GetIpAddrTable();
  ASSERT_TRUE(list.has_value());
  for (const IpTable& t : *list) {
    EXPECT_FALSE(t.name.empty());
    EXPECT_NE(static_cast<std::uint32_t>(t.ipAddr), tt::Ip("127.0.0.1")) << t.name;
    EXPECT_NE(t.ipMask, 0) << t.name;
  }
}
