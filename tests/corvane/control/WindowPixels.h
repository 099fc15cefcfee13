// Reading back what a window shows, and comparing it with a decoded camera picture, for the
// tests of the video window under Wine.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "corvane/media/JpegFrame.h"
#include "tests/corvane/control/TestContainer.h"
#include "tests/corvane/control/WindowCapture.h"

namespace corvane::test {

// The decoded picture of a frame as 0xRRGGBB, top row first.
inline Pixels Decoded(const std::vector<std::uint8_t>& jpeg) {
  Pixels out;
  std::uint8_t* bgr = nullptr;
  std::uint16_t w = 0, h = 0;
  EXPECT_TRUE(DecodeJpegFrame(jpeg.data(), static_cast<std::uint32_t>(jpeg.size()), &bgr, &w, &h, true, false));
  out.width = w;
  out.height = h;
  for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
    out.rgb.push_back((bgr[i * 3 + 2] << 16) | (bgr[i * 3 + 1] << 8) | bgr[i * 3]);
  FreeJpegImage(bgr);
  return out;
}

// Window pixels inside the frame that are not the picture's pixel at the scaled place or one
// next to it (the stretch may round either way).
inline int PixelsUnlikeThePicture(const Pixels& shown, const Pixels& picture) {
  int wrong = 0;
  for (int y = 1; y < shown.height - 1; ++y)
    for (int x = 1; x < shown.width - 1; ++x) {
      const int sx = x * picture.width / shown.width;
      const int sy = y * picture.height / shown.height;
      bool close = false;
      for (int dy = -1; dy <= 1 && !close; ++dy)
        for (int dx = -1; dx <= 1 && !close; ++dx) {
          const int px = sx + dx, py = sy + dy;
          close = px >= 0 && py >= 0 && px < picture.width && py < picture.height &&
                  picture.At(px, py) == shown.At(x, y);
        }
      if (!close) ++wrong;
    }
  return wrong;
}

// The media thread paints each new frame itself: wait (bounded) until the window shows it.
inline void ExpectPictureFillsWindow(HWND window, const Pixels& picture) {
  int wrong = -1;
  TestContainer::PumpUntil([&] { return (wrong = PixelsUnlikeThePicture(ReadWindow(window), picture)) == 0; }, 3000);
  EXPECT_EQ(wrong, 0) << "pixels unlike the picture";
}

}  // namespace corvane::test
