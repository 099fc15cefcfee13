// The listening window of a search: its end 1000 ms after it was last opened (across the tick's
// wrap), the cameras that count as new, and the limit of cameras per search.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "corvane/search/SearchWindow.h"

namespace corvane::test {
namespace {

struct Id {
  char bytes[13] = {};
  explicit Id(const char* text, std::size_t n = 0) { std::memcpy(bytes, text, n ? n : std::strlen(text)); }
};

TEST(SearchWindow, EndsAThousandMillisecondsAfterItWasOpened) {
  for (std::uint32_t start : {0u, 123456u, 0xFFFFFF00u}) {  // the last one wraps
    SearchWindow window(start);
    EXPECT_FALSE(window.Ended(start)) << start;
    EXPECT_FALSE(window.Ended(start + 999)) << start;
    EXPECT_TRUE(window.Ended(start + 1000)) << start;
    EXPECT_TRUE(window.Ended(start + 5000)) << start;
    window.Reopen(start + 900);
    EXPECT_FALSE(window.Ended(start + 1899)) << start;
    EXPECT_TRUE(window.Ended(start + 1900)) << start;
  }
}

TEST(SearchWindow, AnIdCountsOnceComparedAsText) {
  SearchWindow window(0);
  EXPECT_TRUE(window.AddCamera(Id("CAM1").bytes));
  EXPECT_FALSE(window.AddCamera(Id("CAM1").bytes));
  // Bytes behind the terminator do not make another camera.
  EXPECT_FALSE(window.AddCamera(Id("CAM1\0xyz", 8).bytes));
  EXPECT_TRUE(window.AddCamera(Id("CAM2").bytes));
  // A full 13-byte id without a terminator is read within its field.
  EXPECT_TRUE(window.AddCamera(Id("ABCDEFGHIJKLM").bytes));
  EXPECT_FALSE(window.AddCamera(Id("ABCDEFGHIJKLM").bytes));
  EXPECT_EQ(window.Cameras(), 3u);
}

TEST(SearchWindow, KeepsAtMostTheLimitOfCameras) {
  SearchWindow window(0);
  char text[16];
  for (std::size_t i = 0; i < kMaxSearchCameras; ++i) {
    std::snprintf(text, sizeof text, "C%06zu", i);
    ASSERT_TRUE(window.AddCamera(Id(text).bytes)) << i;
  }
  EXPECT_FALSE(window.AddCamera(Id("ONE MORE").bytes));
  EXPECT_EQ(window.Cameras(), kMaxSearchCameras);
}

}  // namespace
}  // namespace corvane::test
