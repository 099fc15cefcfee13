#include "wendle/base/SplitString.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  std::string text, sep;
  std::vector<std::string> fields;
};

TEST(SplitString, Table) {
  const SplitCase cases[] = {
      {"a,,b,", ",", {"a", "", "b", ""}},
      {"", ",", {""}},
      {"abc", ";", {"abc"}},
      {",", ",", {"", ""}},
      {"192.168.1.10", ".", {"192", "168", "1", "10"}},
      {"a<>b<><>c", "<>", {"a", "b", "", "c"}},  // separator longer than one character
      {"a<b>c", "<>", {"a<b>c"}},
      {"ab", "", {"ab"}},  // an empty separator never occurs
  };
  for (const auto& c : cases) {
    std::vector<std::string> list;
    wendle::SplitString(c.text, c.sep, list);
    EXPECT_EQ(list, c.fields) << "text '" << c.text << "' sep '" << c.sep << "'";
  }
}

TEST(SplitString, AppendsToTheList) {
  std::vector<std::string> list{"kept"};
  wendle::SplitString("x,y", ",", list);
  EXPECT_EQ(list, (std::vector<std::string>{"kept", "x", "y"}));
}

}  // namespace
