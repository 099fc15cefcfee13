// The media thread's work: it takes the frames and stream results that the live-view session
// posts, shows video frames (decode, hand the picture to the control, repaint), records video
// and camera audio into AVI parts while a recording runs (with the camera's time burnt into
// each picture when RecordOSD is set), and passes the stream results on to the control window.
// Runs on one thread and handles one message at a time; it shares only the control's state.
#pragma once

#include <cstdint>
#include <vector>

#include "corvane/core/ControlState.h"
#include "corvane/record/AviRecorder.h"
#include "corvane/record/RecordFile.h"

namespace corvane {

// What the media thread reaches outside itself.
class MediaOutput {
 public:
  virtual ~MediaOutput() = default;
  // Posts a message without heap objects to the control window.
  virtual void PostToWindow(unsigned message, std::intptr_t wParam, std::intptr_t lParam) = 0;
  // Paints the window now (takes FrameLock itself).
  virtual void DrawVideo() = 0;
};

struct MediaLimits {
  RecordLimits record;
  int encoderOutput = 102400;  // the coded stamped picture's buffer
  int framesInFlight = 5;      // above this many waiting frames, pictures are not decoded
};

class MediaWorker {
 public:
  MediaWorker(ControlState& state, MediaOutput& output, FileCreator& files, MediaLimits limits = {});

  // One thread message; the heap objects it carries belong to the worker from here on.
  void Handle(unsigned message, std::intptr_t wParam, std::intptr_t lParam);
  // The thread's end (WM_QUIT): clears the picture, ends a recording, reports running streams.
  void Quit();

 private:
  void HandleMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam);
  // A failure while a message was handled: a recording whose end is not reported yet ends with a
  // file error.
  void FailRecording();
  void StreamResult(unsigned message, std::intptr_t wParam, std::intptr_t lParam, bool& on);
  void StreamStopped(unsigned message, std::intptr_t wParam, std::intptr_t lParam);
  void StartRecording(std::intptr_t request);
  // Ends the recording and reports its end, also when its part cannot be closed (a file error).
  void EndRecording(std::int16_t reason);
  void VideoFrameArrived(std::intptr_t frame, bool live);
  void AudioFrameArrived(std::intptr_t frame);
  void ClearPicture();

  ControlState& state_;
  MediaOutput& output_;
  MediaLimits limits_;
  AviRecorder recorder_;
  std::uint32_t recording_ = 0;  // the request number of the running recording
  bool endDue_ = false;          // a recording started whose end has not been reported yet
  bool videoOn_ = false;
  bool audioOn_ = false;
  std::vector<std::uint8_t> coded_;
};

}  // namespace corvane
