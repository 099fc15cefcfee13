// Bitmaps for the bitmap controls: a picture with its own drawing context, its transparent colour
// (the colour of its bottom-left pixel) and the monochrome mask of a colour.
#pragma once
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>
#include <string>

namespace wendle::ui {

// A 24-bit picture, empty until it has a size. Copies are deep (Assign).
class TBitmap {
 public:
  TBitmap() = default;
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  bool Empty() const { return bitmap_ == nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // A picture of that size, filled with white; 0 x 0 empties it.
  void SetSize(int width, int height);
  // Copies the other picture (an empty one empties this).
  void Assign(const TBitmap& other);
  // Loads a .bmp file; false (and empty) when it cannot be read.
  bool LoadFromFile(const std::string& path);
  // The picture's drawing context (null while empty).
  HDC Canvas() const { return dc_; }
  COLORREF Pixel(int x, int y) const;
  void SetPixel(int x, int y, COLORREF color);
  void Fill(const RECT& rect, COLORREF color);
  // The colour of the bottom-left pixel, which the bitmap controls draw as transparent.
  COLORREF TransparentColor() const;

 private:
  void Adopt(HBITMAP bitmap, int width, int height);
  void Release();
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  int width_ = 0, height_ = 0;
};

// A monochrome picture: white where the source had the colour, black elsewhere.
class TMask {
 public:
  ~TMask();
  TMask(const TMask&) = delete;
  TMask& operator=(const TMask&) = delete;
  // The mask of `source` for `color`; null when the source is empty or the mask cannot be made.
  static std::unique_ptr<TMask> Of(const TBitmap& source, COLORREF color);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // True for a black mask pixel (an opaque pixel of the source); false outside the mask.
  bool Opaque(int x, int y) const;
  HDC Canvas() const { return dc_; }

 private:
  TMask() = default;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace wendle::ui
