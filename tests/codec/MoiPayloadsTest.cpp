/*
 * Checks the payload builders and readers against exact bytes. The builder tests compare whole
 * packets as hex text, so a shifted field or a changed byte order shows up at once. The reader
 * tests encode a payload with CSend, feed the datagram to CRecv_u, check the command and only then
 * read the record. Payload sizes around the limits show which lengths are accepted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/MoiPayloads.h"
#include "support/Bytes.h"

namespace {

std::vector<std::uint8_t> Bytes(const CSend& s) { return {s.Data(), s.Data() + s.Length()}; }

TEST(MoiPayloads, SearchPacketIs27Bytes) {
  CSend s;
  ASSERT_TRUE(BuildMoiSearch(s));
  EXPECT_EQ(ToHex(Bytes(s)),
            "4d 4f 5f 49 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 04 00 00 00 00 00 00 01");
}

TEST(MoiPayloads, SetNetworkPacketGoldenBytes) {
  MoiSetNetworkRequest r;
  std::strcpy(r.id, "CAM0001");
  std::strcpy(r.user, "admin");
  std::strcpy(r.pwd, "pw");
  const std::uint8_t ip[4] = {10, 77, 0, 9}, mask[4] = {255, 255, 255, 0}, gw[4] = {10, 77, 0, 1},
                     dns[4] = {8, 8, 4, 4}, port[2] = {0x00, 0x50};
  // Copied as bytes, so the addresses and the port stand in packet order whatever the byte order
  // of the host.
  std::memcpy(&r.ip, ip, 4);
  std::memcpy(&r.mask, mask, 4);
  std::memcpy(&r.gateway, gw, 4);
  std::memcpy(&r.dns, dns, 4);
  std::memcpy(&r.port, port, 2);
  CSend s;
  ASSERT_TRUE(BuildMoiSetNetwork(s, r));
  // The last 61 bytes, 0x3d, are 4 leading bytes, three zero-padded texts of 13 and 18 bytes of
  // addresses and port: 4 + 39 + 18.
  ASSERT_EQ(s.Length(), 84);
  EXPECT_EQ(ToHex(Bytes(s)),
            "4d 4f 5f 49 02 00 00 00 00 00 00 00 00 00 00 3d 00 00 00 3d 00 00 00 "
            "00 00 00 01 "
            "43 41 4d 30 30 30 31 00 00 00 00 00 00 "
            "61 64 6d 69 6e 00 00 00 00 00 00 00 00 "
            "70 77 00 00 00 00 00 00 00 00 00 00 00 "
            "0a 4d 00 09 ff ff ff 00 0a 4d 00 01 08 08 04 04 00 50");
}

std::vector<std::uint8_t> ReplyDatagram(std::size_t payloadSize, std::int16_t command = MOIP_CMD_SEARCH_REPLY) {
  std::vector<std::uint8_t> payload(payloadSize, 0);
  const char id[] = "ID123456789AB";  // 13 bytes, no terminator
  std::memcpy(payload.data(), id, 13);
  // The name starts right behind the 13 id bytes; the zero fill of the payload ends it.
  std::memcpy(payload.data() + 13, "Garage", 6);
  const std::uint8_t fields[] = {192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1, 192, 168, 1, 2,
                                 9, 9, 9, 9, 4, 3, 2, 1, 0, 0, 0, 7, 0x1F, 0x90};
  // The 30 field bytes fill offsets 34 to 63. In a payload of 63 bytes the copy would run past the
  // end, so they are left out.
  if (payloadSize >= 64) std::memcpy(payload.data() + 34, fields, sizeof fields);
  CSend s;
  EXPECT_TRUE(s.Init(command, "MO_I"));
  EXPECT_TRUE(s.AddNext(payload.data(), static_cast<std::int32_t>(payload.size())));
  EXPECT_TRUE(s.EncodeCommand());
  return {s.Data(), s.Data() + s.Length()};
}

// Bytes beyond the first 64 must not change the result. The id is compared with an explicit length
// because all 13 bytes are used and no terminator follows.
TEST(MoiPayloads, RepliesOf64_65_195GiveTheSameRecord) {
  for (std::size_t size : {64u, 65u, 195u}) {
    auto d = ReplyDatagram(size);
    CRecv_u r;
    r.Recv(d.data(), static_cast<std::int32_t>(d.size()));
    std::int16_t cmd = -1;
    ASSERT_TRUE(r.CheckCommand(&cmd, MOIP_INIT_FLAG)) << size;
    EXPECT_EQ(cmd, MOIP_CMD_SEARCH_REPLY);
    MoiSearchReply reply;
    ASSERT_TRUE(ReadMoiSearchReply(r, &reply)) << size;
    EXPECT_EQ(std::string(reply.id, 13), "ID123456789AB");
    EXPECT_STREQ(reply.alias, "Garage");
    EXPECT_EQ(ToHex(reinterpret_cast<const std::uint8_t*>(&reply.ip), 4), "c0 a8 01 14");
    EXPECT_EQ(ToHex(reinterpret_cast<const std::uint8_t*>(&reply.dns), 4), "c0 a8 01 02");
    EXPECT_EQ(ToHex(reply.sysver, 4), "04 03 02 01");
    EXPECT_EQ(ToHex(reply.appver, 4), "00 00 00 07");
    EXPECT_EQ(ToHex(reinterpret_cast<const std::uint8_t*>(&reply.port), 2), "1f 90");
  }
}

// One byte under the smallest accepted size. The datagram itself is well formed, so CheckCommand
// still succeeds and the refusal comes from the reader.
TEST(MoiPayloads, ShortReplyIsDropped) {
  auto d = ReplyDatagram(63);
  CRecv_u r;
  r.Recv(d.data(), static_cast<std::int32_t>(d.size()));
  std::int16_t cmd;
  ASSERT_TRUE(r.CheckCommand(&cmd, MOIP_INIT_FLAG));
  MoiSearchReply reply;
  EXPECT_FALSE(ReadMoiSearchReply(r, &reply));
}

// The result is a signed 16-bit value, low byte first: "0100" gives 1 and "ffff" gives -1. One
// byte or none is too short, and then the result member is not compared.
TEST(MoiPayloads, SetResultTable) {
  struct Case { std::string payloadHex; bool read; std::int16_t result; };
  const Case cases[] = {{"0000", true, 0}, {"0100", true, 1}, {"ffff", true, -1}, {"01", false, 0}, {"", false, 0}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> payload = FromHex(c.payloadHex);
    CSend s;
    ASSERT_TRUE(s.Init(MOIP_CMD_SET_RESULT, "MO_I"));
    ASSERT_TRUE(s.AddNext(payload.data(), static_cast<std::int32_t>(payload.size())));
    ASSERT_TRUE(s.EncodeCommand());
    std::vector<std::uint8_t> d(s.Data(), s.Data() + s.Length());
    CRecv_u r;
    r.Recv(d.data(), static_cast<std::int32_t>(d.size()));
    std::int16_t cmd;
    ASSERT_TRUE(r.CheckCommand(&cmd, "MO_I"));
    EXPECT_EQ(cmd, MOIP_CMD_SET_RESULT);
    MoiSetNetworkResult result;
    EXPECT_EQ(ReadMoiSetResult(r, &result), c.read) << c.payloadHex;
    if (c.read) {
      EXPECT_EQ(result.result, c.result);
    }
  }
}

}  // namespace
