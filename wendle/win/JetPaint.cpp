#include "wendle/win/JetPaint.h"

#include "wendle/win/WinText.h"

namespace wendle::ui {

void DrawTransparent(HDC dc, int width, int height, const TBitmap& image) {
  if (image.Empty() || width <= 0 || height <= 0) return;
  // 1. What the canvas shows now.
  TBitmap background;
  background.SetSize(width, height);
  BitBlt(background.Canvas(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
  // 2. The image on a field of its transparent colour.
  const COLORREF transparent = image.TransparentColor();
  TBitmap picture;
  picture.SetSize(width, height);
  picture.Fill(RECT{0, 0, width, height}, transparent);
  BitBlt(picture.Canvas(), 0, 0, image.Width(), image.Height(), image.Canvas(), 0, 0, SRCCOPY);
  // 3. Its mask: white where transparent.
  const auto mask = TMask::Of(picture, transparent);
  if (!mask || background.Empty() || picture.Empty()) return;
  // 4. Background where transparent, image elsewhere.
  SetBkColor(background.Canvas(), RGB(255, 255, 255));
  SetTextColor(background.Canvas(), RGB(0, 0, 0));
  BitBlt(background.Canvas(), 0, 0, width, height, mask->Canvas(), 0, 0, SRCAND);
  SetBkColor(picture.Canvas(), RGB(255, 255, 255));
  SetTextColor(picture.Canvas(), RGB(0, 0, 0));
  BitBlt(picture.Canvas(), 0, 0, width, height, mask->Canvas(), 0, 0, 0x220326);  // image AND NOT mask
  BitBlt(background.Canvas(), 0, 0, width, height, picture.Canvas(), 0, 0, SRCPAINT);
  BitBlt(dc, 0, 0, width, height, background.Canvas(), 0, 0, SRCCOPY);
}

void DrawCaption(HDC dc, int width, int height, const std::string& caption, const FontSpec& font, bool pressed) {
  if (caption.empty()) return;
  // Cut in characters, not bytes: a double-byte character of the edition's code page stays whole.
  std::wstring text = ToWide(caption);
  if (text.size() > kCaptionCharacters) {
    std::size_t keep = kCaptionCharacters;
    if (IS_HIGH_SURROGATE(text[keep - 1])) --keep;
    text.resize(keep);
  }
  const int pixels = -MulDiv(font.size, GetDeviceCaps(dc, LOGPIXELSY), 72);
  // The control's font with its style and colour.
  HFONT handle = CreateFontW(pixels, 0, 0, 0, font.style & fsBold ? FW_BOLD : FW_NORMAL, (font.style & fsItalic) != 0,
                             (font.style & fsUnderline) != 0, (font.style & fsStrikeOut) != 0,
                             static_cast<DWORD>(font.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, ToWide(font.name).c_str());
  HGDIOBJ old = SelectObject(dc, handle);
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF color = SetTextColor(dc, ColorToRGB(font.color));
  RECT r{0, 0, width, height};
  if (pressed) OffsetRect(&r, 1, 1);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  SetTextColor(dc, color);
  SetBkMode(dc, mode);
  SelectObject(dc, old);
  DeleteObject(handle);
}

}  // namespace wendle::ui
