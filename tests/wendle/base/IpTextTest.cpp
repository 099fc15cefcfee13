#include "wendle/base/IpText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using wendle::CompareIp;
using wendle::IpBytes;

TEST(IpText, BytesToIpString) {
  EXPECT_EQ(wendle::BytesToIpString({192, 168, 1, 9}), "192.168.1.9");
  EXPECT_EQ(wendle::BytesToIpString({0, 0, 0, 0}), "0.0.0.0");
  EXPECT_EQ(wendle::BytesToIpString({255, 255, 255, 255}), "255.255.255.255");
  EXPECT_EQ(wendle::PackedToIpString(0xC0A80109u), "192.168.1.9");
}

TEST(IpText, IpStringToBytesTable) {
  struct Case {
    std::string text;
    bool ok;
    IpBytes bytes;
  };
  const Case cases[] = {
      {"192.168.1.9", true, {192, 168, 1, 9}},
      {"1.2.3.4.5", true, {1, 2, 3, 4}},  // the fourth part ends at a further "."
      {"0.0.0.0", true, {0, 0, 0, 0}},
      {"255.255.255.255", true, {255, 255, 255, 255}},
      {"300.1.1.1", false, {}},  // above 255: invalid, never wrapped to 44
      {"1.2.3.256", false, {}},
      {"1.2.3", false, {}},
      {"1..3.4", false, {}},
      {"1.2.3.", false, {}},
      {"", false, {}},
      {"a.b.c.d", false, {}},
      {"1.2.3.-4", false, {}},
      {" 1.2.3.4", true, {1, 2, 3, 4}},      // leading blanks, as the integer conversion allows
      {"0001.2.3.4", true, {1, 2, 3, 4}},
      {"0x10.$1F.+3.4", true, {16, 31, 3, 4}},
      {"0x100.1.1.1", false, {}},
      {"1.2.3.4 ", false, {}},
      {"1.2.3.-0", true, {1, 2, 3, 0}},
      {"1.2.3.-1", false, {}},              // not wrapped to 255
      {"$.1.1.1", false, {}},
      {"1.2.3.99999999999", false, {}},
  };
  for (const auto& c : cases) {
    IpBytes out{9, 9, 9, 9};
    EXPECT_EQ(wendle::TryIpStringToBytes(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.bytes) << c.text;
    } else {
      EXPECT_EQ(out, (IpBytes{9, 9, 9, 9})) << "unchanged on failure: " << c.text;
    }
  }
}

TEST(IpText, IsDottedDecimalTable) {
  const struct { const char* text; bool ok; } cases[] = {
      {"192.168.1.9", true}, {"0.0.0.0", true},     {"255.255.255.255", true}, {"010.1.1.1", true},
      {"1.2.3.4.5", false},  {"300.1.1.1", false},   {"1.2.3", false},          {"1..3.4", false},
      {"", false},           {" 1.2.3.4", false},    {"1.2.3.4 ", false},       {"0x10.1.1.1", false},
      {"+1.2.3.4", false},   {"1.2.3.4 -x", false},  {"1.2.3.-0", false},       {"1.2.3.4\r\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(wendle::IsDottedDecimal(c.text), c.ok) << c.text;
}

TEST(IpText, CompareIpTable) {
  struct Case {
    std::string a, b;
    int result;
  };
  const Case cases[] = {
      {"192.168.1.10", "192.168.1.9", 1},  // a text comparison would put it first
      {"192.168.1.9", "192.168.1.10", -1},
      {"10.0.0.1", "10.0.0.1", 0},
      {"10.0.0", "10.0.0.1", -1},
      {"10.0.0.1", "10.0.0", 1},
      {"2.0.0.0", "10.0.0.0", -1},
      {"x.0.0.1", "0.0.0.1", 0},  // a part that is not a number counts as 0
      {"", "", 0},
      {"", "0.0.0.0", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareIp(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

// Random addresses mixed with odd texts (fewer parts, empty parts, letters): the comparison must be a
// strict weak ordering, so std::sort stays inside the range and leaves a sorted list.
TEST(IpText, CompareIpIsAStrictWeakOrdering) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> octet(0, 255), kind(0, 9);
  std::vector<std::string> list;
  const char* odd[] = {"", "10.0.0", "9.0", "9", "10.0", "abc", "1..2.3", "1.2.3.4.5", "ABC", "10.0.0.x"};
  for (int i = 0; i < 2000; ++i) {
    if (kind(rng) == 0) {
      list.push_back(odd[octet(rng) % 10]);
    } else {
      list.push_back(std::to_string(octet(rng) % 12) + "." + std::to_string(octet(rng) % 3) + "." +
                     std::to_string(octet(rng)) + "." + std::to_string(octet(rng)));
    }
  }
  auto less = [](const std::string& a, const std::string& b) { return CompareIp(a, b) < 0; };
  std::sort(list.begin(), list.end(), less);
  for (size_t i = 1; i < list.size(); ++i) ASSERT_GE(CompareIp(list[i], list[i - 1]), 0) << i;

  // The axioms on random triples, with odd texts well represented.
  std::uniform_int_distribution<size_t> pick(0, list.size() - 1);
  for (int i = 0; i < 10000; ++i) {
    const std::string& a = list[pick(rng)];
    const std::string& b = list[pick(rng)];
    const std::string& c = list[pick(rng)];
    ASSERT_EQ(CompareIp(a, a), 0);
    ASSERT_EQ(CompareIp(a, b), -CompareIp(b, a)) << a << " / " << b;
    if (CompareIp(a, b) < 0 && CompareIp(b, c) < 0) {
      ASSERT_LT(CompareIp(a, c), 0) << a << b << c;
    }
    if (CompareIp(a, b) == 0 && CompareIp(b, c) == 0) {
      ASSERT_EQ(CompareIp(a, c), 0) << a << b << c;
    }
  }
  // The triple that makes a cycle under a mixed text/number rule.
  EXPECT_LT(CompareIp("9.0", "10.0"), 0);
  EXPECT_LT(CompareIp("9", "10.0"), 0);
  EXPECT_LT(CompareIp("9", "9.0"), 0);
}

TEST(IpText, CompareTextNoCase) {
  EXPECT_EQ(wendle::CompareTextNoCase("abc", "ABC"), 0);
  EXPECT_LT(wendle::CompareTextNoCase("ab", "ABC"), 0);
  EXPECT_GT(wendle::CompareTextNoCase("b", "A"), 0);
}

}  // namespace
