// What the video window draws over the picture: the status line and the colours of the on-screen
// text and of the focus frame (colour references 0x00BBGGRR).
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// "alarm...  ", "recording...  ", "audio...  ", "talking...  " for the states that hold, then the
// frame's time as ctime text without its line feed, then one space: the line as it is drawn.
std::string StatusLineText(bool alarm, bool recording, bool audio, bool talking, std::uint32_t frameTime);

// The text colour for a non-zero OSD value.
std::uint32_t OsdTextColour(std::int16_t osd);
// The one-pixel frame around the window: yellow with the focus, else white.
std::uint32_t FocusFrameColour(bool hasFocus);

}  // namespace corvane
