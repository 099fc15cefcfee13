// Replies cut at every length: a reply is accepted exactly when it holds every required field,
// and of the optional fields only those wholly before the cut are read; from the field the cut
// falls into on, every field counts as missing (zero), even one short enough to fit in what is
// left. Bytes after the last field are ignored.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/corvane/core/BlockTestSupport.h"

namespace corvane::test {
namespace {

// Where the required part of each reply ends, and where each optional field ends, as reply
// offsets.
template <BlockKind K> struct CutPlan;
template <> struct CutPlan<BlockKind::Management> {
  // ScheduleEnabled, then the 84-byte schedule as one field.
  static std::vector<int> OptionalEnds() { return {2423, 2507}; }
  static constexpr int kRequiredEnd = 2422;
};
template <> struct CutPlan<BlockKind::Net2> {
  static std::vector<int> OptionalEnds() { return {192}; }
  static constexpr int kRequiredEnd = 151;
};
template <> struct CutPlan<BlockKind::Mail2> {
  static std::vector<int> OptionalEnds() { return {125}; }
  static constexpr int kRequiredEnd = 123;
};
template <> struct CutPlan<BlockKind::WLan> {
  static std::vector<int> OptionalEnds() { return {165, 166, 167, 168, 169, 170, 171, 172, 236}; }
  static constexpr int kRequiredEnd = 164;
};
template <> struct CutPlan<BlockKind::Ftp2> {
  static std::vector<int> OptionalEnds() { return {268}; }
  static constexpr int kRequiredEnd = 266;
};
template <> struct CutPlan<BlockKind::Datetime> {
  static std::vector<int> OptionalEnds() { return {}; }
  static constexpr int kRequiredEnd = 76;
};
template <> struct CutPlan<BlockKind::OtherDevices> {
  // Entries 4 to 8, field by field: Msid 13, Alias 21, Host 65, Port 2, User 13, Pwd 13, Mode 1.
  static std::vector<int> OptionalEnds() {
    std::vector<int> ends;
    for (int entry = 4; entry < 9; ++entry)
      for (int end : {13, 34, 99, 101, 114, 127, 128}) ends.push_back(128 * entry + end);
    return ends;
  }
  static constexpr int kRequiredEnd = 512;
};
template <> struct CutPlan<BlockKind::DdnsStatusReply> {
  static std::vector<int> OptionalEnds() { return {2, 202}; }
  static constexpr int kRequiredEnd = 1;
};
template <> struct CutPlan<BlockKind::UpnpStatusReply> {
  static std::vector<int> OptionalEnds() { return {}; }
  static constexpr int kRequiredEnd = 1;
};

template <class Tag>
class ParamBlockCut : public ::testing::Test {};

TYPED_TEST_SUITE(ParamBlockCut, AllBlockKinds);

TYPED_TEST(ParamBlockCut, EveryCutLength) {
  using Plan = CutPlan<TypeParam::kind>;
  const int size = static_cast<int>(LayoutOf(TypeParam::kind).replySize);
  std::vector<int> ends = Plan::OptionalEnds();
  ends.push_back(Plan::kRequiredEnd);
  std::sort(ends.begin(), ends.end());
  ASSERT_EQ(ends.back(), size) << "the plan must end where the reply ends";

  const std::vector<std::uint8_t> full = NonZeroBytes(static_cast<std::size_t>(size) + 5, size);
  for (int cut = 0; cut <= size + 5; ++cut) {
    SCOPED_TRACE(::testing::Message() << "reply of " << cut << " bytes");
    const std::vector<std::uint8_t> payload(full.begin(), full.begin() + cut);
    BlockImage<TypeParam::kind> block;
    const bool accepted = ReadReply(payload, block);
    ASSERT_EQ(accepted, cut >= Plan::kRequiredEnd);
    // The fields read are exactly those that end at or before the last field boundary within the
    // cut: the block written back in reply form shows the payload up to there and zeros after it.
    int kept = 0;
    if (accepted)
      for (int end : ends)
        if (end <= cut) kept = end;
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(size), 0);
    std::copy(full.begin(), full.begin() + kept, expected.begin());
    ASSERT_EQ(WireOf(block, BlockForm::Reply), expected);
  }
}

}  // namespace
}  // namespace corvane::test
