/*
 * Keeps each picture as a GDI bitmap that stays selected into its own memory context, so drawing,
 * pixel access and copying all go through that context. New pictures pass through SetSize, which
 * has Adopt drop the old one and take the new; loading and assigning then copy pixels over the
 * white field. TMask::Of reads a picture through its context to build a one-bit mask, which Opaque
 * tests by point.
 */
#include "wendle/win/Graphics.h"

#include <cstdlib>

namespace wendle::ui {

namespace {

// A fixed 24-bit format, whatever the display uses, keeps colours exact, which the mask's colour
// comparison relies on.
HBITMAP NewPicture(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

}  // namespace

TBitmap::~TBitmap() { Release(); }

void TBitmap::Release() {
  if (dc_) {
    // A bitmap cannot be deleted while it is selected into a context, so the original one goes
    // back first.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  dc_ = nullptr;
  old_ = nullptr;
  width_ = height_ = 0;
}

// Takes ownership of the bitmap even on failure: without a context it is deleted and the picture
// stays empty.
void TBitmap::Adopt(HBITMAP bitmap, int width, int height) {
  Release();
  if (!bitmap) return;
  dc_ = CreateCompatibleDC(nullptr);
  if (!dc_) {
    DeleteObject(bitmap);
    return;
  }
  bitmap_ = bitmap;
  old_ = SelectObject(dc_, bitmap_);
  width_ = width;
  height_ = height;
}

void TBitmap::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    Release();
    return;
  }
  Adopt(NewPicture(width, height), width, height);
  Fill(RECT{0, 0, width, height}, RGB(255, 255, 255));
}

void TBitmap::Assign(const TBitmap& other) {
  // SetSize would wipe the pixels before they could be copied from itself.
  if (&other == this) return;
  if (other.Empty()) {
    Release();
    return;
  }
  SetSize(other.width_, other.height_);
  if (dc_) BitBlt(dc_, 0, 0, width_, height_, other.dc_, 0, 0, SRCCOPY);
}

bool TBitmap::LoadFromFile(const std::string& path) {
  auto* loaded = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (!loaded) {
    Release();
    return false;
  }
  BITMAP info{};
  GetObjectA(loaded, sizeof info, &info);
  const int width = info.bmWidth, height = std::abs(info.bmHeight);
  // The loaded bitmap only serves as a source: its pixels are converted to 24 bits by the copy
  // below.
  SetSize(width, height);
  HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(source, loaded);
  if (dc_) BitBlt(dc_, 0, 0, width, height, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(loaded);
  return !Empty();
}

COLORREF TBitmap::Pixel(int x, int y) const { return dc_ ? GetPixel(dc_, x, y) : CLR_INVALID; }

void TBitmap::SetPixel(int x, int y, COLORREF color) {
  if (dc_) ::SetPixel(dc_, x, y, color);
}

// The rectangle's right and bottom edges are excluded, so {0, 0, width, height} covers exactly the
// picture.
void TBitmap::Fill(const RECT& rect, COLORREF color) {
  if (!dc_) return;
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc_, &rect, brush);
  DeleteObject(brush);
}

COLORREF TBitmap::TransparentColor() const { return Empty() ? RGB(255, 255, 255) : Pixel(0, height_ - 1); }

TMask::~TMask() {
  if (dc_) {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
}

std::unique_ptr<TMask> TMask::Of(const TBitmap& source, COLORREF color) {
  if (source.Empty()) return nullptr;
  std::unique_ptr<TMask> mask(new TMask);
  mask->bitmap_ = CreateBitmap(source.Width(), source.Height(), 1, 1, nullptr);
  mask->dc_ = CreateCompatibleDC(nullptr);
  if (!mask->bitmap_ || !mask->dc_) return nullptr;  // the destructor frees what was made
  mask->old_ = SelectObject(mask->dc_, mask->bitmap_);
  mask->width_ = source.Width();
  mask->height_ = source.Height();
  // A colour-to-monochrome copy turns pixels of the source's background colour white, all others black.
  const COLORREF before = SetBkColor(source.Canvas(), color);
  const BOOL copied = BitBlt(mask->dc_, 0, 0, mask->width_, mask->height_, source.Canvas(), 0, 0, SRCCOPY);
  // The background colour belongs to the source's context, so it is put back even after a failed
  // copy.
  SetBkColor(source.Canvas(), before);
  if (!copied) return nullptr;
  return mask;
}

bool TMask::Opaque(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return GetPixel(dc_, x, y) == RGB(0, 0, 0);
}

}  // namespace wendle::ui
