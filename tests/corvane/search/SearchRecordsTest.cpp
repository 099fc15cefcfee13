// Replies read into SearchRecords: which datagrams count as a camera description, the fields as
// the control keeps them, and the same-subnet test.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "corvane/search/SearchRecords.h"
#include "tests/corvane/search/ReplyBytes.h"

namespace corvane::test {
namespace {

// Feeds hand-built reply bytes through the CRecv_u parser and ReadSearchRecord, then checks the
// resulting fields or that the reply was refused. Read makes a new parser for each call, so no
// case depends on bytes left by another. The cut-datagram test instead passes its inputs through a
// single parser. The subnet test needs no parser and fills its record by hand.
bool Read(const CameraReply& reply, SearchRecord& record) {
  std::vector<std::uint8_t> bytes = ReplyBytes(reply);
  auto parser = std::make_unique<CRecv_u>();
  parser->Recv(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return ReadSearchRecord(*parser, record);
}

TEST(SearchRecords, FieldsAsTheControlKeepsThem) {
  CameraReply reply;
  // The text is 19 bytes, the accented letter taking two, so length 20 takes in the literal's
  // terminating zero and the comparison below covers it too.
  reply.alias = std::string("Caf\xC3\xA9 au lait 12345", 20);
  SearchRecord record{};
  ASSERT_TRUE(Read(reply, record));
  EXPECT_STREQ(record.id, "CAM000000001");
  EXPECT_EQ(std::string(record.alias, 20), reply.alias);
  EXPECT_EQ(record.ip, Net(10, 77, 0, 20));
  EXPECT_EQ(record.mask, Net(255, 255, 255, 0));
  EXPECT_EQ(record.gateway, Net(10, 77, 0, 1));
  EXPECT_EQ(record.dns, Net(10, 77, 0, 53));
  // 8080 is 0x1F90 and travels as 1F 90; read in the wrong order it would be 0x901F, 36895.
  EXPECT_EQ(record.port, 8080);  // host order
  EXPECT_EQ(std::memcmp(&record.sysver, reply.sysver, 4), 0);
  EXPECT_EQ(std::memcmp(&record.appver, reply.appver, 4), 0);
}

TEST(SearchRecords, PortAboveSignedRangeKeepsItsBits) {
  CameraReply reply;
  reply.port = 40000;
  SearchRecord record{};
  ASSERT_TRUE(Read(reply, record));
  EXPECT_EQ(record.port, 40000);
  // 40000 - 65536 = -25536: the same 16 bits seen as a signed number.
  EXPECT_EQ(static_cast<std::int16_t>(record.port), -25536);
}

TEST(SearchRecords, FullWidthTextFieldsAreKeptWhole) {
  CameraReply reply;
  reply.id = "ABCDEFGHIJKLM";                 // 13 bytes, no terminator
  reply.alias = "abcdefghijklmnopqrstu";      // 21 bytes, no terminator
  SearchRecord record{};
  ASSERT_TRUE(Read(reply, record));
  // The lengths are explicit because neither field has room for a terminator. On the wire the
  // alias follows the id directly, so reading a 14th id byte would pick up its "a".
  EXPECT_EQ(std::string(record.id, 13), reply.id);
  EXPECT_EQ(std::string(record.alias, 21), reply.alias);
}

struct DatagramCase {
  const char* label;
  CameraReply reply;
  bool accepted;
};

// Starts from the default reply, which is accepted, so each table row states only its one
// difference.
CameraReply With(std::function<void(CameraReply&)> change) {
  CameraReply r;
  change(r);
  return r;
}

class Datagrams : public ::testing::TestWithParam<DatagramCase> {};

TEST_P(Datagrams, AcceptedOnlyAsAWholeCameraDescription) {
  const DatagramCase& c = GetParam();
  SearchRecord record{};
  // A known fill shows whether a refused reply wrote to the record: a copied id would put 'C'
  // (0x43) in the first byte.
  std::memset(&record, 0x5A, sizeof record);
  EXPECT_EQ(Read(c.reply, record), c.accepted) << c.label;
  if (c.accepted) {
    EXPECT_STREQ(record.id, "CAM000000001") << c.label;
    EXPECT_EQ(record.port, 8080) << c.label;
  } else {
    EXPECT_EQ(static_cast<unsigned char>(record.id[0]), 0x5A) << c.label << ": a dropped reply changes nothing";
  }
}

// The port occupies payload bytes 62 and 63, so 64 bytes is the shortest payload that holds it
// whole and 63 cuts off its low byte.
INSTANTIATE_TEST_SUITE_P(
    Replies, Datagrams,
    ::testing::Values(
        DatagramCase{"64 payload bytes", CameraReply{}, true},
        DatagramCase{"65 payload bytes", With([](CameraReply& r) { r.payloadSize = 65; }), true},
        DatagramCase{"195 payload bytes", With([](CameraReply& r) { r.payloadSize = 195; }), true},
        DatagramCase{"scrambled", With([](CameraReply& r) { r.scrambleFlag = 1; }), true},
        DatagramCase{"63 payload bytes", With([](CameraReply& r) { r.payloadSize = 63; }), false},
        DatagramCase{"empty payload", With([](CameraReply& r) { r.payloadSize = 0; }), false},
        DatagramCase{"one byte beyond the payload", With([](CameraReply& r) { r.extraBytes = 1; }), false},
        DatagramCase{"another channel", With([](CameraReply& r) { r.tag = "MO_O"; }), false},
        DatagramCase{"the search request itself", With([](CameraReply& r) { r.command = 0; }), false},
        DatagramCase{"a set result", With([](CameraReply& r) { r.command = 3; }), false}));

TEST(SearchRecords, ShortDatagramsAreDropped) {
  std::vector<std::uint8_t> bytes = ReplyBytes(CameraReply{});
  auto parser = std::make_unique<CRecv_u>();
  // The header is 23 bytes, so these are nothing, a partial header (1 and 22), a header without
  // its payload, and 86 of 87 bytes.
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{22}, std::size_t{23}, bytes.size() - 1}) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
    parser->Recv(cut.data(), static_cast<std::int32_t>(cut.size()));
    SearchRecord record{};
    EXPECT_FALSE(ReadSearchRecord(*parser, record)) << n;
  }
}

TEST(SameSubnet, EachSideWithItsOwnMask) {
  SearchRecord camera{};
  camera.ip = Net(192, 168, 1, 20);
  camera.mask = Net(255, 255, 255, 0);
  // 192.168.1.0 (camera) against 192.168.0.0 (interface with a /16 mask): different.
  EXPECT_EQ(SameSubnet(camera, {{Net(192, 168, 1, 5), Net(255, 255, 0, 0)}}), 0);
  // The loopback entry does not match, so the result 1 depends on the search going on to the
  // second interface.
  EXPECT_EQ(SameSubnet(camera, {{Net(127, 0, 0, 1), Net(255, 0, 0, 0)}, {Net(192, 168, 1, 5), Net(255, 255, 255, 0)}}), 1);
  EXPECT_EQ(SameSubnet(camera, {{Net(10, 77, 0, 1), Net(255, 255, 255, 0)}}), 0);
  EXPECT_EQ(SameSubnet(camera, {}), 0);
}

}  // namespace
}  // namespace corvane::test
