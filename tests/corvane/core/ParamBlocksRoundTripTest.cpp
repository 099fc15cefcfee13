// Every block: a full reply read and written back in reply form gives the same bytes; its set form
// is the reply form without the read-only fields (ManagementParams) or with the 65th WpaPSK byte
// (WLanParams); BuildSetPacket wraps it in the block's "MO_M" set command; reading the set form
// back (where it equals the reply form) gives the same block.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "tests/corvane/core/BlockTestSupport.h"

namespace corvane::test {
namespace {

template <class Tag>
class ParamBlockRoundTrip : public ::testing::Test {};

TYPED_TEST_SUITE(ParamBlockRoundTrip, AllBlockKinds);

TYPED_TEST(ParamBlockRoundTrip, ReplyReadsAndWritesBackUnchanged) {
  using Block = BlockImage<TypeParam::kind>;
  const BlockLayout& layout = LayoutOf(TypeParam::kind);
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    const auto payload = NonZeroBytes(layout.replySize, seed);
    Block block;
    ASSERT_TRUE(ReadReply(payload, block));
    EXPECT_EQ(WireOf(block, BlockForm::Reply), payload);

    // Bytes after the last field change nothing.
    auto longer = payload;
    longer.insert(longer.end(), {1, 2, 3});
    Block again;
    ASSERT_TRUE(ReadReply(longer, again));
    EXPECT_EQ(WireOf(again, BlockForm::Reply), payload);
  }
}

TYPED_TEST(ParamBlockRoundTrip, SetFormAndSetPacket) {
  using Block = BlockImage<TypeParam::kind>;
  const BlockLayout& layout = LayoutOf(TypeParam::kind);
  if (layout.setCommand != 0) {
    const auto reply = NonZeroBytes(layout.replySize, 11);
    Block block;
    ASSERT_TRUE(ReadReply(reply, block));

    std::vector<std::uint8_t> expected = reply;
    if (TypeParam::kind == BlockKind::Management) expected.erase(expected.begin(), expected.begin() + 12);
    if (TypeParam::kind == BlockKind::WLan) expected.push_back(0);  // the copy's 65th WpaPSK byte
    ASSERT_EQ(expected.size(), layout.setSize);
    EXPECT_EQ(WireOf(block, BlockForm::Set), expected);

    CSend send;
    ASSERT_TRUE(BuildSetPacket(send, block));
    ASSERT_EQ(static_cast<std::size_t>(send.Length()), kMoHeaderSize + layout.setSize);
    MoPacketHeader header;
    std::memcpy(&header, send.Data(), sizeof header);
    EXPECT_EQ(std::memcmp(header.tag, "MO_M", 4), 0);
    const std::uint16_t command = header.command;  // copies: the header is packed
    const std::uint32_t length = header.payload_length;
    EXPECT_EQ(command, static_cast<std::uint16_t>(layout.setCommand));
    EXPECT_EQ(length, static_cast<std::uint32_t>(layout.setSize));
    EXPECT_EQ(PayloadOf(send), expected);

    if (layout.setSize == layout.replySize) {
      Block back;
      ASSERT_TRUE(ReadReply(expected, back));
      EXPECT_EQ(WireOf(back, BlockForm::Set), expected);
    }
  }
}

TEST(ParamBlockRoundTrip, WLanSetCarriesAll65WpaPskBytes) {
  WLanBlock block;
  const BlockField& psk = FieldOf(BlockKind::WLan, "WpaPSK");
  std::memset(block.bytes.data() + psk.offset, 'k', psk.width);
  const auto set = WireOf(block, BlockForm::Set);
  ASSERT_EQ(set.size(), 237u);
  EXPECT_EQ(set[236], 'k');
  EXPECT_EQ(WireOf(block, BlockForm::Reply).size(), 236u);
}

// A packet that cannot grow (a CSend never started) fails the append without writing.
TEST(ParamBlockRoundTrip, AppendToUnstartedPacketFails) {
  CSend send;
  EXPECT_FALSE(AppendBlock(send, DatetimeBlock{}, BlockForm::Set));
  EXPECT_EQ(send.Length(), 0);
}

TEST(ParamBlockText, StopsAtNulOrFieldEnd) {
  const BlockField& ddnsSvr = FieldOf(BlockKind::Net2, "DDNSSvr");
  Fields<BlockKind::Net2> b;
  b.Raw("DDNSSvr", {'a', 'b', 'c', 0, 'x', 'y', 'z'});
  EXPECT_EQ(ReadFieldText(ddnsSvr, b.image.bytes.data()), "abc");

  // A 21-byte text without a NUL reads as 21 characters, not into the next field.
  std::vector<std::uint8_t> payload(192, 0);
  for (std::size_t i = ddnsSvr.offset; i < ddnsSvr.offset + 21; ++i) payload[i] = 'S';
  payload[66] = 80;  // DDNSPort
  Net2Block block;
  ASSERT_TRUE(ReadReply(payload, block));
  EXPECT_EQ(TextOf(block, "DDNSSvr"), std::string(21, 'S'));
  EXPECT_EQ(NumOf(block, "DDNSPort"), 80u);
}

// A text set into a field replaces it whole: no tail of a longer earlier text stays behind it,
// and a text that does not fit with its NUL changes nothing.
TEST(ParamBlockText, WriteZeroFillsAndRefusesTooLong) {
  Fields<BlockKind::Net2> b;
  b.Text("DDNSPwd", "a-long-old-password");
  const BlockField& pwd = FieldOf(BlockKind::Net2, "DDNSPwd");
  ASSERT_TRUE(WriteFieldText(pwd, b.image.bytes.data(), "new"));
  const std::vector<std::uint8_t> field(b.image.bytes.begin() + static_cast<std::ptrdiff_t>(pwd.offset),
                                        b.image.bytes.begin() + static_cast<std::ptrdiff_t>(pwd.offset + pwd.width));
  std::vector<std::uint8_t> expected(21, 0);
  expected[0] = 'n';
  expected[1] = 'e';
  expected[2] = 'w';
  EXPECT_EQ(field, expected);
  EXPECT_FALSE(WriteFieldText(pwd, b.image.bytes.data(), std::string(21, 'x')));
  EXPECT_EQ(TextOf(b.image, "DDNSPwd"), "new");
  EXPECT_TRUE(WriteFieldText(pwd, b.image.bytes.data(), std::string(20, 'x')));
}

// Numbers by the field's type: byte orders, sign extension, and elements inside array fields.
TEST(ParamBlockNumbers, ByteOrderSignAndElements) {
  Fields<BlockKind::Management> m;
  m.Num("CameraPort", 80).Num("MotionSensitivity", 0xFFFFFFFFu);
  const auto& bytes = m.image.bytes;
  EXPECT_EQ(bytes[28], 0x00);  // big-endian
  EXPECT_EQ(bytes[29], 0x50);
  EXPECT_EQ(NumOf(m.image, "MotionSensitivity"), 0xFFFFFFFFu);
  std::uint32_t v = 0;
  EXPECT_FALSE(ReadFieldNumber(FieldOf(BlockKind::Management, "Schedule"), bytes.data(), v, 21));
  EXPECT_FALSE(ReadFieldNumber(FieldOf(BlockKind::Management, "Alias"), bytes.data(), v));
  Fields<BlockKind::Net2> n;
  n.Num("DDNSPort", 80);
  EXPECT_EQ(n.image.bytes[66], 0x50);  // little-endian
  EXPECT_EQ(n.image.bytes[67], 0x00);
  Fields<BlockKind::Ftp2> f;
  f.Num("Ftp2Mode", 200);
  EXPECT_EQ(SignedOf(f.image, "Ftp2Mode"), -56);
}

}  // namespace
}  // namespace corvane::test
