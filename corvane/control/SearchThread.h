// The control's search thread: one camera search whose cameras go to the control window.
#pragma once

#include <memory>

#include "corvane/control/WindowMailbox.h"

namespace corvane {

// Runs on the search thread: broadcasts the search, reports each new camera (and a socket error)
// to the control window with window message 1056, and returns at the search's end or at WM_QUIT.
void SearchThreadProc(std::shared_ptr<WindowMailbox> window);

}  // namespace corvane
