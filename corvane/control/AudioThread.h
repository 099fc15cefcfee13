// AudioThreadProc: the audio thread on WINMM. It opens the default playback and capture devices
// (both report to the thread by thread messages) and runs the portable audio logic on them.
#pragma once

#include <memory>

#include "corvane/control/MonitorSession.h"
#include "corvane/control/WindowMailbox.h"
#include "corvane/control/WorkerThread.h"
#include "corvane/core/ControlState.h"

namespace corvane {

// What the audio thread reaches of its control, shared by reference count.
struct AudioLinks {
  std::shared_ptr<WindowMailbox> window;
  std::shared_ptr<TalkFrameTarget> talk;
  std::shared_ptr<WorkerSharedState> shared;
};

void AudioThreadProc(WorkerQueue& queue, const AudioLinks& links);

}  // namespace corvane
