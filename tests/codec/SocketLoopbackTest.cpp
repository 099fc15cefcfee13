/*
 * Runs the codec over real loopback sockets, both TCP and UDP, to check what Send_t, Send_u and
 * the two Recv calls report. The results seen here are 0 for success, -2 for a socket error or a
 * bad address, -3 for a timeout and -6 for a connection closed or reset by the peer. Recv only
 * gathers bytes; CheckCommand must follow to get a packet out of them. A test that closes a socket
 * of the TCP fixture itself marks it invalid afterwards.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "codec/MoiPayloads.h"
#include "codec/PacketCodec.h"
#include "support/LoopbackSockets.h"

namespace {

class TcpPairTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(loopback::TcpPair(&client, &server)); }
  // This runs even when SetUp fails, so either socket may be invalid. It also skips sockets a test
  // has closed, since the system may have given the same number to another socket by then.
  void TearDown() override {
    if (client != loopback::kInvalid) loopback::Close(client);
    if (server != loopback::kInvalid) loopback::Close(server);
  }
  CodecSocket client = loopback::kInvalid;
  CodecSocket server = loopback::kInvalid;
};

TEST_F(TcpPairTest, SendTDeliversWholePacketThroughPartialSends) {
  // A 256 KiB payload against 4096-byte buffer requests is meant to make the send go out in
  // pieces.
  loopback::SetSendBuffer(client, 4096);
  loopback::SetReceiveBuffer(server, 4096);
  const int payloadSize = 256 * 1024;
  std::vector<char> payload(static_cast<std::size_t>(payloadSize));
  for (int i = 0; i < payloadSize; ++i) payload[static_cast<std::size_t>(i)] = static_cast<char>(i * 7 + 3);
  CSend s;
  ASSERT_TRUE(s.Init(9, "MO_V"));
  ASSERT_TRUE(s.AddNext(payload.data(), payloadSize));
  ASSERT_TRUE(s.EncodeCommand());

  std::int16_t sendResult = -99;
  // Sending needs its own thread: it can wait for buffer space, which only the receive loop below
  // frees. The result is read only after join.
  std::thread sender([&] { sendResult = s.Send_t(client); });
  CRecv_t r;
  std::int16_t cmd = -1;
  bool got = false;
  // A false CheckCommand just means the packet is still incomplete. The bound on the rounds keeps
  // a lost packet from looping forever.
  for (int i = 0; i < 100000 && !got; ++i) {
    const std::int16_t rc = r.Recv(server, 5000);
    ASSERT_EQ(rc, 0);
    got = r.CheckCommand(&cmd, "MO_V");
  }
  sender.join();
  EXPECT_EQ(sendResult, 0);
  ASSERT_TRUE(got);
  EXPECT_EQ(cmd, 9);
  ASSERT_EQ(r.PayloadLength(), payloadSize);
  EXPECT_EQ(std::memcmp(r.Payload().data(), payload.data(), payload.size()), 0);
}

TEST_F(TcpPairTest, RecvTimesOutOnSilence) {
  CRecv_t r;
  EXPECT_EQ(r.Recv(server, 50), -3);
  // A timeout of 0 looks once and reports the same -3.
  EXPECT_EQ(r.Recv(server, 0), -3);
}

TEST_F(TcpPairTest, RecvReportsOrderlyClose) {
  loopback::Close(client);
  client = loopback::kInvalid;
  CRecv_t r;
  EXPECT_EQ(r.Recv(server, 2000), -6);
}

TEST_F(TcpPairTest, RecvReportsReset) {
  loopback::ResetClose(client);
  client = loopback::kInvalid;
  CRecv_t r;
  EXPECT_EQ(r.Recv(server, 2000), -6);
}

// On POSIX systems a write to a reset connection raises SIGPIPE, which ends the process by
// default, so merely reaching the last check is part of the result.
TEST_F(TcpPairTest, SendToClosedPeerFailsWithoutKillingTheProcess) {
  loopback::ResetClose(server);
  server = loopback::kInvalid;
  // Gives the reset time to reach the client's side.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  CSend s;
  ASSERT_TRUE(s.Init(1, "MO_O"));
  std::vector<char> data(64 * 1024, 'a');
  ASSERT_TRUE(s.AddNext(data.data(), static_cast<std::int32_t>(data.size())));
  ASSERT_TRUE(s.EncodeCommand());
  std::int16_t rc = 0;
  for (int i = 0; i < 50 && rc == 0; ++i) rc = s.Send_t(client);  // a reset peer fails a later send
  EXPECT_EQ(rc, -2);
}

TEST(UdpLoopback, SendUAndRecvU) {
  std::uint16_t port = 0;
  CodecSocket rx = loopback::UdpBound(&port);
  ASSERT_NE(rx, loopback::kInvalid);
  std::uint16_t txPort = 0;
  CodecSocket tx = loopback::UdpBound(&txPort);
  ASSERT_NE(tx, loopback::kInvalid);

  CSend s;
  ASSERT_TRUE(BuildMoiSearch(s));
  EXPECT_EQ(s.Send_u(tx, "127.0.0.1", port), 0);
  CRecv_u r;
  // Recv takes one datagram, and the same object is used again below for the next one.
  ASSERT_EQ(r.Recv(rx, 2000), 0);
  std::int16_t cmd = -1;
  ASSERT_TRUE(r.CheckCommand(&cmd, MOIP_INIT_FLAG));
  EXPECT_EQ(cmd, MOIP_CMD_SEARCH);
  std::uint32_t lead = 0;
  ASSERT_TRUE(r.GetNext(&lead));
  EXPECT_EQ(lead, 0x01000000u);

  // Numeric form: address and port already in network order.
  const std::uint8_t addr[4] = {127, 0, 0, 1};
  std::uint32_t addrNet;
  // Copying the bytes keeps network order on any host, which a number built with shifts would not.
  std::memcpy(&addrNet, addr, 4);
  const std::uint8_t portBytes[2] = {static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port)};
  std::uint16_t portNet;
  std::memcpy(&portNet, portBytes, 2);
  EXPECT_EQ(s.Send_u(tx, addrNet, portNet), 0);
  ASSERT_EQ(r.Recv(rx, 2000), 0);
  EXPECT_TRUE(r.CheckCommand(&cmd, MOIP_INIT_FLAG));

  // Both datagrams have been taken, so a third wait must time out.
  EXPECT_EQ(r.Recv(rx, 30), -3);
  loopback::Close(rx);
  loopback::Close(tx);
}

TEST(UdpLoopback, DottedSendRefusesTextThatIsNoAddress) {
  std::uint16_t port = 0;
  CodecSocket tx = loopback::UdpBound(&port);
  ASSERT_NE(tx, loopback::kInvalid);
  CSend s;
  ASSERT_TRUE(BuildMoiSearch(s));
  // Only four decimal parts from 0 to 255 are an address. The system's inet_addr is looser and
  // takes forms such as "1.2.3" and "0x7f.0.0.1", so passing its answer on would break this test.
  for (const char* text : {"", "camera", "1.2.3", "1.2.3.4.5", "256.1.1.1", "300.0.0.1", "1.2.3.4 ", "-1.2.3.4",
                           "1..2.3", "0x7f.0.0.1"}) {
    EXPECT_EQ(s.Send_u(tx, text, port), -2) << text;
  }
  EXPECT_EQ(s.Send_u(tx, nullptr, port), -2);
  loopback::Close(tx);
}

// A wait that fails on a socket that is no longer open reports a socket error (-2), whatever error
// an earlier call left behind: a stale "connection reset" must not turn it into -6.
TEST(StreamWait, FailedWaitIgnoresAnEarlierError) {
  std::uint16_t port = 0;
  // After the close, gone still holds the old socket number, which is what the calls below are
  // given.
  CodecSocket gone = loopback::UdpBound(&port);
  loopback::Close(gone);
#ifdef _WIN32
  WSASetLastError(WSAECONNRESET);
#else
  errno = ECONNRESET;
#endif
  CRecv_t r;
  EXPECT_EQ(r.Recv(gone, 50), -2);
  int error = -1;
  EXPECT_EQ(sockcompat::WaitReadable(gone, 50, &error), sockcompat::WaitResult::Failed);
  EXPECT_NE(error, 0);
  EXPECT_FALSE(sockcompat::IsAbortOrReset(error));
}

// The port goes on the wire high byte first on any host.
TEST(UdpLoopback, PortInNetworkOrderIsHostIndependent) {
  // 10000 is 0x2710 and must be stored as 27 10. 1 and 0xFF00 have one zero byte, so swapped
  // halves show at once.
  for (std::uint16_t port : {std::uint16_t{10000}, std::uint16_t{1}, std::uint16_t{0xFF00}, std::uint16_t{0x1234}}) {
    const std::uint16_t net = sockcompat::PortToNetworkOrder(port);
    unsigned char bytes[2];
    std::memcpy(bytes, &net, 2);
    EXPECT_EQ(bytes[0], port >> 8) << port;
    EXPECT_EQ(bytes[1], port & 0xFF) << port;
  }
}

TEST(UdpLoopback, RecvUOnClosedSocketFails) {
  std::uint16_t port = 0;
  CodecSocket rx = loopback::UdpBound(&port);
  loopback::Close(rx);
  CRecv_u r;
  // Waiting on a closed socket is an error, not a timeout, so the result is -2 and not -3.
  EXPECT_EQ(r.Recv(rx, 10), -2);
}

}  // namespace
