#include "corvane/core/StageClock.h"
#include "corvane/record/MediaWorker.h"

#include <memory>

#include "corvane/core/ControlMessages.h"
#include "corvane/core/RecordStart.h"
#include "corvane/core/ResultCodes.h"
#include "corvane/media/JpegEncoder.h"
#include "corvane/media/JpegFrame.h"
#include "corvane/record/FrameHeader.h"
#include "corvane/record/TimeStamp.h"

namespace corvane {

namespace {

template <class T>
std::unique_ptr<T> Take(std::intptr_t param) {
  std::unique_ptr<HeapObject> owned(reinterpret_cast<HeapObject*>(param));
  if (auto* typed = dynamic_cast<T*>(owned.get())) {
    owned.release();
    return std::unique_ptr<T>(typed);
  }
  return nullptr;
}

ImageBuffer Image(std::uint8_t* pixels) { return ImageBuffer(pixels, ImageRelease{&FreeJpegImage}); }

}  // namespace

MediaWorker::MediaWorker(ControlState& state, MediaOutput& output, FileCreator& files, MediaLimits limits)
    : state_(state), output_(output), limits_(limits), recorder_(files, limits.record) {}

// Nothing thrown while a message is handled leaves the media thread: a failure (memory above
// all) ends a running recording with a file error, and the thread goes on with the next message.
void MediaWorker::Handle(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  try {
    HandleMessage(message, wParam, lParam);
  } catch (...) {
    FailRecording();
  }
}

// The recorder may have marked itself ended before the failure (a close that threw): what
// counts is whether the recording's end was reported.
void MediaWorker::FailRecording() {
  if (endDue_) EndRecording(kResultFileError);
}

void MediaWorker::HandleMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  switch (message) {
    case media_msg::kVideoStartResult: StreamResult(window_msg::kPlayVideoResult, wParam, lParam, videoOn_); return;
    case media_msg::kAudioStartResult: StreamResult(window_msg::kPlayAudioResult, wParam, lParam, audioOn_); return;
    case media_msg::kVideoStopped:
      ClearPicture();
      StreamStopped(window_msg::kVideoStopped, wParam, lParam);
      return;
    case media_msg::kAudioStopped: StreamStopped(window_msg::kAudioStopped, wParam, lParam); return;
    case media_msg::kVideoFrame: VideoFrameArrived(wParam, lParam != 0); return;
    case media_msg::kAudioFrame: AudioFrameArrived(wParam); return;
    case media_msg::kStartRecording: StartRecording(wParam); return;
    case media_msg::kStopRecording:
      if (endDue_) EndRecording(kResultOk);
      return;
    default: return;  // other messages carry nothing for this thread
  }
}

void MediaWorker::StreamResult(unsigned message, std::intptr_t wParam, std::intptr_t lParam, bool& on) {
  const bool started = static_cast<std::int16_t>(wParam & 0xFFFF) == kResultOk;
  if (started) on = true;
  // The result goes on before the part is closed: a close that fails ends the recording, and
  // the stream's status still follows its result.
  output_.PostToWindow(message, wParam, lParam);
  // The next frame opens a part that can hold both streams.
  if (started) recorder_.ClosePart();
}

void MediaWorker::StreamStopped(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  const bool video = message == window_msg::kVideoStopped;
  (video ? videoOn_ : audioOn_) = false;
  output_.PostToWindow(message, wParam, lParam);
  if (!recorder_.Running()) return;
  recorder_.ClosePart();
  if (!(video ? audioOn_ : videoOn_)) EndRecording(kResultOk);
}

void MediaWorker::StartRecording(std::intptr_t param) {
  auto request = Take<PathObject>(param);
  const auto* numbered = dynamic_cast<const RecordStart*>(request.get());
  const std::uint32_t number = numbered ? numbered->request : 0;
  std::int16_t result = kResultWrongState;
  if (request && !recorder_.Running() && (videoOn_ || audioOn_))
    result = recorder_.Start(request->path) ? kResultOk : kResultBadArgument;
  if (result == kResultOk) {
    recording_ = number;
    endDue_ = true;
  }
  output_.PostToWindow(window_msg::kStartRecordResult, result, static_cast<std::intptr_t>(number));
}

void MediaWorker::EndRecording(std::int16_t reason) {
  endDue_ = false;
  try {
    recorder_.End();
  } catch (...) {
    // The part could not be closed in order; what it holds is left as written.
    reason = kResultFileError;
  }
  output_.PostToWindow(window_msg::kRecordStopped, reason, static_cast<std::intptr_t>(recording_));
}

