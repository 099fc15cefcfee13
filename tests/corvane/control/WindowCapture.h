// Reading back what a window shows: its client area as 0xRRGGBB values (the window tests and the
// demo host's picture of its window).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace corvane::test {

// The client area as 0xRRGGBB values, top row first.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

inline Pixels ReadWindow(HWND window) {
  Pixels out;
  RECT client;
  GetClientRect(window, &client);
  out.width = client.right;
  out.height = client.bottom;
  HDC windowDc = GetDC(window);
  HDC memory = CreateCompatibleDC(windowDc);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = out.width;
  info.bmiHeader.biHeight = -out.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, out.width, out.height, windowDc, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(bits);
  out.rgb.assign(p, p + static_cast<std::size_t>(out.width) * out.height);
  for (std::uint32_t& v : out.rgb) v &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, windowDc);
  return out;
}

}  // namespace corvane::test
