// The pan/tilt click grid over the video window: the client area in thirds, cells numbered as on
// a telephone keypad, each but the centre with an arrow cursor; a press on a cell tells the host
// the direction and the release tells it to stop.
#pragma once

#include <cstdint>

#include "corvane/core/ControlState.h"

namespace corvane {

// The grid is live while PTZOnScreen and PtzGridActive are set and the live view is connected.
bool PtzGridLive(const ControlState& state);

// The cell (1 to 9) of a client point, or 0 when the point is on a dividing line or outside.
int PtzCell(int x, int y, int clientWidth, int clientHeight);

// The cursor resource (213 to 220) of a cell, or 0 for the centre and for no cell.
int PtzCursorResource(int cell);

// A press that told the host a direction is always followed by the stop: at the release, or
// when the window loses the mouse capture before it.
class PtzPress {
 public:
  // A left press on `cell`: the cell event to fire, 0 for none.
  int Press(int cell, bool gridLive);
  // The left release: true when the stop is to be fired.
  bool Release(bool gridLive);
  // The capture went elsewhere: true when the stop is still owed.
  bool CaptureLost();

 private:
  bool owed_ = false;
};

}  // namespace corvane
