// The media thread's body until the media thread proper (decoding, painting, recording) takes its
// place: it passes the live-view session's stream results on to the control window, takes video
// frames off the frames-in-flight count and keeps the last live one as the current frame, and
// frees everything else it is handed.
#pragma once

#include <memory>

#include "corvane/control/ControlState.h"
#include "corvane/control/WindowMailbox.h"
#include "corvane/control/WorkerThread.h"

namespace corvane {

struct MediaLinks {
  std::shared_ptr<WindowMailbox> window;
  std::shared_ptr<WorkerSharedState> shared;
};

void MediaStandInProc(WorkerQueue& queue, const MediaLinks& links);

}  // namespace corvane
