// The sessions' TCP links on loopback: connect refused, receives that take only what arrived,
// a peer's close and reset, and sends that stay bounded (time-out, stop request) against a peer
// that stopped reading, without a signal when the peer is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "corvane/session/TcpLink.h"
#include "support/LoopbackSockets.h"

namespace corvane::test {
namespace {

using namespace std::chrono;

// Owns the peer's socket and closes it on destruction, so a test that closes the peer itself must
// set it to kInvalid afterwards.
struct Connected {
  TcpLink link;
  CodecSocket peer = loopback::kInvalid;
  ~Connected() {
    if (peer != loopback::kInvalid) loopback::Close(peer);
  }
};

// Needs no second thread: the system completes the handshake from the listener's backlog, so the
// connect can return before Accept is called. Both results are checked only at the end, so the
// listener is closed whichever of the two failed.
bool Connect(Connected& c) {
  std::uint16_t port = 0;
  CodecSocket listener = loopback::TcpListener(&port);
  if (listener == loopback::kInvalid || !c.link.Create()) return false;
  const LinkStatus s = c.link.Connect(loopback::LoopbackAddressNet(), loopback::PortNet(port), 2000, {});
  c.peer = loopback::Accept(listener, 2000);
  loopback::Close(listener);
  return s == LinkStatus::Ok && c.peer != loopback::kInvalid;
}

// Polls until the link reports something other than WouldBlock, which is also what comes back when
// ms runs out. Each wait lasts at most 10 ms, so the deadline is looked at again even if nothing
// arrives. Ok means some bytes came, not necessarily all that were sent.
LinkStatus ReceiveWithin(TcpLink& link, CRecv_t& parser, int ms) {
  const auto end = steady_clock::now() + milliseconds(ms);
  LinkStatus s = LinkStatus::WouldBlock;
  while (steady_clock::now() < end) {
    s = link.ReceiveInto(parser);
    if (s != LinkStatus::WouldBlock) return s;
    const LinkWait wait{&link, false};
    WaitForLinks(&wait, 1, 10);
  }
  return s;
}

TEST(TcpLink, ConnectToAPortNobodyListensOnFails) {
  TcpLink link;
  ASSERT_TRUE(link.Create());
  EXPECT_EQ(link.Connect(loopback::LoopbackAddressNet(), loopback::PortNet(loopback::RefusingPort()), 2000, {}),
            LinkStatus::Failed);
}

TEST(TcpLink, ReceivesOnlyWhatArrivedThenSeesCloseAndReset) {
  for (bool reset : {false, true}) {
    Connected c;
    ASSERT_TRUE(Connect(c));
    CRecv_t parser;
    EXPECT_EQ(c.link.ReceiveInto(parser), LinkStatus::WouldBlock);  // nothing sent yet, no wait
    const char hello[] = "hello";
    ASSERT_EQ(sockcompat::SendSome(c.peer, hello, 5), 5);
    ASSERT_EQ(ReceiveWithin(c.link, parser, 2000), LinkStatus::Ok);
    // Five bytes are fewer than a packet's 23-byte header, so this counts raw stream bytes, not
    // packets.
    EXPECT_EQ(parser.StreamLength(), 5u);
    if (reset)
      loopback::ResetClose(c.peer);
    else
      loopback::Close(c.peer);
    // Without this, ~Connected would close the same handle a second time.
    c.peer = loopback::kInvalid;
    EXPECT_EQ(ReceiveWithin(c.link, parser, 2000), LinkStatus::Closed) << reset;
  }
}

TEST(TcpLink, SendToAPeerThatStoppedReadingEndsAtItsBound) {
  Connected c;
  ASSERT_TRUE(Connect(c));
  loopback::SetReceiveBuffer(c.peer, 4096);
  const std::vector<std::uint8_t> big(16u << 20, 0x55);  // far more than both buffers hold
  const auto start = steady_clock::now();
  // The empty stop function leaves the 300 ms bound as the only thing that can end this send.
  EXPECT_EQ(c.link.SendAll(big.data(), big.size(), 300, {}), LinkStatus::TimedOut);
  const auto took = duration_cast<milliseconds>(steady_clock::now() - start).count();
  EXPECT_GE(took, 250) << took;
  EXPECT_LT(took, 5000) << took;
}

TEST(TcpLink, StopRequestEndsAWaitingSendAtOnce) {
  Connected c;
  ASSERT_TRUE(Connect(c));
  const std::vector<std::uint8_t> big(16u << 20, 0x55);
  // Atomic because the stopper thread writes it while SendAll reads it on this one.
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(200));
    stop = true;
  });
  const auto start = steady_clock::now();
  // The send's own bound is 60 s, so an end within 5 s can only come from the stop request.
  EXPECT_EQ(c.link.SendAll(big.data(), big.size(), 60000, [&] { return stop.load(); }), LinkStatus::Cancelled);
  stopper.join();
  EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 5000);
}

// On POSIX systems a write to a reset connection raises SIGPIPE, which by default kills the
// process; reaching the last check is therefore part of the test.
TEST(TcpLink, SendToAResetPeerFailsWithoutASignal) {
  Connected c;
  ASSERT_TRUE(Connect(c));
  loopback::ResetClose(c.peer);
  c.peer = loopback::kInvalid;
  const std::vector<std::uint8_t> data(4096, 1);
  LinkStatus s = LinkStatus::Ok;
  // The first send may still be taken by the system; later ones see the reset.
  for (int i = 0; i < 50 && s == LinkStatus::Ok; ++i) {
    s = c.link.SendAll(data.data(), data.size(), 1000, {});
    std::this_thread::sleep_for(milliseconds(10));
  }
  // Still Ok after fifty sends, or TimedOut, fails here.
  EXPECT_TRUE(s == LinkStatus::Closed || s == LinkStatus::Failed);
}

TEST(TcpLink, SomeSendsTakeWhatFitsAndWaitCoversWritability) {
  Connected c;
  ASSERT_TRUE(Connect(c));
  std::size_t sent = 0;
  EXPECT_EQ(c.link.SendSome("abc", 3, &sent), LinkStatus::Ok);
  EXPECT_EQ(sent, 3u);
  char got[3];
  ASSERT_TRUE(loopback::RecvAll(c.peer, got, 3));
  // A writable link ends the wait long before its time-out.
  const LinkWait wait{&c.link, true};
  const auto start = steady_clock::now();
  // The peer has sent nothing, so only writability can end this wait early.
  WaitForLinks(&wait, 1, 3000);
  EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 2000);
}

}  // namespace
}  // namespace corvane::test
