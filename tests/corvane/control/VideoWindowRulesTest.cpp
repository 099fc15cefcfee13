// The video window's rules that need no window: the PTZ grid's cells, cursors and press/stop
// pairing, the status line and the colours of the on-screen text and focus frame.
#include <gtest/gtest.h>

#include <cstdlib>

#include "corvane/control/PtzGrid.h"
#include "corvane/control/VideoOverlay.h"

namespace corvane::test {
namespace {

TEST(PtzGrid, CellsOfTheClientAreaInThirds) {
  const struct {
    int x, y, width, height, cell;
  } cases[] = {
      {50, 50, 300, 240, 1},    {150, 120, 300, 240, 5},  {100, 50, 300, 240, 0},  // on the line x = w3
      {200, 50, 300, 240, 0},   {50, 80, 300, 240, 0},    {150, 50, 300, 240, 2},
      {250, 50, 300, 240, 3},   {50, 120, 300, 240, 4},   {250, 120, 300, 240, 6},
      {50, 200, 300, 240, 7},   {150, 200, 300, 240, 8},  {299, 239, 300, 240, 9},
      {301, 50, 302, 240, 0},   // w3 is 100: beyond 3 * w3
      {-20, 50, 300, 240, 1},   // captured mouse left of the window
      {50, 500, 300, 240, 0},   // below the window
      {1, 1, 2, 2, 0},          // a window too small for thirds
  };
  for (const auto& c : cases)
    EXPECT_EQ(PtzCell(c.x, c.y, c.width, c.height), c.cell) << c.x << "," << c.y << " in " << c.width << "x" << c.height;
  const int resources[10] = {0, 216, 220, 219, 214, 0, 217, 215, 213, 218};
  for (int cell = 0; cell <= 9; ++cell) EXPECT_EQ(PtzCursorResource(cell), resources[cell]) << cell;
}

TEST(PtzGrid, GridIsLiveOnlyWithAllThreeConditions) {
  ControlState s;
  for (int mask = 0; mask < 8; ++mask) {
    s.PTZOnScreen = (mask & 1) ? 3 : 0;
    s.PtzGridActive = (mask & 2) ? 1 : 0;
    s.MonitorStatus = (mask & 4) ? 2 : 1;
    EXPECT_EQ(PtzGridLive(s), mask == 7) << mask;
  }
}

TEST(PtzGrid, APressThatToldADirectionIsAlwaysFollowedByTheStop) {
  // Each step: 'p' press (cell, live), 'r' release (live), 'l' capture lost; the events fired.
  struct Step {
    char what;
    int cell;
    bool live;
    int fired;  // the cell event, 0 the stop, -1 nothing
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"press and release on a cell", {{'p', 1, true, 1}, {'r', 0, true, 0}}},
      {"centre: no cell event, the release still stops", {{'p', 5, true, -1}, {'r', 0, true, 0}}},
      {"grid not live: nothing", {{'p', 1, false, -1}, {'r', 0, false, -1}}},
      {"grid turned off while pressed: the stop still comes", {{'p', 3, true, 3}, {'r', 0, false, 0}}},
      {"capture lost while pressed: the stop comes then", {{'p', 9, true, 9}, {'l', 0, false, 0}, {'r', 0, false, -1}}},
      {"capture lost without a cell event: nothing", {{'p', 5, true, -1}, {'l', 0, true, -1}}},
  };
  for (const auto& c : cases) {
    PtzPress press;
    for (const Step& s : c.steps) {
      int fired = -1;
      if (s.what == 'p') {
        const int cell = press.Press(s.cell, s.live);
        fired = cell ? cell : -1;
      } else if (s.what == 'r') {
        fired = press.Release(s.live) ? 0 : -1;
      } else {
        fired = press.CaptureLost() ? 0 : -1;
      }
      EXPECT_EQ(fired, s.fired) << c.name << " at '" << s.what << "'";
    }
  }
}

TEST(VideoOverlay, StatusLineAndColours) {
#ifdef _WIN32
  _putenv("TZ=UTC0");
  _tzset();
#else
  setenv("TZ", "UTC", 1);
  tzset();
#endif
  // The line is drawn as one line: the time's line feed would show as a box, so it is left out.
  EXPECT_EQ(StatusLineText(true, true, true, false, 1236434709),
            "alarm...  recording...  audio...  Sat Mar  7 14:05:09 2009 ");
  EXPECT_EQ(StatusLineText(false, false, false, true, 0), "talking...  Thu Jan  1 00:00:00 1970 ");
  EXPECT_EQ(StatusLineText(false, false, false, false, 1256552121), "Mon Oct 26 10:15:21 2009 ");
  const struct {
    std::int16_t osd;
    std::uint32_t colour;
  } colours[] = {{1, 0x000000}, {2, 0x3CE1FA}, {3, 0x0000FA}, {4, 0xFFFFFF}, {7, 0xFF0000}, {-1, 0xFF0000}};
  for (const auto& c : colours) EXPECT_EQ(OsdTextColour(c.osd), c.colour) << c.osd;
  EXPECT_EQ(FocusFrameColour(true), 0x3CE1FAu);
  EXPECT_EQ(FocusFrameColour(false), 0xFFFFFFu);
}

}  // namespace
}  // namespace corvane::test
