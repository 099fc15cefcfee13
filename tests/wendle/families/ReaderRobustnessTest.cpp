// Every reader over truncated and mutated replies, each held in a heap block of exactly its size so
// that AddressSanitizer reports any read past the end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "wendle/families/FamilyTable.h"
#include "wendle/families/MoiFamily.h"
#include "wendle/families/Sq610Family.h"

namespace {

std::vector<std::uint8_t> FullSq610Reply() {
  TDevInfo old;
  old.Mac = "001A2B3C4D5E";
  TDevInfo edited = old;
  edited.Name = "Name";
  edited.IP = "1.2.3.4";
  edited.DdnsHost = "host";
  edited.Dns2 = "5.6.7.8";
  std::vector<std::uint8_t> d(kSq610DatagramSize);
  BuildSq610Set(edited, old, d.data());  // the same item layout a reply has
  return d;
}

std::vector<std::uint8_t> FullMoiReply() {
  std::vector<std::uint8_t> d(23 + 195, 0x41);
  std::memcpy(d.data(), "MO_I", 4);
  d[4] = 1;
  d[5] = 0;
  d[15] = 195;
  d[16] = d[17] = d[18] = 0;
  d[23 + 54] = 4;
  return d;
}

bool ParseExact(const std::vector<std::uint8_t>& bytes, std::size_t size, TDevInfo* record) {
  std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size == 0 ? 1 : size]);
  if (size) std::memcpy(block.get(), bytes.data(), size);
  return ParseReply(block.get(), size, record);
}

}  // namespace

TEST(ReaderRobustness, EveryTruncationIsReadSafely) {
  const auto sq = FullSq610Reply();
  for (std::size_t n = 0; n <= sq.size(); ++n) {
    TDevInfo d;
    ParseExact(sq, n, &d);
  }
  const auto moi = FullMoiReply();
  for (std::size_t n = 0; n <= moi.size(); ++n) {
    TDevInfo d;
    EXPECT_EQ(ParseExact(moi, n, &d), n == moi.size()) << n;  // a cut 195-byte reply is dropped
  }
}

TEST(ReaderRobustness, MutatedRepliesAreReadSafelyAndTextsStayBounded) {
  std::mt19937 random(20261217);
  const std::vector<std::uint8_t> seeds[] = {FullSq610Reply(), FullMoiReply()};
  for (int round = 0; round < 4000; ++round) {
    std::vector<std::uint8_t> d = seeds[round % 2];
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) d[5 + random() % (d.size() - 5)] = static_cast<std::uint8_t>(random());
    d.resize(5 + random() % (d.size() - 4));
    TDevInfo r;
    if (!ParseExact(d, d.size(), &r)) continue;
    EXPECT_LE(r.Name.size(), 21u);
    EXPECT_LE(r.Mac.size(), 13u);
    EXPECT_LE(r.Version.size(), 31u);
    EXPECT_LE(r.DdnsHost.size(), 65u);
    EXPECT_LE(r.DdnsUser.size(), 65u);
    EXPECT_LE(r.DdnsPassword.size(), 16u);
  }
}
