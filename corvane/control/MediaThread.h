// The control's media thread: the media work (frames, recordings, stream results) on a worker
// thread of its own, reporting to the control window through its mailbox and painting through
// the video painter. Everything the thread touches is shared by reference count, so a thread
// that outlives the window's bounded wait never reaches a freed control.
#pragma once

#include <memory>

#include "corvane/control/VideoPainter.h"
#include "corvane/control/WindowMailbox.h"
#include "corvane/control/WorkerThread.h"
#include "corvane/core/ControlState.h"

namespace corvane {

// Starts `thread` at the highest normal priority; false when it could not be started.
bool StartMediaThread(WorkerThread& thread, std::shared_ptr<WindowMailbox> window, std::shared_ptr<ControlState> state,
                      std::shared_ptr<VideoPainter> painter);

}  // namespace corvane
