/*
 * Feeds hand-written datagrams to CRecv_u, so nothing here depends on the sending code. Recv is
 * given the bytes, CheckCommand accepts or refuses them as one whole packet, and GetNext then
 * reads the payload from front to back. The order matters, because GetNext delivers no fields from
 * a refused datagram. The header is 23 bytes: tag, 2-byte command, flag, 8-byte key, payload
 * length and its copy.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/PacketCodec.h"
#include "support/Bytes.h"

namespace {

// "MO_I", command 0, plain, payload_length 4, copy 4, payload 00 00 00 01.
const char* kSearchHex = "4d4f5f49 0000 00 0000000000000000 04000000 04000000 00000001";

// The tag is the one asked for in CheckCommand and may differ from the one inside hex.
struct Case {
  const char* name;
  std::string hex;
  const char* tag;
  bool accepted;
};

// A datagram must hold exactly one packet: 23 header bytes plus payload_length must equal its
// size. The search packet has 23 + 4 = 27 bytes, so one byte more, or a length of 3 or 5, is
// refused.
TEST(CRecvU, AcceptanceTable) {
  const Case cases[] = {
      {"search", kSearchHex, "MO_I", true},
      {"trailing byte", std::string(kSearchHex) + "00", "MO_I", false},
      {"length says 5", "4d4f5f49 0000 00 0000000000000000 05000000 04000000 00000001", "MO_I", false},
      {"length says 3", "4d4f5f49 0000 00 0000000000000000 03000000 04000000 00000001", "MO_I", false},
      {"other tag", kSearchHex, "MO_O", false},
      {"22 bytes", "4d4f5f49 0000 00 0000000000000000 04000000 040000", "MO_I", false},
      {"header only", "4d4f5f49 0700 00 0000000000000000 00000000 00000000", "MO_I", true},
      {"copy ignored", "4d4f5f49 0000 00 0000000000000000 04000000 99999999 00000001", "MO_I", true},
      {"huge length", "4d4f5f49 0000 00 0000000000000000 ffffffff 00000000 00000001", "MO_I", false},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> d = FromHex(c.hex);
    CRecv_u r;
    r.Recv(d.data(), static_cast<std::int32_t>(d.size()));
    std::int16_t cmd = -1;
    EXPECT_EQ(r.CheckCommand(&cmd, c.tag), c.accepted) << c.name;
  }
}

TEST(CRecvU, FieldsInOrderAndNoReadPastEnd) {
  std::vector<std::uint8_t> d = FromHex(kSearchHex);
  CRecv_u r;
  r.Recv(d.data(), static_cast<std::int32_t>(d.size()));
  std::int16_t cmd = -1;
  ASSERT_TRUE(r.CheckCommand(&cmd, "MO_I"));
  EXPECT_EQ(cmd, 0);
  std::uint8_t out[4] = {9, 9, 9, 9};
  ASSERT_TRUE(r.GetNext(out, 4));
  EXPECT_EQ(ToHex(out, 4), "00 00 00 01");
  std::uint8_t one = 7;
  // With all four bytes used, a read fails and leaves the caller's variable as it was.
  EXPECT_FALSE(r.GetNext(&one));
  EXPECT_EQ(one, 7);
  // A second CheckCommand on the same datagram fails: the length now holds the payload length.
  EXPECT_FALSE(r.CheckCommand(&cmd, "MO_I"));
}

TEST(CRecvU, TypedReadsAreLittleEndian) {
  // The payload is 1 + 2 + 4 = 7 bytes, and the reads must follow that order and those widths. The
  // copy of the length is 0 here and does not matter.
  std::vector<std::uint8_t> d = FromHex("4d4f5f4d 1200 00 0000000000000000 07000000 00000000 fe 3412 78563412");
  CRecv_u r;
  r.Recv(d.data(), static_cast<std::int32_t>(d.size()));
  std::int16_t cmd = 0;
  ASSERT_TRUE(r.CheckCommand(&cmd, "MO_M"));
  EXPECT_EQ(cmd, 0x12);
  std::int8_t b = 0;
  std::uint16_t w = 0;
  std::uint32_t l = 0;
  ASSERT_TRUE(r.GetNext(&b));
  ASSERT_TRUE(r.GetNext(&w));
  ASSERT_TRUE(r.GetNext(&l));
  EXPECT_EQ(b, -2);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(l, 0x12345678u);
}

TEST(CRecvU, ZeroCountWritesOneZeroByteAndNullFails) {
  std::vector<std::uint8_t> d = FromHex(kSearchHex);
  CRecv_u r;
  r.Recv(d.data(), static_cast<std::int32_t>(d.size()));
  std::int16_t cmd;
  ASSERT_TRUE(r.CheckCommand(&cmd, "MO_I"));
  char buffer[2] = {'x', 'y'};
  EXPECT_TRUE(r.GetNext(buffer, 0));
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], 'y');
  EXPECT_FALSE(r.GetNext(static_cast<void*>(nullptr), 4));
}

TEST(CRecvU, RefusedDatagramGivesNoFields) {
  std::vector<std::uint8_t> d = FromHex(std::string(kSearchHex) + "00");
  CRecv_u r;
  r.Recv(d.data(), static_cast<std::int32_t>(d.size()));
  std::int16_t cmd;
  EXPECT_FALSE(r.CheckCommand(&cmd, "MO_I"));
  std::uint8_t out[4];
  EXPECT_FALSE(r.GetNext(out, 4));
  char z = 'q';
  EXPECT_FALSE(r.GetNext(&z, 0));  // writes the zero byte, but no packet: false
}

TEST(CRecvU, UnscramblesOnlyWithFlagOne) {
  const std::uint8_t key[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  const char plain[] = "0123456789";
  // Flag 2 carries a non-zero key over plain bytes, so the test fails if any non-zero flag starts
  // the XOR.
  for (std::uint8_t flag : {0, 1, 2}) {
    std::vector<std::uint8_t> d(23 + 10, 0);
    std::memcpy(d.data(), "MO_M", 4);
    d[6] = flag;
    std::memcpy(d.data() + 7, key, 8);
    d[15] = 10;
    // The key repeats every 8 payload bytes: '0' (0x30) becomes 0x21 with key[0], and '8', at
    // index 8, uses key[0] again.
    for (int i = 0; i < 10; ++i) d[23 + i] = static_cast<std::uint8_t>(plain[i] ^ (flag == 1 ? key[i % 8] : 0));
    CRecv_u r;
    r.Recv(d.data(), static_cast<std::int32_t>(d.size()));
    std::int16_t cmd;
    ASSERT_TRUE(r.CheckCommand(&cmd, "MO_M"));
    char out[11] = {};
    ASSERT_TRUE(r.GetNext(out, 10));
    EXPECT_STREQ(out, plain) << int(flag);
  }
}

}  // namespace
