/*
 * Checks CRecv_t, which collects stream bytes and cuts packets out of them. Append adds bytes in
 * pieces of any size, CheckCommand looks for a tag and takes one complete packet, and GetNext or
 * Payload then gives that packet's contents. A false CheckCommand can mean that more bytes are
 * needed, but also that a payload was over the limit, which PayloadTooLarge tells apart. Packets
 * mostly come from CSend and are then cut, joined or altered.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/PacketCodec.h"
#include "support/Bytes.h"

namespace {

// Returns a copy of the bytes, since the CSend that owns them ends with this call. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<std::uint8_t> MakePacket(const char* tag, std::uint16_t cmd, const std::string& payload) {
  CSend s;
  EXPECT_TRUE(s.Init(static_cast<std::int16_t>(cmd), tag));
  EXPECT_TRUE(s.AddNext(payload.data(), static_cast<std::int32_t>(payload.size())));
  EXPECT_TRUE(s.EncodeCommand());
  return {s.Data(), s.Data() + s.Length()};
}

void Feed(CRecv_t& r, const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
  r.Append(bytes.data() + from, to - from);
}

std::string Payload(CRecv_t& r) {
  std::string out(static_cast<std::size_t>(r.PayloadLength()), '\0');
  // GetNext fails on a packet with an empty payload, even for a count of 0, so it is called only
  // when there is something to read.
  if (!out.empty()) {
    EXPECT_TRUE(r.GetNext(&out[0], r.PayloadLength()));
  }
  return out;
}

TEST(CRecvT, PacketInTwoReceives) {
  auto p = MakePacket("MO_O", 17, "hello camera");
  CRecv_t r;
  std::int16_t cmd = -1;
  // Ten bytes hold the tag but not the 23-byte header. The failed check must keep them, or the
  // remaining 25 of the 35 bytes could not complete the packet.
  Feed(r, p, 0, 10);
  EXPECT_FALSE(r.CheckCommand(&cmd, "MO_O"));
  Feed(r, p, 10, p.size());
  ASSERT_TRUE(r.CheckCommand(&cmd, "MO_O"));
  EXPECT_EQ(cmd, 17);
  EXPECT_EQ(Payload(r), "hello camera");
  EXPECT_FALSE(r.CheckCommand(&cmd, "MO_O"));
  EXPECT_EQ(r.StreamLength(), 0u);
}

TEST(CRecvT, TwoPacketsInOneReceive) {
  auto a = MakePacket("MO_V", 1, "first");
  auto b = MakePacket("MO_V", 2, "second!");
  a.insert(a.end(), b.begin(), b.end());
  CRecv_t r;
  r.Append(a.data(), a.size());
  std::int16_t cmd = -1;
  ASSERT_TRUE(r.CheckCommand(&cmd, "MO_V"));
  EXPECT_EQ(cmd, 1);
  EXPECT_EQ(Payload(r), "first");
  // The second packet was already buffered, so it comes out without another Append. Taking the
  // first must remove exactly its 28 bytes.
  ASSERT_TRUE(r.CheckCommand(&cmd, "MO_V"));
  EXPECT_EQ(cmd, 2);
  EXPECT_EQ(Payload(r), "second!");
  EXPECT_FALSE(r.CheckCommand(&cmd, "MO_V"));
}

TEST(CRecvT, GarbageBeforePacketIsDropped) {
  auto p = MakePacket("MO_M", 4, "abc");
  // The junk ends in "MO", so the stream reads "xyzMOMO_M...". The search must not step over the
  // real tag after this false start.
  std::vector<std::uint8_t> s = {'x', 'y', 'z', 'M', 'O'};
  s.insert(s.end(), p.begin(), p.end());
  CRecv_t r;
  r.Append(s.data(), s.size());
  std::int16_t cmd;
  ASSERT_TRUE(r.CheckCommand(&cmd, "MO_M"));
  EXPECT_EQ(Payload(r), "abc");
}

TEST(CRecvT, StreamWithoutTagKeepsLastThreeBytes) {
  std::vector<std::uint8_t> junk(40, 'z');
  junk[37] = 'M';
  junk[38] = 'O';
  junk[39] = '_';
  CRecv_t r;
  r.Append(junk.data(), junk.size());
  std::int16_t cmd;
  EXPECT_FALSE(r.CheckCommand(&cmd, "MO_M"));
  EXPECT_EQ(r.StreamLength(), 3u);
  // The kept bytes may start a tag cut by the end of a read.
  auto p = MakePacket("MO_M", 9, "xyz");
  // The packet is sent without its first three bytes, as the kept "MO_" stands in for them. Its
  // fourth byte, 'M', completes the tag.
  r.Append(p.data() + 3, p.size() - 3);
  ASSERT_TRUE(r.CheckCommand(&cmd, "MO_M"));
  EXPECT_EQ(cmd, 9);
  EXPECT_EQ(Payload(r), "xyz");
}

// Three bytes are too few for a tag, so they stay even though "abc" cannot begin one.
TEST(CRecvT, ShortStreamsAreLeftAlone) {
  CRecv_t r;
  std::int16_t cmd;
  r.Append("abc", 3);
  EXPECT_FALSE(r.CheckCommand(&cmd, "MO_M"));
  EXPECT_EQ(r.StreamLength(), 3u);
}

TEST(CRecvT, EmptyPayloadPacket) {
  auto p = MakePacket("MO_O", 3, "");
  CRecv_t r;
  r.Append(p.data(), p.size());
  std::int16_t cmd;
  ASSERT_TRUE(r.CheckCommand(&cmd, "MO_O"));
  EXPECT_EQ(cmd, 3);
  char c;
  EXPECT_FALSE(r.GetNext(&c, 1));
  // A count of 0 fails here, but succeeds in GetNextRules, where the packet has a payload.
  EXPECT_FALSE(r.GetNext(&c, 0));
}

TEST(CRecvT, GetNextRules) {
  auto p = MakePacket("MO_O", 3, "abcd");
  CRecv_t r;
  r.Append(p.data(), p.size());
  std::int16_t cmd;
  ASSERT_TRUE(r.CheckCommand(&cmd, "MO_O"));
  char buf[2] = {'q', 'q'};
  EXPECT_TRUE(r.GetNext(buf, 0));
  EXPECT_EQ(buf[0], 'q');  // unlike the datagram parser, no zero byte
  EXPECT_FALSE(r.GetNext(static_cast<void*>(nullptr), 1));
  // Asking for 5 of 4 bytes takes none of them: the 4-byte read below still gets "abcd", with 'a'
  // (0x61) as the lowest byte.
  EXPECT_FALSE(r.GetNext(buf, 5));
  std::uint32_t v = 0;
  ASSERT_TRUE(r.GetNext(&v));
  EXPECT_EQ(v, 0x64636261u);
  EXPECT_FALSE(r.GetNext(buf, 1));
}

TEST(CRecvT, ScrambledPayloadIsRestored) {
  std::vector<std::uint8_t> p = MakePacket("MO_M", 2, "secret-payload");
  const std::uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  p[6] = 1;
  std::memcpy(p.data() + 7, key, 8);
  // The key index counts from the payload's start, not the packet's: bytes 23 and 31 both use
  // key[0].
  for (std::size_t i = 23; i < p.size(); ++i) p[i] ^= key[(i - 23) % 8];
  CRecv_t r;
  r.Append(p.data(), p.size());
  std::int16_t cmd;
  ASSERT_TRUE(r.CheckCommand(&cmd, "MO_M"));
  EXPECT_EQ(Payload(r), "secret-payload");
}

TEST(CRecvT, OversizedPayloadIsRefusedWithoutAllocating) {
  // A header announcing 4 GiB - 1: must not be allocated or waited for.
  std::vector<std::uint8_t> h = FromHex("4d4f5f56 0100 00 0000000000000000 ffffffff 00000000");
  CRecv_t r;
  r.Append(h.data(), h.size());
  std::int16_t cmd;
  // Append does not judge the length, so the refusal shows only after CheckCommand has read the
  // header. In 32 bits, 23 + 0xFFFFFFFF would wrap to 22, less than the bytes at hand.
  EXPECT_FALSE(r.PayloadTooLarge());
  EXPECT_FALSE(r.CheckCommand(&cmd, "MO_V"));
  EXPECT_TRUE(r.PayloadTooLarge());
  EXPECT_EQ(r.StreamLength(), 0u);
  auto p = MakePacket("MO_V", 1, "after");
  r.Append(p.data(), p.size());
  EXPECT_FALSE(r.CheckCommand(&cmd, "MO_V"));  // the connection is over
}

TEST(CRecvT, LargestAllowedPayloadIsAccepted) {
  // The limit itself is still allowed; only a longer payload is refused.
  std::string big(CRecv_t::kMaxPayloadLength, 'b');
  auto p = MakePacket("MO_V", 1, big);
  CRecv_t r;
  r.Append(p.data(), p.size());
  std::int16_t cmd;
  ASSERT_TRUE(r.CheckCommand(&cmd, "MO_V"));
  EXPECT_EQ(static_cast<std::uint32_t>(r.PayloadLength()), CRecv_t::kMaxPayloadLength);
  EXPECT_FALSE(r.PayloadTooLarge());
}

TEST(CRecvT, ALinkCapRefusesPayloadsAboveItAndKeepsThoseAtIt) {
  struct Case {
    std::uint32_t cap;
    std::size_t payload;
    bool accepted;
  };
  // The cap is inclusive, and it counts the payload without the header: 16 passes under a cap of
  // 16 and 17 does not. A cap of 0 means empty payloads only, not "no limit".
  const Case cases[] = {{16, 16, true}, {16, 17, false}, {0, 0, true}, {0, 1, false},
                        // a cap above the codec's own limit is held to that limit
                        {0xFFFFFFFFu, 20, true}};
  for (const Case& c : cases) {
    CRecv_t r;
    r.SetMaxPayloadLength(c.cap);
    EXPECT_LE(r.MaxPayloadLength(), CRecv_t::kMaxPayloadLength);
    auto p = MakePacket("MO_O", 7, std::string(c.payload, 'x'));
    r.Append(p.data(), p.size());
    std::int16_t cmd = -1;
    EXPECT_EQ(r.CheckCommand(&cmd, "MO_O"), c.accepted) << c.cap << " " << c.payload;
    // Each packet arrives whole, so a refusal here can only come from the cap and must also be
    // reported as too large.
    EXPECT_EQ(r.PayloadTooLarge(), !c.accepted) << c.cap << " " << c.payload;
  }
}

}  // namespace
