/*
 * Plays camera audio and captures talk-back, driven by thread messages and by buffers coming back
 * from the devices. Camera frames collect in one staging vector and leave it through two playback
 * buffers; once playback has started, a returned buffer takes the next staged bytes at once. In
 * the other direction a filled capture buffer is encoded, queued again and its frame handed to the
 * outputs. A flag for each buffer records whether the device holds it, so every returned buffer
 * must be reported here before it can be used again. The engine's own fields have no lock and rely
 * on calls from one thread.
 */
#include "corvane/audio/AudioEngine.h"

#include <algorithm>
#include <cstring>

#include "corvane/core/Adpcm.h"
#include "corvane/core/ControlMessages.h"
#include "corvane/core/ResultCodes.h"

namespace corvane {

AudioEngine::AudioEngine(SoundDevices* devices, AudioOutputs& outputs, WorkerSharedState& shared)
    : devices_(devices), outputs_(outputs), shared_(shared) {
  staged_.reserve(kStagingBytes);
  if (!devices_) return;
  devices_->SetPlaybackVolume(0xFFFFFFFFu);
  shared_.Volume = 255;
  shared_.AudioEnabled = 1;
}

void AudioEngine::OnMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  switch (message) {
    case audio_msg::kAudioStartResult:
      if (static_cast<std::int16_t>(wParam) == 0) {
        staged_.clear();
        started_ = false;
        playing_ = true;
      }
      break;
    case audio_msg::kAudioStopped:
      playing_ = false;
      started_ = false;
      // What was staged belongs to the stopped stream: it is never written after the stop.
      staged_.clear();
      if (devices_) devices_->ResetPlayback();
      break;
    case audio_msg::kAudioFrame: {
      // Takes ownership before the type is known, so an object that is not an AudioFrame is freed
      // at the end of this case.
      HeapObjectPtr object(reinterpret_cast<HeapObject*>(wParam));
      auto* frame = dynamic_cast<AudioFrame*>(object.get());
      if (frame) {
        object.release();
        // Done before OnFrame, which may drop the frame: a dropped frame must not go on counting
        // as queued.
        shared_.AudioQueue.Release(HeldBytes(*frame));
        OnFrame(std::unique_ptr<AudioFrame>(frame));
      }
      break;
    }
    case audio_msg::kVolume:
      if (devices_) {
        // Scales an 8-bit volume to the 16 bits of one channel and copies it to the other: 255
        // gives 0xFF00, then 0xFF00FF00.
        const std::uint32_t v = (static_cast<std::uint32_t>(wParam) * 256u) & 0xFFFFu;
        devices_->SetPlaybackVolume(v | (v << 16));
      }
      break;
    case audio_msg::kTalkStartResult: OnTalkStart(wParam, lParam); break;
    case audio_msg::kTalkStopped: OnTalkStop(wParam, lParam); break;
    default: break;
  }
}

void AudioEngine::OnFrame(std::unique_ptr<AudioFrame> frame) {
  if (!playing_ || !devices_ || shared_.AudioEnabled == 0) return;
  const std::size_t length = frame->data.size();
  const bool fits = staged_.size() + length <= kStagingBytes;
  if (!started_) {
    // Playback starts as soon as the staged audio would not take another frame like this one,
    // whatever the camera's frame size.
    if (!fits && !staged_.empty()) StartPlayback();
    // Also catches a frame for which StartPlayback could free no room because an old buffer was
    // still out.
    if (staged_.size() + length > kStagingBytes) return;  // larger than the staging area
    staged_.insert(staged_.end(), frame->data.begin(), frame->data.end());
    // With 640-byte frames the eighth fills the 5120 bytes and starts playback; with 1000-byte
    // frames the fifth does, since 5000 + 1000 is too much.
    if (staged_.size() + length > kStagingBytes) StartPlayback();
    return;
  }
  if (!fits) return;  // the device is behind: dropped
  staged_.insert(staged_.end(), frame->data.begin(), frame->data.end());
  // A buffer is free here only after the staged audio ran dry, so a full 160 ms is gathered before
  // it is written again.
  if (staged_.size() < kPlaybackBufferBytes) return;
  for (int i = 0; i < 2; ++i) {
    if (playbackFree_[i]) {
      Refill(i);
      break;
    }
  }
}

void AudioEngine::StartPlayback() {
  // started_ stays false, so a later frame tries again.
  if (!playbackFree_[0] || !playbackFree_[1]) return;  // buffers of the last stream still out
  Refill(0);
  if (!staged_.empty()) Refill(1);
  started_ = true;
}

