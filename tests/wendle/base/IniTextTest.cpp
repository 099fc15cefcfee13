#include "wendle/base/IniText.h"

#include <gtest/gtest.h>

namespace {

TEST(LanguageEscapes, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"A$nB", "A\r\nB"},
      {"A$$nB", "A$\r\nB"},   // "$n" is replaced before "$$"
      {"A$$tB", "A\tB"},      // "$$" becomes "$", which then forms "$t"
      {"A$$bB", "A$ B"},      // "$b" came first, so the "$" and "b" stay apart
      {"x$cy", "x=y"},
      {"$b$b", "  "},
      {"$t", "\t"},
      {"$$", "$"},
      {"$", "$"},
      {"$x", "$x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(wendle::ReplaceLanguageEscapes(c.first), c.second) << c.first;
}

TEST(IniText, ProfileReaderRules) {
  const std::string text =
      "; comment\r\n"
      "orphan=before any section\r\n"
      "[Form_frmInputauth]\r\n"
      "Caption = Validate\r\n"
      "btnUpgrade.caption=Upgrade\r\n"
      "\tLabel1.Caption\t=\t Account: \r\n"
      "Quoted=\"in quotes\"\r\n"
      "Inner=The \"Fixed IP\" mode\r\n"
      "Dup=first\r\n"
      "dup=second\r\n"
      "NoValue\r\n"
      "[ StrRes ]\n"
      "IDS_DEVCOUNT= Count:\n"
      "IDS_ERROR=\tError\n"
      "IDS_SPLIT=a=b\n"
      "[strres]\n"
      "IDS_LATER=hidden by the first section of that name\n";
  const wendle::IniText ini(text.data(), text.size());
  std::string v;
  EXPECT_TRUE(ini.Find("form_FRMINPUTAUTH", "caption", v));
  EXPECT_EQ(v, "Validate");
  EXPECT_EQ(ini.Read("Form_frmInputAuth", "btnUpgrade.Caption", "?"), "Upgrade");
  EXPECT_EQ(ini.Read("Form_frmInputAuth", "label1.caption", "?"), "Account:");
  EXPECT_EQ(ini.Read("Form_frmInputAuth", "Quoted", "?"), "in quotes");
  EXPECT_EQ(ini.Read("Form_frmInputAuth", "Inner", "?"), "The \"Fixed IP\" mode");
  EXPECT_EQ(ini.Read("Form_frmInputAuth", "DUP", "?"), "first");
  EXPECT_EQ(ini.Read("Form_frmInputAuth", "NoValue", "?"), "");
  EXPECT_EQ(ini.Read("Form_frmInputAuth", "missing", "default"), "default");
  EXPECT_EQ(ini.Read("StrRes", "IDS_DEVCOUNT", "?"), "Count:");
  EXPECT_EQ(ini.Read("StrRes", "IDS_ERROR", "?"), "Error");
  EXPECT_EQ(ini.Read("StrRes", "IDS_SPLIT", "?"), "a=b");
  EXPECT_EQ(ini.Read("StrRes", "IDS_LATER", "none"), "none");
  EXPECT_EQ(ini.Read("Nowhere", "orphan", "none"), "none");
  EXPECT_EQ(ini.Read("", "orphan", "none"), "none");
}

TEST(IniText, LongValueIsCutAt2047) {
  const std::string text = "[S]\r\nK=" + std::string(3000, 'v') + "\r\n";
  const wendle::IniText ini(text.data(), text.size());
  EXPECT_EQ(ini.Read("S", "K", "").size(), 2047u);
}

TEST(IniText, ReadLanguageValueAppliesEscapesToValueAndDefault) {
  const std::string text = "[StrRes]\r\nIDS_X=A$nB\r\n";
  const wendle::IniText ini(text.data(), text.size());
  EXPECT_EQ(wendle::ReadLanguageValue(ini, "strres", "ids_x", ""), "A\r\nB");
  EXPECT_EQ(wendle::ReadLanguageValue(ini, "StrRes", "IDS_Y", "c$bd"), "c d");
}

TEST(IniText, EmptyAndUnterminated) {
  const wendle::IniText empty(nullptr, 0);
  EXPECT_EQ(empty.Read("S", "K", "d"), "d");
  const std::string text = "[S";  // section line without "]", then end of data
  const wendle::IniText broken(text.data(), text.size());
  EXPECT_EQ(broken.Read("S", "K", "d"), "d");
}

}  // namespace
