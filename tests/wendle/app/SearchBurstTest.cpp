/*
 * Checks the burst of datagrams sent by SendSearchQueries, the reading of received ones by
 * ParseDatagram, and the subnet check of SubnetGuard. Endpoints gives each WendleEndpoint a
 * recording socket of its own, so a test sees which endpoint sent what, to where and in which
 * order, and it logs sleeps instead of waiting. A ThrowingSocket can take an endpoint's place to
 * show that a raising step does not end the burst. The reader and subnet tests work on plain bytes
 * and texts, without a network.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "tests/wendle/families/RecordingSocket.h"
#include "wendle/app/SearchBurst.h"
#include "wendle/families/MoiFamily.h"
#include "wendle/families/Sq610Family.h"

using namespace wendle::app;

namespace {

// A socket whose sends raise, like a send on a socket that was never opened.
class ThrowingSocket : public IDatagramSocket {
 public:
  bool SendTo(const std::string&, std::uint16_t, const std::uint8_t*, std::size_t) override {
    throw std::runtime_error("socket error");
  }
};

class Endpoints : public ISearchEndpoints {
 public:
  // The recording socket is created on first use. A std::map does not move its elements, so a
  // pointer returned earlier stays valid when further endpoints are added. The set throwing has to
  // be filled before the burst starts.
  IDatagramSocket* Socket(WendleEndpoint e) override {
    if (throwing.count(e)) return &thrower;
    return &sockets[e];
  }
  void Sleep(unsigned ms) override { log.push_back("sleep " + std::to_string(ms)); }
  void LibrarySearch() override { ++librarySearches; }
  std::map<WendleEndpoint, RecordingSocket> sockets;
  std::set<WendleEndpoint> throwing;
  ThrowingSocket thrower;
  std::vector<std::string> log;
  int librarySearches = 0;
};

// Gives the datagrams in the order they were sent; the texts are built from byte ranges, so zero
// bytes inside a datagram are kept.
std::vector<std::string> Texts(const RecordingSocket& s) {
  std::vector<std::string> texts;
  for (const auto& d : s.sent) texts.emplace_back(d.bytes.begin(), d.bytes.end());
  return texts;
}

// Takes the expected bytes from the sender itself, so the burst tests check the place of this
// query in the burst and not its content.
std::string Sq610Query() {
  RecordingSocket s;
  SendSq610Query(4000, s);
  return std::string(s.sent.at(0).bytes.begin(), s.sent.at(0).bytes.end());
}

TEST(SearchBurst, TextQueriesOnlyEveryThirdTick) {
  // Ticks 0 and 3 divide by 3 and expect five datagrams; ticks 1 and 2 expect only the last three.
  for (int tick : {0, 1, 2, 3}) {
    Endpoints e;
    SendSearchQueries(tick, false, e, "ID");
    std::vector<std::string> expected;
    if (tick % 3 == 0) expected = {"IMAGIAQUERY,0", "TOLVAQUERY,0"};
    expected.insert(expected.end(), {"IPQUERY", "TOLVACAMQUERY,0", Sq610Query()});
    EXPECT_EQ(Texts(e.sockets[WendleEndpoint::UdpServer1]), expected) << tick;
    for (const auto& d : e.sockets[WendleEndpoint::UdpServer1].sent) {
      EXPECT_EQ(d.host, "255.255.255.255");
      EXPECT_EQ(d.port, d.bytes[0] == 'S' ? 4000 : 10000);
    }
    // The pause comes once per burst, whether or not the two extra queries were sent.
    EXPECT_EQ(e.log, std::vector<std::string>{"sleep 1"});
    EXPECT_EQ(e.librarySearches, 0);
  }
}

TEST(SearchBurst, FamilySearchesAndMulticastFromTheirEndpoints) {
  Endpoints e;
  // With true as the second argument one library search is expected, and the last argument has to
  // turn up as the Client-ID of the multicast message.
  SendSearchQueries(0, true, e, "0123-ABCD");
  const auto& moi = e.sockets[WendleEndpoint::UdpServer2].sent;
  ASSERT_EQ(moi.size(), 1u);
  std::uint8_t search[kMoiBufferSize];
  const std::size_t n = BuildMoiSearchPacket(search);
  // Only the first n bytes of the buffer are the packet, so the rest is left out of the
  // comparison.
  EXPECT_EQ(moi[0].bytes, std::vector<std::uint8_t>(search, search + n));
  EXPECT_EQ(moi[0].port, 10000);
  const auto& mc = e.sockets[WendleEndpoint::MulticastSender].sent;
  ASSERT_EQ(mc.size(), 1u);
  EXPECT_EQ(mc[0].host, "239.255.255.250");
  EXPECT_EQ(mc[0].port, 8002);
  EXPECT_EQ(std::string(mc[0].bytes.begin(), mc[0].bytes.end()),
            "SEARCH * HDS/1.0\r\nCSeq:1\r\nClient-ID:0123-ABCD\r\nAccept-Type:text/HDP\r\nContent-Length:0\r\n\r\n");
  EXPECT_EQ(e.librarySearches, 1);
}

// Families 3, 5 and 8 search from the third, fourth and fifth receiver on every burst.
TEST(SearchBurst, EveryBurstSearchesFromTheirOwnReceivers) {
  for (int tick : {0, 1, 2}) {
    Endpoints e;
    SendSearchQueries(tick, false, e, "ID");
    // The last text is given its length of 8 because it ends in zero bytes; built from the bare
    // literal it would stop after 4.
    const struct { WendleEndpoint endpoint; std::uint16_t port; std::string bytes; } cases[] = {
        {WendleEndpoint::UdpServer3, 10139, "uicam query"},
        {WendleEndpoint::UdpServer4, 7999, "SEARCH * CTP/1.0\r\nFrom:0.0.0.0\r\n\r\n"},
        {WendleEndpoint::UdpServer5, 6801, std::string("\x10\x10\x01\x0F\0\0\0\0", 8)},
    };
    for (const auto& c : cases) {
      const auto& sent = e.sockets[c.endpoint].sent;
      ASSERT_EQ(sent.size(), 1u) << c.bytes << " tick " << tick;
      EXPECT_EQ(std::string(sent[0].bytes.begin(), sent[0].bytes.end()), c.bytes) << tick;
      EXPECT_EQ(sent[0].host, "255.255.255.255");
      EXPECT_EQ(sent[0].port, c.port);
    }
  }
}

TEST(SearchBurst, FailedStepsDoNotStopTheBurst) {
  Endpoints e;
  e.sockets[WendleEndpoint::UdpServer1].fail = true;
  SendSearchQueries(0, false, e, "ID");
  // A failed IMAGIA query skips TOLVA; a failed IPQUERY skips TOLVACAM; the family search still goes.
  EXPECT_EQ(Texts(e.sockets[WendleEndpoint::UdpServer1]),
            (std::vector<std::string>{"IMAGIAQUERY,0", "IPQUERY", Sq610Query()}));
  // The sleep that a normal burst logs is skipped when the sends of UdpServer1 fail.
  EXPECT_TRUE(e.log.empty());
  EXPECT_EQ(e.sockets[WendleEndpoint::UdpServer2].sent.size(), 1u);

  Endpoints t;
  // This time two receivers raise instead of reporting a failure, and the multicast and the
  // library search still have to be reached.
  t.throwing = {WendleEndpoint::UdpServer1, WendleEndpoint::UdpServer2};
  SendSearchQueries(0, true, t, "ID");
  EXPECT_EQ(t.sockets[WendleEndpoint::MulticastSender].sent.size(), 1u);
  EXPECT_EQ(t.librarySearches, 1);
}

TEST(ReadHandler, IpReplyIsAnsweredOnlyForTheExactText) {
  auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  const auto exact = bytes("IPREPLY");
  // The answer is the received text with the address appended; an empty answer means that nothing
  // is to be sent.
  EXPECT_EQ(IpReplyAnswer(exact.data(), exact.size(), "192.168.1.9"), "IPREPLY192.168.1.9");
  const auto longer = bytes("IPREPLYx");
  EXPECT_EQ(IpReplyAnswer(longer.data(), longer.size(), "192.168.1.9"), "");
  // A length of 6 cuts the same buffer to IPREPL, so a text that is too short is refused like one
  // that is too long.
  EXPECT_EQ(IpReplyAnswer(exact.data(), 6, "192.168.1.9"), "");
  TDevInfo record;
  EXPECT_FALSE(ParseDatagram(longer.data(), longer.size(), kUdpReceiverBuffer, &record, nullptr));
}

TEST(ReadHandler, ShortDatagramsReachTheReadersPaddedWithTheirTrueLength) {
  // Heap copies of exactly the received size: a read behind them would be caught by the sanitizer.
  // A reader that makes a record from so little makes one without a Mac, which the list does not take.
  const struct { std::string text; bool record; } cases[] = {
      {"SQ610\x10", true},  // a lone tag at the end ends the items
      {"MO_I", false},
      {"MO_I\x01\x00", false},
      {"\x10\x10\x01", false},
      {"HDS/1.0 200 OK", true},  // a reply without keys is a record of family 6
  };
  for (const auto& c : cases) {
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[c.text.size()]);
    std::memcpy(exact.get(), c.text.data(), c.text.size());
    TDevInfo record;
    // The reader gets the true length beside the receiver's buffer size, and may not read the
    // exact-size copy beyond it.
    EXPECT_EQ(ParseDatagram(exact.get(), c.text.size(), kUdpReceiverBuffer, &record, nullptr), c.record) << c.text;
    EXPECT_EQ(record.Mac, "") << c.text;
  }
  // A bare tag makes a record without a Mac, which the list does not take.
  std::unique_ptr<std::uint8_t[]> tag(new std::uint8_t[5]);
  std::memcpy(tag.get(), "SQ610", 5);
  TDevInfo record;
  // The result is not checked here; what counts is that no Mac is made up from five bytes.
  ParseDatagram(tag.get(), 5, kUdpReceiverBuffer, &record, nullptr);
  EXPECT_EQ(record.Mac, "");
}

TEST(ReadHandler, OversizedDatagramIsDropped) {
  RecordingSocket s;
  SendSq610Query(4000, s);  // any bytes starting with SQ610
  // One byte more than the receiver's buffer. SQ610 is put in front so that an unknown beginning
  // cannot be the reason for the refusal.
  std::vector<std::uint8_t> big(kUdpReceiverBuffer + 1, 0);
  std::memcpy(big.data(), "SQ610", 5);
  TDevInfo record;
  EXPECT_FALSE(ParseDatagram(big.data(), big.size(), kUdpReceiverBuffer, &record, nullptr));
}

}  // namespace

#include "wendle/app/SubnetGuard.h"

namespace {

TEST(SubnetGuard, OnlyThePrivateNetworksAddressesPass) {
  std::vector<Subnet> nets;
  ASSERT_TRUE(ParseSubnets("10.77.0.0/24,10.78.0.0/24", &nets));
  ASSERT_EQ(nets.size(), 2u);
  EXPECT_TRUE(AddressesInsideSubnets({"10.77.0.1", "127.0.0.1"}, nets));
  EXPECT_TRUE(AddressesInsideSubnets({"10.77.0.1", "10.78.0.200"}, nets));
  EXPECT_FALSE(AddressesInsideSubnets({"10.77.0.1", "192.168.1.5"}, nets));
  EXPECT_FALSE(AddressesInsideSubnets({"10.77.1.1"}, nets));
  EXPECT_FALSE(AddressesInsideSubnets({"127.0.0.1"}, nets));  // no adapter of the namespace at all
  EXPECT_FALSE(AddressesInsideSubnets({}, nets));
  EXPECT_FALSE(AddressesInsideSubnets({"junk"}, nets));
  // The refused lengths lie on both sides of the allowed range: 4 is too wide, and 33 exceeds the
  // 32 bits of an IPv4 address. A comma at the end spoils a list whose only subnet is valid by
  // itself.
  for (const char* bad : {"", "10.77.0.0", "10.77.0.0/", "10.77.0.0/4", "10.77.0.0/33", "10.77.0/24", "a/24",
                          "10.77.0.0/24,"}) {
    EXPECT_FALSE(ParseSubnets(bad, &nets)) << bad;
  }
}

}  // namespace
