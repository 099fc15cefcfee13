/*
 * Runs a worker loop that turns stream start and stop results into window messages and keeps the
 * latest video frame in shared state. Two local flags remember which streams are running: the
 * video flag decides whether a frame is kept, and both decide which stop messages are still owed
 * when the queue ends.
 */
#include "corvane/control/MediaStandIn.h"

#include "corvane/control/ControlMessages.h"

namespace corvane {

namespace {

void Forward(const MediaLinks& links, unsigned message, WPARAM wParam, LPARAM lParam) {
  ThreadMessage m;
  m.message = message;
  m.wParam = static_cast<std::intptr_t>(wParam);
  m.lParam = static_cast<std::intptr_t>(lParam);
  if (links.window) links.window->Post(std::move(m));
}

}  // namespace

void MediaStandInProc(WorkerQueue& queue, const MediaLinks& links) {
  bool videoOn = false;
  bool audioOn = false;
  MSG msg;
  while (queue.Next(msg)) {
    // Only the low 16 bits count, read as signed: 0xFFF5 becomes -11.
    const auto result = static_cast<std::int16_t>(msg.wParam);
    switch (msg.message) {
      case media_msg::kVideoFrame: {
        HeapObjectPtr object(reinterpret_cast<HeapObject*>(msg.wParam));
        // Counted off before the checks, so a discarded frame leaves the count too.
        --links.shared->FramesInFlight;
        auto* frame = dynamic_cast<VideoFrame*>(object.get());
        if (frame && videoOn && msg.lParam == 1)
          links.shared->SetCurrentFrame(std::string(frame->data.begin(), frame->data.end()));
        break;
      }
      case media_msg::kVideoStartResult:
        // A failed start does not clear the flag of a stream already running.
        videoOn = videoOn || result == 0;
        Forward(links, window_msg::kPlayVideoResult, msg.wParam, msg.lParam);
        break;
      case media_msg::kVideoStopped:
        videoOn = false;
        links.shared->ClearCurrentFrame();
        Forward(links, window_msg::kVideoStopped, msg.wParam, msg.lParam);
        break;
      case media_msg::kAudioStartResult:
        audioOn = audioOn || result == 0;
        Forward(links, window_msg::kPlayAudioResult, msg.wParam, msg.lParam);
        break;
      case media_msg::kAudioStopped:
        audioOn = false;
        Forward(links, window_msg::kAudioStopped, msg.wParam, msg.lParam);
        break;
      default:
        WorkerThread::FreeHeapParams(Receiver::Media, msg.message, msg.wParam, msg.lParam);
        break;
    }
  }
  links.shared->ClearCurrentFrame();
  // Reports the stop of a stream whose own stop message never arrived.
  if (videoOn) Forward(links, window_msg::kVideoStopped, 0, 0);
  if (audioOn) Forward(links, window_msg::kAudioStopped, 0, 0);
}

}  // namespace corvane
