/*
 * Tests the port search and the address helpers of TTools_Net with real UDP sockets. The HoldPort
 * functions find and occupy ports so that each test knows which are taken, and a bind target
 * records the ports it is asked to activate. Comparing that record with the reported port shows
 * both the result and the path of the search.
 */
#include <winsock2.h>

#include <gtest/gtest.h>

#include "wendle/win/Tools_Net.h"

namespace {

using wendle::TTools_Net;

// A UDP receiver: one socket bound on all addresses.
class UdpReceiver : public wendle::TUdpBindTarget {
 public:
  ~UdpReceiver() override { Close(); }
  bool ActivateOnPort(uint16_t port) override {
    // A repeated activation first drops the earlier socket, so one receiver holds at most one
    // port.
    Close();
    // Recorded before the bind, so an attempt that fails is listed as well.
    activations.push_back(port);
    s_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(port);
    if (bind(s_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
      Close();
      return false;
    }
    return true;
  }
  void Close() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
    s_ = INVALID_SOCKET;
  }
  std::vector<uint16_t> activations;

 private:
  SOCKET s_ = INVALID_SOCKET;
};

// Holds a UDP port on all addresses; port 0 takes a free one.
SOCKET HoldPort(uint16_t port, uint16_t* got = nullptr) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(port);
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  int len = sizeof(addr);
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  // With port 0 the system chose the number, and getsockname is what reveals it.
  if (got) *got = ntohs(addr.sin_port);
  return s;
}

// A port p with p and p + 1 free at the moment (p itself held by the returned socket).
SOCKET HoldPortWithFreeNext(uint16_t& p) {
  for (int tries = 0; tries < 50; ++tries) {
    SOCKET s = HoldPort(0, &p);
    // 65535 has no following port, so such a draw is given back and another is made.
    if (p < 65535) {
      SOCKET next = HoldPort(static_cast<uint16_t>(p + 1));
      if (next != INVALID_SOCKET) {
        // The neighbour was bound just to prove it free; p alone stays held for the caller.
        closesocket(next);
        return s;
      }
    }
    closesocket(s);
  }
  return INVALID_SOCKET;
}

TEST(BindFreePort, FirstFreePortIsTheStart) {
  uint16_t p = 0;
  SOCKET held = HoldPortWithFreeNext(p);
  ASSERT_NE(held, INVALID_SOCKET);
  closesocket(held);  // p is free again
  UdpReceiver server;
  uint16_t bound = 0;
  EXPECT_TRUE(TTools_Net::BindFreePort(server, p, &bound));
  EXPECT_EQ(bound, p);
}

TEST(BindFreePort, TakenPortMovesToTheNext) {
  uint16_t p = 0;
  SOCKET held = HoldPortWithFreeNext(p);
  ASSERT_NE(held, INVALID_SOCKET);
  UdpReceiver server;
  uint16_t bound = 0;
  EXPECT_TRUE(TTools_Net::BindFreePort(server, p, &bound));
  EXPECT_EQ(bound, p + 1);
  // The list holds p + 1 alone: the taken port was ruled out without asking the receiver to
  // activate on it.
  EXPECT_EQ(server.activations, std::vector<uint16_t>{static_cast<uint16_t>(p + 1)});
  closesocket(held);
}

// A receiver that cannot activate on the probed port tries the following ones.
TEST(BindFreePort, FailedActivationTriesLaterPorts) {
  class Flaky : public wendle::TUdpBindTarget {
   public:
    std::vector<uint16_t> tried;
    bool ActivateOnPort(uint16_t port) override {
      tried.push_back(port);
      // Refuses twice and accepts the third call, so a start at p has to end at p + 2.
      return tried.size() == 3;
    }
  } server;
  uint16_t p = 0;
  SOCKET held = HoldPortWithFreeNext(p);
  ASSERT_NE(held, INVALID_SOCKET);
  closesocket(held);
  uint16_t bound = 0;
  EXPECT_TRUE(TTools_Net::BindFreePort(server, p, &bound));
  EXPECT_EQ(server.tried, (std::vector<uint16_t>{p, static_cast<uint16_t>(p + 1), static_cast<uint16_t>(p + 2)}));
  EXPECT_EQ(bound, p + 2);
}

TEST(BindFreePort, StartOutOfRangeFails) {
  UdpReceiver server;
  EXPECT_FALSE(TTools_Net::BindFreePort(server, 0));
  // Cut to 16 bits, 70000 would become 4464, a valid port, so the range has to be judged on the
  // wider value. The empty list below shows that the receiver was not asked at all.
  EXPECT_FALSE(TTools_Net::BindFreePort(server, 70000));
  EXPECT_TRUE(server.activations.empty());
}

TEST(ToolsNet, AddressConversions) {
  const uint8_t bytes[4] = {10, 0, 0, 77};
  EXPECT_EQ(TTools_Net::BytesToIpString(bytes), "10.0.0.77");
  // Octets after the fourth are ignored, while an octet above 255 or a missing one throws.
  EXPECT_EQ(TTools_Net::IpStringToBytes("1.2.3.4.5"), (wendle::IpBytes{1, 2, 3, 4}));
  EXPECT_THROW(TTools_Net::IpStringToBytes("300.1.1.1"), std::invalid_argument);
  EXPECT_THROW(TTools_Net::IpStringToBytes("1.2.3"), std::invalid_argument);
  // Octets compare as numbers: 10 is above 9, although as text "10" sorts before "9".
  EXPECT_EQ(TTools_Net::CompareIp("192.168.1.10", "192.168.1.9"), 1);
}

}  // namespace
