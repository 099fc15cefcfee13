#include "wendle/base/StringCache.h"

#include <gtest/gtest.h>

namespace {

TEST(StringCache, KeepsFoundTextsAndRereadsEmptyOnes) {
  wendle::StringCache cache;
  int reads = 0;
  auto load = [&](const std::string& id) {
    ++reads;
    return id == "IDS_ERROR" ? std::string("Error") : std::string();
  };
  EXPECT_EQ(cache.Get("IDS_ERROR", load), "Error");
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(cache.Get("ids_error", load), "Error");  // ids compared without regard to case
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(cache.Get("IDS_ABSENT", load), "");
  EXPECT_EQ(cache.Get("IDS_ABSENT", load), "");
  EXPECT_EQ(reads, 3);  // an absent id is read every time
  EXPECT_EQ(cache.Get("", load), "");
  EXPECT_EQ(cache.Size(), 1u);
}

}  // namespace
