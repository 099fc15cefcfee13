/*
 * Checks EncodeBase64 against known texts, a length formula and the output of another encoder; the
 * text is padded and broken by CR LF into lines of 76 characters, with no break at the end.
 */
#include "wendle/base/Base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64, KnownVectors) {
  // The last input ends in a zero byte, so its length is given; the zero has to be encoded like
  // other bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},       {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {"admin:", "YWRtaW46"}, {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& c : cases) EXPECT_EQ(wendle::EncodeBase64(c.first), c.second) << c.first;
}

TEST(Base64, LineBreakAfter57Bytes) {
  // 57 bytes are 19 groups of 3 and give 19 * 4 = 76 characters, one full line; byte 58 opens a
  // second line.
  const std::string b57(57, 'a'), b58(58, 'a');
  const std::string e57 = wendle::EncodeBase64(b57);
  EXPECT_EQ(e57.size(), 76u);
  EXPECT_EQ(e57.find('\r'), std::string::npos);
  const std::string e58 = wendle::EncodeBase64(b58);
  ASSERT_EQ(e58.size(), 76u + 2 + 4);
  EXPECT_EQ(e58.substr(0, 76), e57);
  EXPECT_EQ(e58.substr(76), "\r\nYQ==");
}

TEST(Base64, LengthFormulaAndLineShape) {
  for (size_t n = 1; n <= 400; ++n) {
    std::string in(n, '\0');
    for (size_t i = 0; i < n; ++i) in[i] = static_cast<char>(i * 31 + 7);
    const std::string out = wendle::EncodeBase64(in);
    // For n = 58 this is 4 * 20 + 2 * 1 = 82. Taking n - 1 keeps 57 bytes free of a break, and is
    // why n starts at 1.
    ASSERT_EQ(out.size(), 4 * ((n + 2) / 3) + 2 * ((n - 1) / 57)) << n;
    size_t line = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\r') {
        ASSERT_EQ(line, 76u) << n;
        ASSERT_EQ(out[i + 1], '\n');
        ++i;
        line = 0;
      } else {
        ++line;
      }
    }
    // A last line of length 0 would mean a break at the very end.
    ASSERT_GT(line, 0u);
    ASSERT_LE(line, 76u);
  }
}

// Expected text made by Python's base64.encodebytes (76-character lines), CR LF between lines.
TEST(Base64, MatchesIndependentEncoder) {
  std::string in(200, '\0');
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<char>((i * 7 + 3) & 255);
  EXPECT_EQ(wendle::EncodeBase64(in),
            "AwoRGB8mLTQ7QklQV15lbHN6gYiPlp2kq7K5wMfO1dzj6vH4/wYNFBsiKTA3PkVMU1phaG92fYSL\r\nkpmgp661vMPK0djf5u30+wIJEBceJSwzOkFIT1ZdZGtyeYCHjpWco6qxuL/GzdTb4unw9/4FDBMa\r\nISgvNj1ES1JZYGdudXyDipGYn6attLvCydDX3uXs8/oBCA8WHSQrMjlAR05VXGNqcXh/ho2Um6Kp\r\nsLe+xczT2uHo7/b9BAsSGSAnLjU8Q0pRWF9mbXQ=");
}

}  // namespace
