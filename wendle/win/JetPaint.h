// What the two bitmap controls share: drawing a picture with one colour transparent over what is
// already on the canvas, and their caption over it.
#pragma once
#include <cstddef>
#include <string>

#include "wendle/win/Component.h"
#include "wendle/win/Graphics.h"

namespace wendle::ui {

// Draws `image` into the width x height area at the origin of `dc`, pixels of the image's own
// transparent colour leaving what the canvas shows there.
void DrawTransparent(HDC dc, int width, int height, const TBitmap& image);

// Draws at most the first 255 characters of the caption (a text of the layer, WinText.h) on one
// line, centred in the area, with a clear background; moved by (1, 1) when `pressed`.
constexpr std::size_t kCaptionCharacters = 255;
void DrawCaption(HDC dc, int width, int height, const std::string& caption, const FontSpec& font, bool pressed);

}  // namespace wendle::ui
