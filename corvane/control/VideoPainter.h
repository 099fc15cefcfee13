// DrawVideo: paints the control window now, from the host thread or the media thread. Under the
// control's FrameLock it stretches the shown picture over the client area through DrawDib, draws
// the on-screen text and the one-pixel focus frame; without a picture the window is black. The
// painter is shared with the media thread and lives as long as either needs it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/core/ControlState.h"

namespace corvane {

class VideoPainter {
 public:
  explicit VideoPainter(std::shared_ptr<ControlState> state);
  ~VideoPainter();
  VideoPainter(const VideoPainter&) = delete;
  VideoPainter& operator=(const VideoPainter&) = delete;

  // The window to paint, with its DrawDib context; Detach leaves later paints doing nothing.
  void Attach(HWND window);
  void Detach();

  void DrawVideo();

 private:
  void DrawPicture(HDC dc, const RECT& client);
  void DrawText(HDC dc, const RECT& client);

  std::shared_ptr<ControlState> state_;
  // Under FrameLock:
  HWND window_ = nullptr;
  void* drawDib_ = nullptr;  // DrawDib context
  std::int16_t drawnImageWidth_ = 0;
  std::int16_t drawnImageHeight_ = 0;
  std::int16_t drawnClientWidth_ = 0;
  std::int16_t drawnClientHeight_ = 0;
  std::vector<std::uint8_t> paddedRows_;  // the picture with rows padded to 4 bytes, when needed
  HFONT font_ = nullptr;                  // the on-screen text's font, made once for its resolution
  int fontDpi_ = 0;
};

}  // namespace corvane
