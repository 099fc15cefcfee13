// Test tooling: draws a text the way a label of the same font shows it and saves it as a BMP, so that
// a test can look for that text in a picture of the display. The text comes in as the command
// line's UTF-16, never through the program's own conversions. Exit code 4 when a character of the
// text is drawn as the font's missing-glyph box (its glyph 0), which is how the system shows a
// character that neither the font nor a font linked to it has.
//   wendle_text_probe OUT.bmp FACE CHARSET POINTS RRGGBB TEXT
// FACE "*message" stands for the font of message boxes (the system's non-client metrics); CHARSET
// and POINTS are not used then.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool SaveBitmap(const std::wstring& path, const void* bits, int width, int height) {
  const DWORD stride = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4;
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + info.biSizeImage;
  HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(out, &file, sizeof file, &written, nullptr) && WriteFile(out, &info, sizeof info, &written, nullptr) &&
            WriteFile(out, bits, info.biSizeImage, &written, nullptr);
  CloseHandle(out);
  return ok;
}

// A text, or glyphs by their index, drawn black on the background with the DC's font.
struct Drawing {
  int width = 0, height = 0;
  std::vector<BYTE> bits;  // 24-bit rows, bottom-up, as a BMP file holds them
};

Drawing Draw(HDC dc, const wchar_t* text, int length, bool glyphIndices, COLORREF background) {
  Drawing drawing;
  SIZE size{};
  if (glyphIndices) {
    std::vector<WORD> indices(text, text + length);
    GetTextExtentPointI(dc, indices.data(), length, &size);
  } else {
    GetTextExtentPoint32W(dc, text, length, &size);
  }
  if (size.cx <= 0 || size.cy <= 0) return drawing;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return drawing;
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  RECT all{0, 0, size.cx, size.cy};
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SetBkColor(dc, background);
  SetTextColor(dc, RGB(0, 0, 0));
  ExtTextOutW(dc, 0, 0, glyphIndices ? ETO_GLYPH_INDEX : 0, nullptr, text, static_cast<UINT>(length), nullptr);
  GdiFlush();
  const std::size_t stride = ((static_cast<std::size_t>(size.cx) * 3 + 3) / 4) * 4;
  const BYTE* first = static_cast<const BYTE*>(bits);
  drawing.bits.assign(first, first + stride * static_cast<std::size_t>(size.cy));
  drawing.width = size.cx;
  drawing.height = size.cy;
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  return drawing;
}

bool Same(const Drawing& a, const Drawing& b) { return a.width == b.width && a.height == b.height && a.bits == b.bits; }

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 7) {
    std::fprintf(stderr, "usage: wendle_text_probe OUT.bmp FACE CHARSET POINTS RRGGBB TEXT\n");
    return 2;
  }
  const std::wstring out = argv[1], face = argv[2], text = argv[6];
  const int charset = _wtoi(argv[3]), points = _wtoi(argv[4]);
  const unsigned long rgb = std::wcstoul(argv[5], nullptr, 16);
  const COLORREF background = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);

  HDC screen = GetDC(nullptr);
  const int height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
  HFONT font = nullptr;
  if (face == L"*message" || face == L"*caption") {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
      font = CreateFontIndirectW(face == L"*message" ? &metrics.lfMessageFont : &metrics.lfCaptionFont);
  } else {
    font = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, static_cast<DWORD>(charset), OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
  }
  if (!font) {
    std::fprintf(stderr, "no font %ls\n", face.c_str());
    return 1;
  }
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old_font = SelectObject(dc, font);
  wchar_t chosen[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, chosen);

  // Each character alone against the missing-glyph box: the font's own glyph list does not know
  // the fonts linked to it, the drawing does.
  const wchar_t missingGlyph = 0;
  const Drawing box = Draw(dc, &missingGlyph, 1, true, background);
  int missing = 0;
  for (wchar_t c : text) missing += Same(Draw(dc, &c, 1, false, background), box);
  std::fprintf(stderr, "font %ls, %d of %d characters drawn as missing-glyph boxes\n", chosen, missing,
               static_cast<int>(text.size()));

  const Drawing drawing = Draw(dc, text.c_str(), static_cast<int>(text.size()), false, background);
  const bool saved = !drawing.bits.empty() && SaveBitmap(out, drawing.bits.data(), drawing.width, drawing.height);
  SelectObject(dc, old_font);
  DeleteObject(font);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  LocalFree(argv);
  if (!saved) return 1;
  return missing > 0 ? 4 : 0;
}
