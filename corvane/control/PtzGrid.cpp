#include "corvane/control/PtzGrid.h"

#include "corvane/core/ResultCodes.h"

namespace corvane {

bool PtzGridLive(const ControlState& state) {
  return state.PTZOnScreen != 0 && state.PtzGridActive != 0 && state.MonitorStatus == kStatusOn;
}

namespace {

// 1, 2 or 3 for a coordinate strictly inside a third; 0 on a line or beyond the last third.
int Third(int v, int size) {
  const int third = size / 3;
  if (third <= 0) return 0;
  if (v < third) return 1;
  if (v > third && v < 2 * third) return 2;
  if (v > 2 * third && v < 3 * third) return 3;
  return 0;
}

}  // namespace

int PtzCell(int x, int y, int clientWidth, int clientHeight) {
  const int column = Third(x, clientWidth);
  const int row = Third(y, clientHeight);
  if (column == 0 || row == 0) return 0;
  return 3 * (row - 1) + column;
}

int PtzCursorResource(int cell) {
  static const int kResources[10] = {0, 216, 220, 219, 214, 0, 217, 215, 213, 218};
  return (cell >= 0 && cell <= 9) ? kResources[cell] : 0;
}

int PtzPress::Press(int cell, bool gridLive) {
  if (!gridLive || cell == 0 || cell == 5) return 0;
  owed_ = true;
  return cell;
}

bool PtzPress::Release(bool gridLive) {
  const bool fire = gridLive || owed_;
  owed_ = false;
  return fire;
}

bool PtzPress::CaptureLost() {
  const bool fire = owed_;
  owed_ = false;
  return fire;
}

}  // namespace corvane