void MediaWorker::ClearPicture() {
  {
    std::lock_guard<std::mutex> lock(state_.FrameLock);
    state_.Picture.frame.reset();
    state_.Picture.image.reset();
  }
  output_.DrawVideo();
}

void MediaWorker::VideoFrameArrived(std::intptr_t param, bool live) {
  state_.FramesInFlight.fetch_sub(1);
  std::unique_ptr<VideoFrame> frame = Take<VideoFrame>(param);
  if (!frame) return;
  state_.Shared->MediaQueue.Release(HeldBytes(*frame));
  // The queue was full and a newer picture is kept back for it: the oldest waiting one is
  // dropped (counted by the poster), neither recorded nor shown.
  if (state_.Shared->MediaQueue.TakeSkip()) return;
  if (!videoOn_) return;
  int width = 0;
  int height = 0;
  if (!JpegFrameSize(frame->data.data(), frame->data.size(), width, height)) return;
  const bool flip = state_.ImageReversal != 0;
  const bool mirror = state_.ImageMirror != 0;
  const bool behind = state_.FramesInFlight.load() > limits_.framesInFlight;

  ImageBuffer picture;
  std::uint16_t shownWidth = 0;
  std::uint16_t shownHeight = 0;
  if (recorder_.Running()) {
    if (state_.RecordOSD != 0) {
      // Decode once for both pictures, stamp the YUV one and code it again for the recording.
      if (behind) return;
      std::uint8_t* bgr = nullptr;
      std::uint8_t* yuv = nullptr;
      if (!DecodeJpegFrameYuv(frame->data.data(), static_cast<std::uint32_t>(frame->data.size()), &bgr, &yuv,
                              &shownWidth, &shownHeight, flip, mirror))
        return;
      picture = Image(bgr);
      ImageBuffer packed = Image(yuv);
      StampTimestamp(packed.get(), shownWidth, shownHeight, frame->time);
      coded_.resize(static_cast<std::size_t>(limits_.encoderOutput));
      const int n = EncodeJpegFrame(packed.get(), 0, coded_.data(), shownWidth, shownHeight, limits_.encoderOutput);
      // A picture whose coded form does not fit the buffer is recorded as the camera sent it.
      if (n > 0) {
        frame->data.assign(coded_.begin(), coded_.begin() + n);
        width = shownWidth;
        height = shownHeight;
      }
    }
    if (recorder_.WriteVideo(frame->data.data(), frame->data.size(), frame->time_stamp, width, height) ==
        AviRecorder::Result::FileError)
      EndRecording(kResultFileError);
  }
  if (!live) return;
  if (!picture) {
    if (behind) return;
    std::uint8_t* bgr = nullptr;
    CORVANE_STAGE(kDecode);
    if (!DecodeJpegFrame(frame->data.data(), static_cast<std::uint32_t>(frame->data.size()), &bgr, &shownWidth,
                         &shownHeight, flip, mirror))
      return;
    picture = Image(bgr);
  }
  bool resized = false;
  {
    CORVANE_STAGE(kSwap);
    std::lock_guard<std::mutex> lock(state_.FrameLock);
    ShownPicture& shown = state_.Picture;
    if (shown.width != static_cast<std::int16_t>(shownWidth) || shown.height != static_cast<std::int16_t>(shownHeight)) {
      shown.width = static_cast<std::int16_t>(shownWidth);
      shown.height = static_cast<std::int16_t>(shownHeight);
      resized = true;
    }
    shown.frame = std::move(frame);
    shown.image = std::move(picture);
  }
  if (resized) output_.PostToWindow(window_msg::kImageSizeChanged, shownWidth, shownHeight);
  output_.DrawVideo();
}

void MediaWorker::AudioFrameArrived(std::intptr_t param) {
  std::unique_ptr<AudioFrame> frame = Take<AudioFrame>(param);
  if (!frame) return;
  state_.Shared->MediaQueue.Release(HeldBytes(*frame));
  if (!audioOn_ || !recorder_.Running()) return;
  if (recorder_.WriteAudio(frame->data.data(), frame->data.size(), frame->time_stamp) ==
      AviRecorder::Result::FileError)
    EndRecording(kResultFileError);
}

void MediaWorker::Quit() {
  ClearPicture();
  if (endDue_) EndRecording(kResultOk);
  if (videoOn_) output_.PostToWindow(window_msg::kVideoStopped, 0, 0);
  if (audioOn_) output_.PostToWindow(window_msg::kAudioStopped, 0, 0);
  videoOn_ = audioOn_ = false;
}

}  // namespace corvane
