#include "corvane/control/VideoOverlay.h"

#include "corvane/core/CameraTime.h"

namespace corvane {

std::string StatusLineText(bool alarm, bool recording, bool audio, bool talking, std::uint32_t frameTime) {
  std::string text;
  if (alarm) text += "alarm...  ";
  if (recording) text += "recording...  ";
  if (audio) text += "audio...  ";
  if (talking) text += "talking...  ";
  // The ctime text ends in a line feed, which a one-line draw shows as a box: it is left out.
  std::string time = CtimeText(frameTime);
  if (!time.empty() && time.back() == '\n') time.pop_back();
  text += time;
  text += ' ';
  return text;
}

std::uint32_t OsdTextColour(std::int16_t osd) {
  switch (osd) {
    case 1: return 0x000000;  // black
    case 2: return 0x3CE1FA;  // yellow
    case 3: return 0x0000FA;  // red
    case 4: return 0xFFFFFF;  // white
    default: return 0xFF0000; // blue
  }
}

std::uint32_t FocusFrameColour(bool hasFocus) { return hasFocus ? 0x3CE1FA : 0xFFFFFF; }

}  // namespace corvane