// The device must not hold this buffer. From 5000 staged bytes a first call writes 2560 and a
// second the remaining 2440.
void AudioEngine::Refill(int index) {
  const std::uint32_t n = std::min<std::uint32_t>(Staged(), kPlaybackBufferBytes);
  std::memcpy(devices_->PlaybackBuffer(index), staged_.data(), n);
  staged_.erase(staged_.begin(), staged_.begin() + n);
  playbackFree_[index] = false;
  devices_->WritePlayback(index, n);
}

// Writes even a short remainder to keep the device busy. With nothing staged, or after a stop, the
// buffer is marked free for OnFrame or StartPlayback.
void AudioEngine::OnPlaybackDone(int index) {
  if (index < 0 || index > 1) return;
  if (playing_ && started_ && !staged_.empty())
    Refill(index);
  else
    playbackFree_[index] = true;
}

void AudioEngine::OnTalkStart(std::intptr_t wParam, std::intptr_t lParam) {
  endReported_ = false;  // the session's reports of an earlier talk came before this one
  if (static_cast<std::int16_t>(wParam) == 0 && devices_ && shared_.AudioEnabled != 0) {
    talking_ = true;
    // A buffer the device still holds (it has not come back from the last stop) stays queued
    // once: it is not queued a second time.
    for (int i = 0; i < 2; ++i) {
      if (captureInDevice_[i]) continue;
      captureInDevice_[i] = true;
      devices_->QueueCapture(i);
    }
    devices_->StartCapture();
    encoderPredicted_ = 0;
    encoderStepIndex_ = 0;
    talkSerial_ = 0;
  }
  outputs_.PostWindow(window_msg::kStartTalkResult, wParam, lParam);
}

// Buffers handed back by ResetCapture also arrive here; clearing the flag is what lets the next
// OnTalkStart queue them again.
void AudioEngine::OnCaptureData(int index, const std::uint8_t* samples, std::uint32_t bytesRecorded) {
  if (index < 0 || index > 1) return;
  captureInDevice_[index] = false;
  if (!talking_ || !devices_) return;  // not talking: the buffer stays out of the device
  try {
    Capture(index, samples, bytesRecorded);
  } catch (...) {
    FailTalk();
  }
}

void AudioEngine::Capture(int index, const std::uint8_t* samples, std::uint32_t bytesRecorded) {
  if (bytesRecorded > kCaptureBufferBytes) bytesRecorded = kCaptureBufferBytes;
  // An odd count loses its last byte: 639 becomes 638, which is 319 samples.
  const auto count = static_cast<std::int32_t>(bytesRecorded & ~1u);  // whole samples only
  if (count > 0) {
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(count) / 2);
    for (std::size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = static_cast<std::int16_t>(samples[2 * i] | (samples[2 * i + 1] << 8));
    auto frame = std::make_unique<AudioFrame>();
    frame->data.resize(static_cast<std::size_t>(AdpcmEncodedSize(count)));
    AdpcmEncode(pcm.data(), count, frame->data.data(), &encoderPredicted_, &encoderStepIndex_);
    frame->time = outputs_.Clock();
    frame->time_stamp = outputs_.Now();
    frame->serial = talkSerial_++;
    frame->flag = 0;
    // The samples are already encoded into the frame, so the device may overwrite the buffer
    // before the frame is handed on.
    captureInDevice_[index] = true;
    devices_->QueueCapture(index);
    outputs_.PostTalkFrame(std::move(frame));
    return;
  }
  captureInDevice_[index] = true;
  devices_->QueueCapture(index);
}

// talking_ drops first, so buffers that the reset hands back are not encoded.
void AudioEngine::FailTalk() {
  talking_ = false;
  endReported_ = true;
  devices_->ResetCapture();
  outputs_.StopSessionTalk();
  outputs_.PostWindow(window_msg::kTalkStopped, kResultSocketError, 0);
}

void AudioEngine::OnTalkStop(std::intptr_t wParam, std::intptr_t lParam) {
  talking_ = false;
  if (devices_) devices_->ResetCapture();
  if (endReported_) {
    endReported_ = false;
    return;
  }
  outputs_.PostWindow(window_msg::kTalkStopped, wParam, lParam);
}

void AudioEngine::OnQuit() {
  shared_.AudioEnabled = 0;
  if (talking_) outputs_.PostWindow(window_msg::kTalkStopped, 0, 0);
  talking_ = false;
}

}  // namespace corvane
