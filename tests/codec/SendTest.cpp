/*
 * Checks how CSend builds a packet: Init writes a fresh 23-byte header, AddNext appends payload,
 * and EncodeCommand finishes the packet before it is sent. Most tests compare the resulting bytes,
 * length and capacity with fixed values. Scrambling depends on the global g_iDescryption, which is
 * shared by the whole process, so the tests about it set it through a guard that puts the old
 * value back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "codec/PacketCodec.h"
#include "support/Bytes.h"

namespace {

// The old value is saved in the initializer list, before the body overwrites it, and comes back
// even when an ASSERT leaves the test early.
struct ScrambleSwitch {
  explicit ScrambleSwitch(int value) : saved(g_iDescryption) { g_iDescryption = value; }
  ~ScrambleSwitch() { g_iDescryption = saved; }
  int saved;
};

std::vector<std::uint8_t> Packet(const CSend& s) { return {s.Data(), s.Data() + s.Length()}; }

TEST(CSend, NewObjectIsEmpty) {
  CSend s;
  EXPECT_EQ(s.Data(), nullptr);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.Capacity(), 0);
}

TEST(CSend, EmptyPacketIs23Bytes) {
  CSend s;
  ASSERT_TRUE(s.Init(0, "MO_I"));
  ASSERT_TRUE(s.EncodeCommand());
  // All fields but the tag are zero, both lengths included.
  EXPECT_EQ(ToHex(Packet(s)), "4d 4f 5f 49 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(CSend, SearchPacketGoldenBytes) {
  CSend s;
  ASSERT_TRUE(s.Init(0, "MO_I"));
  // The number goes out low byte first, so 0x01000000 becomes 00 00 00 01.
  ASSERT_TRUE(s.AddNext(static_cast<std::uint32_t>(0x01000000)));
  ASSERT_TRUE(s.EncodeCommand());
  EXPECT_EQ(ToHex(Packet(s)),
            "4d 4f 5f 49 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 04 00 00 00 00 00 00 01");
}

TEST(CSend, HeaderFieldsLittleEndianAndShortTagPadded) {
  CSend s;
  ASSERT_TRUE(s.Init(0x0102, "MO"));
  ASSERT_TRUE(s.AddNext(static_cast<std::uint16_t>(0xA1B2)));
  ASSERT_TRUE(s.AddNext(static_cast<std::int8_t>(-1)));
  // Before EncodeCommand only the copy is kept; payload_length stays 0.
  EXPECT_EQ(ToHex(Packet(s)).substr(0, 23 * 3 - 1),
            "4d 4f 00 00 02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 03 00 00 00");
  ASSERT_TRUE(s.EncodeCommand());
  EXPECT_EQ(ToHex(Packet(s)),
            "4d 4f 00 00 02 01 00 00 00 00 00 00 00 00 00 03 00 00 00 03 00 00 00 b2 a1 ff");
  ASSERT_TRUE(s.EncodeCommand());  // again: nothing changes
  EXPECT_EQ(s.Length(), 26);
}

// Capacity is the total length, header included, rounded up to a multiple of 100. 23 + 77 = 100
// still fits in 100, one byte more makes it 200, and 23 + 300 = 323 needs 400.
TEST(CSend, CapacityGrowsInHundreds) {
  struct Case { std::vector<int> appends; int length; int capacity; };
  const Case cases[] = {
      {{77}, 100, 100},
      {{77, 1}, 101, 200},
      {{300}, 323, 400},
      {{50, 50, 50}, 173, 200},
      {{0}, 23, 100},
  };
  for (const auto& c : cases) {
    CSend s;
    ASSERT_TRUE(s.Init(1, "MO_M"));
    for (int n : c.appends) {
      std::vector<char> bytes(static_cast<std::size_t>(n), 'x');
      ASSERT_TRUE(s.AddNext(bytes.data(), n));
    }
    EXPECT_EQ(s.Length(), c.length);
    EXPECT_EQ(s.Capacity(), c.capacity);
    // Offset 19 is the copy of the payload length, which AddNext keeps current without
    // EncodeCommand.
    EXPECT_EQ(ReadLE32(s.Data() + 19), static_cast<std::uint32_t>(c.length - 23));
  }
}

TEST(CSend, NullAndNegativeCountsChangeNothing) {
  CSend s;
  ASSERT_TRUE(s.Init(0, "MO_I"));
  EXPECT_TRUE(s.AddNext(static_cast<const void*>(nullptr), 0));
  EXPECT_FALSE(s.AddNext(static_cast<const void*>(nullptr), 5));
  const char data[4] = {1, 2, 3, 4};
  EXPECT_FALSE(s.AddNext(data, -1));
  // The array has only 4 bytes, so these counts must be refused before any copying. 23 + INT_MAX
  // overflows; 23 + (INT_MAX - 23) just fits, but rounding it up to a full hundred would not.
  EXPECT_FALSE(s.AddNext(data, INT_MAX));
  EXPECT_FALSE(s.AddNext(data, INT_MAX - 23));
  EXPECT_EQ(s.Length(), 23);
  EXPECT_EQ(s.Capacity(), 100);
  EXPECT_EQ(ReadLE32(s.Data() + 19), 0u);
}

TEST(CSend, OperationsWithoutPacketFail) {
  CSend s;
  const char data[2] = {1, 2};
  EXPECT_FALSE(s.AddNext(data, 2));
  EXPECT_FALSE(s.EncodeCommand());
  EXPECT_EQ(s.Send_t(static_cast<CodecSocket>(-1)), -2);
  EXPECT_EQ(s.Send_u(static_cast<CodecSocket>(-1), "127.0.0.1", 10000), -2);
  EXPECT_EQ(s.Send_u(static_cast<CodecSocket>(-1), 0x0100007Fu, static_cast<std::uint16_t>(0x1027)), -2);
}

TEST(CSend, InitStartsAFreshPacket) {
  CSend s;
  ASSERT_TRUE(s.Init(5, "MO_O"));
  std::vector<char> big(250, 'a');
  ASSERT_TRUE(s.AddNext(big.data(), 250));
  ASSERT_TRUE(s.Init(6, "MO_V"));
  // The old packet had 273 bytes and so a capacity of 300; neither carries over.
  EXPECT_EQ(s.Length(), 23);
  EXPECT_EQ(s.Capacity(), 100);
  EXPECT_EQ(s.Data()[4], 6);
}

TEST(CSend, PlainWhenSwitchOff) {
  ScrambleSwitch off(0);
  CSend s;
  ASSERT_TRUE(s.Init(3, "MO_M"));
  ASSERT_TRUE(s.AddNext("abcdefghij", 10));
  ASSERT_TRUE(s.EncodeCommand());
  // Bytes 6 to 14 are the flag and the key, which stay zero in a plain packet.
  for (int i = 6; i < 15; ++i) EXPECT_EQ(s.Data()[i], 0) << i;
  EXPECT_EQ(std::memcmp(s.Data() + 23, "abcdefghij", 10), 0);
}

TEST(CSend, ScrambledPayloadRoundTrips) {
  ScrambleSwitch on(1);
  CSend s;
  ASSERT_TRUE(s.Init(3, "MO_M"));
  const char text[] = "the quick brown fox";
  ASSERT_TRUE(s.AddNext(text, 19));
  ASSERT_TRUE(s.EncodeCommand());
  EXPECT_EQ(s.Data()[6], 1);
  std::vector<std::uint8_t> datagram = Packet(s);
  // The key is not known in advance, so the test checks the flag and lets the receiver undo the
  // scrambling instead of comparing payload bytes.
  CRecv_u r;
  r.Recv(datagram.data(), static_cast<std::int32_t>(datagram.size()));
  std::int16_t cmd = -1;
  ASSERT_TRUE(r.CheckCommand(&cmd, "MO_M"));
  EXPECT_EQ(cmd, 3);
  char out[20] = {};
  ASSERT_TRUE(r.GetNext(out, 19));
  EXPECT_STREQ(out, text);
}

TEST(CSend, ScrambleSwitchOnWithEmptyPayloadLeavesFlag) {
  ScrambleSwitch on(1);
  CSend s;
  ASSERT_TRUE(s.Init(3, "MO_M"));
  ASSERT_TRUE(s.EncodeCommand());
  // With no payload there is nothing to scramble, so the flag stays 0 although the switch is on.
  EXPECT_EQ(s.Data()[6], 0);
}

}  // namespace
