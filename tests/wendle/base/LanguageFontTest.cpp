#include "wendle/base/LanguageFont.h"

#include <gtest/gtest.h>

namespace {

TEST(LanguageFont, Table) {
  struct Case {
    std::string code;
    int size_before;
    std::string name;
    int charset, size_after;
  };
  const Case cases[] = {
      {"cn", 8, "\xCB\xCE\xCC\xE5", 134, 9}, {"cn", 9, "\xCB\xCE\xCC\xE5", 134, 9},
      {"cn", 12, "\xCB\xCE\xCC\xE5", 134, 12}, {"b5", 8, "PMingLiU", 136, 9},
      {"jp", 8, "MS Mincho", 128, 9},      {"en", 9, "Tahoma", 1, 8},
      {"en", 8, "Tahoma", 1, 8},           {"xx", 10, "Tahoma", 1, 10},
  };
  for (const auto& c : cases) {
    wendle::FontSpec f{"Arial", 77, c.size_before};
    wendle::ApplyLanguageFontRule(c.code, f);
    EXPECT_EQ(f.name, c.name) << c.code;
    EXPECT_EQ(f.charset, c.charset) << c.code;
    EXPECT_EQ(f.size, c.size_after) << c.code << " " << c.size_before;
  }
}

TEST(LanguageFont, CodePageOfEachLanguage) {
  EXPECT_EQ(wendle::LanguageCodePage("cn"), 936u);
  EXPECT_EQ(wendle::LanguageCodePage("b5"), 950u);
  EXPECT_EQ(wendle::LanguageCodePage("jp"), 932u);
  EXPECT_EQ(wendle::LanguageCodePage("en"), 0u);  // the system's ANSI code page
  EXPECT_EQ(wendle::LanguageCodePage(""), 0u);
}

}  // namespace
