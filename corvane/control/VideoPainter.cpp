/*
 * Paints the control window from the shared control state. DrawVideo takes FrameLock once for the
 * whole paint, and DrawPicture and DrawText rely on that lock, so the picture, the window handle
 * and the cached drawing data cannot change halfway. Attach must have supplied a window first;
 * until then, and after Detach, a paint returns at once. The DrawDib context and the font outlive
 * single paints and are freed with the painter.
 */
#include "corvane/control/VideoPainter.h"

#include <vfw.h>

#include <cstring>

#include "corvane/control/VideoOverlay.h"
#include "corvane/core/ResultCodes.h"

namespace corvane {

VideoPainter::VideoPainter(std::shared_ptr<ControlState> state) : state_(std::move(state)) {}

VideoPainter::~VideoPainter() {
  if (drawDib_) DrawDibClose(static_cast<HDRAWDIB>(drawDib_));
  if (font_) DeleteObject(font_);
}

void VideoPainter::Attach(HWND window) {
  std::lock_guard<std::mutex> lock(state_->FrameLock);
  window_ = window;
  if (!drawDib_) drawDib_ = DrawDibOpen();
  // Zeroed sizes match no real picture, so the next paint prepares DrawDib afresh for the new
  // window.
  drawnImageWidth_ = drawnImageHeight_ = drawnClientWidth_ = drawnClientHeight_ = 0;
}

// Taking the lock waits for a running paint to finish, so the old window is no longer drawn on
// once this returns. The DrawDib context stays for a later Attach.
void VideoPainter::Detach() {
  std::lock_guard<std::mutex> lock(state_->FrameLock);
  window_ = nullptr;
}

void VideoPainter::DrawVideo() {
  std::lock_guard<std::mutex> lock(state_->FrameLock);
  if (!window_) return;
  HDC dc = GetDC(window_);
  if (!dc) return;
  RECT client;
  GetClientRect(window_, &client);
  if (state_->Picture.image) {
    SetBkMode(dc, TRANSPARENT);
    DrawPicture(dc, client);
    if (state_->OSD != 0) DrawText(dc, client);
  } else {
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  // Drawn last, so that neither the picture nor the text covers the frame.
  HBRUSH frame = CreateSolidBrush(FocusFrameColour(state_->HasFocus != 0));
  FrameRect(dc, &client, frame);
  DeleteObject(frame);
  ReleaseDC(window_, dc);
}

void VideoPainter::DrawPicture(HDC dc, const RECT& client) {
  const ShownPicture& picture = state_->Picture;
  const int width = picture.width;
  const int height = picture.height;
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;  // bottom row first
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(width) * height * 3;
  // A bitmap's rows start at multiples of 4 bytes; the decoded picture's rows follow each other
  // without padding, so other widths are drawn from a padded copy.
  const std::uint8_t* bits = picture.image.get();
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  // Rounds up to the next multiple of 4: a width of 322 gives 966 bytes, padded to 968, while 320
  // gives 960 and needs no copy.
  const std::size_t stride = (row + 3) & ~std::size_t{3};
  if (stride != row) {
    paddedRows_.resize(stride * height);
    for (int y = 0; y < height; ++y) std::memcpy(&paddedRows_[y * stride], bits + y * row, row);
    bits = paddedRows_.data();
    header.biSizeImage = static_cast<DWORD>(stride * height);
  }
  const auto clientWidth = static_cast<std::int16_t>(client.right);
  const auto clientHeight = static_cast<std::int16_t>(client.bottom);
  auto* dib = static_cast<HDRAWDIB>(drawDib_);
  // DrawDib is prepared again only when one of the four sizes differs from the last paint; frames
  // of an unchanged size go straight to the draw.
  if (picture.width != drawnImageWidth_ || picture.height != drawnImageHeight_ || clientWidth != drawnClientWidth_ ||
      clientHeight != drawnClientHeight_) {
    drawnImageWidth_ = picture.width;
    drawnImageHeight_ = picture.height;
    drawnClientWidth_ = clientWidth;
    drawnClientHeight_ = clientHeight;
    DrawDibBegin(dib, dc, drawnClientWidth_, drawnClientHeight_, &header, width, height, DDF_SAME_HDC | DDF_SAME_DRAW);
  }
  // Shrinking drops surplus rows and columns instead of combining their colours bitwise, which
  // would spoil a photographic picture.
  SetStretchBltMode(dc, COLORONCOLOR);
  DrawDibDraw(dib, dc, 0, 0, drawnClientWidth_, drawnClientHeight_, &header, const_cast<std::uint8_t*>(bits), 0, 0,
              width, height, 0);
}

void VideoPainter::DrawText(HDC dc, const RECT& client) {
  const ControlState& s = *state_;
  // An 8-point "arial", as a point-size font of 80 tenths; made again only when the resolution
  // changes, not for every frame.
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  if (!font_ || dpi != fontDpi_) {
    if (font_) DeleteObject(font_);
    LOGFONTA font = {};
    // A negative height asks for the character height without internal leading. At 96 dpi, 80 * 96
    // / 720 rounds to 11, so the height is -11.
    font.lfHeight = -MulDiv(80, dpi, 720);
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(font.lfFaceName, "arial", LF_FACESIZE);
    font_ = CreateFontIndirectA(&font);
    fontDpi_ = dpi;
  }
  // The earlier font is selected again at the end, because a font must not be deleted while a
  // device context still holds it.
  HGDIOBJ previous = SelectObject(dc, font_);
  SetTextColor(dc, OsdTextColour(s.OSD));
  const std::string status = StatusLineText(s.AlarmState != 0, s.RecordStatus == kStatusOn, s.AudioStatus == kStatusOn,
                                            s.TalkStatus == kStatusOn, s.Picture.frame ? s.Picture.frame->time : 0);
  RECT area = client;
  ::DrawTextA(dc, status.c_str(), static_cast<int>(status.size()), &area, DT_SINGLELINE | DT_BOTTOM | DT_RIGHT);
  const std::string& name = s.DefaultFileNameLocked();
  area = client;
  ::DrawTextA(dc, name.c_str(), static_cast<int>(name.size()), &area, DT_SINGLELINE | DT_TOP | DT_RIGHT);
  SelectObject(dc, previous);
}

}  // namespace corvane
