// Every block: a full reply read and written back in reply form gives the same bytes; its set form
// is the reply form without the read-only fields (ManagementParams) or with the 65th WpaPSK byte
// (WLanParams); BuildSetPacket wraps it in the block's "MO_M" set command; reading the set form
// back (where it equals the reply form) gives the same block.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "tests/corvane/core/BlockTestSupport.h"

namespace {

template <class Block>
class ParamBlockRoundTrip : public ::testing::Test {};

using AllReplies = ::testing::Types<ManagementParams, Net2Params, Mail2Params, WLanParams, Ftp2Params,
                                    DatetimeParams, OtherDevicesParams, DDNSStatusReply, UPNPStatusReply>;
TYPED_TEST_SUITE(ParamBlockRoundTrip, AllReplies);

TYPED_TEST(ParamBlockRoundTrip, ReplyReadsAndWritesBackUnchanged) {
  using Traits = ParamBlockTraits<TypeParam>;
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    const auto payload = NonZeroBytes(Traits::kReplySize, seed);
    TypeParam block;
    ASSERT_TRUE(ReadReply(payload, block));
    EXPECT_EQ(WireOf(block, BlockForm::Reply), payload);

    // Bytes after the last field change nothing.
    auto longer = payload;
    longer.insert(longer.end(), {1, 2, 3});
    TypeParam again;
    ASSERT_TRUE(ReadReply(longer, again));
    EXPECT_EQ(WireOf(again, BlockForm::Reply), payload);
  }
}

TYPED_TEST(ParamBlockRoundTrip, SetFormAndSetPacket) {
  using Traits = ParamBlockTraits<TypeParam>;
  if constexpr (Traits::kSetCommand != 0) {
    const auto reply = NonZeroBytes(Traits::kReplySize, 11);
    TypeParam block;
    ASSERT_TRUE(ReadReply(reply, block));

    std::vector<std::uint8_t> expected = reply;
    if (std::is_same<TypeParam, ManagementParams>::value) expected.erase(expected.begin(), expected.begin() + 12);
    if (std::is_same<TypeParam, WLanParams>::value) expected.push_back(0);  // the copy's 65th WpaPSK byte
    ASSERT_EQ(static_cast<int>(expected.size()), Traits::kSetSize);
    EXPECT_EQ(WireOf(block, BlockForm::Set), expected);

    CSend send;
    ASSERT_TRUE(BuildSetPacket(send, block));
    ASSERT_EQ(send.Length(), kMoHeaderSize + Traits::kSetSize);
    MoPacketHeader header;
    std::memcpy(&header, send.Data(), sizeof header);
    EXPECT_EQ(std::memcmp(header.tag, "MO_M", 4), 0);
    const std::uint16_t command = header.command;  // copies: the header is packed
    const std::uint32_t length = header.payload_length;
    EXPECT_EQ(command, static_cast<std::uint16_t>(Traits::kSetCommand));
    EXPECT_EQ(length, static_cast<std::uint32_t>(Traits::kSetSize));
    EXPECT_EQ(PayloadOf(send), expected);

    if (Traits::kSetSize == Traits::kReplySize) {
      TypeParam back;
      ASSERT_TRUE(ReadReply(expected, back));
      EXPECT_EQ(WireOf(back, BlockForm::Set), expected);
    }
  }
}

TEST(ParamBlockRoundTrip, WLanSetCarriesAll65WpaPskBytes) {
  WLanParams block;
  std::memset(block.WpaPSK, 'k', sizeof block.WpaPSK);
  const auto set = WireOf(block, BlockForm::Set);
  ASSERT_EQ(set.size(), 237u);
  EXPECT_EQ(set[236], 'k');
  EXPECT_EQ(WireOf(block, BlockForm::Reply).size(), 236u);
}

// A packet that cannot grow (a CSend never started) fails the append without writing.
TEST(ParamBlockRoundTrip, AppendToUnstartedPacketFails) {
  CSend send;
  EXPECT_FALSE(AppendParamBlock(send, DatetimeParams{}, BlockForm::Set));
  EXPECT_EQ(send.Length(), 0);
}

TEST(ParamBlockText, StopsAtNulOrFieldEnd) {
  const char withNul[8] = {'a', 'b', 'c', 0, 'x', 'y', 'z', 0};
  EXPECT_EQ(BlockText(withNul), "abc");
  const char full[5] = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(BlockText(full), "hello");
  EXPECT_EQ(BlockText(nullptr, 4), "");

  // A 21-byte text without a NUL reads as 21 characters, not into the next field.
  std::vector<std::uint8_t> payload(192, 0);
  for (int i = 45; i < 66; ++i) payload[static_cast<std::size_t>(i)] = 'S';  // DDNSSvr
  payload[66] = 80;                                                      // DDNSPort
  Net2Params block;
  ASSERT_TRUE(ReadReply(payload, block));
  EXPECT_EQ(BlockText(block.DDNSSvr), std::string(21, 'S'));
  EXPECT_EQ(block.DDNSPort, 80);
}

}  // namespace
