// The state of one Corvane control: its fields with their defaults. Fields that a worker thread
// writes or reads while the host thread uses them are atomics or sit under FrameLock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/core/HeapObjects.h"
#include "corvane/core/MemoryBounds.h"
#include "corvane/core/ShownPicture.h"

namespace corvane {

// The part of a control's state that its worker threads write. It is shared by reference count,
// so that a worker that outlives the control still writes to live memory.
struct WorkerSharedState {
  std::atomic<std::int32_t> AudioEnabled{0};  // 1 while the audio thread holds both sound devices
  std::atomic<std::int16_t> Volume{0};
  // Video frames the live-view session posted to this control's media thread and that the
  // media thread has not taken yet (one count per control).
  std::atomic<std::int32_t> FramesInFlight{0};
  // The bytes of the frames waiting in the media and audio threads' queues, bounded.
  QueueBudget MediaQueue{kMediaQueueBytes};
  QueueBudget AudioQueue{kAudioQueueBytes};

  // The control's one lock and what it guards of the shared part.
  std::mutex FrameLock;
  ShownPicture Picture;  // under FrameLock: the picture the window shows

  std::string GetDefaultFileName() {
    std::lock_guard<std::mutex> lock(FrameLock);
    return DefaultFileName;
  }
  // For a caller that holds FrameLock already (the painting).
  const std::string& DefaultFileNameLocked() const { return DefaultFileName; }
  void SetDefaultFileName(std::string name) {
    std::lock_guard<std::mutex> lock(FrameLock);
    DefaultFileName = std::move(name);
  }
  // The JPEG bytes of the frame now shown, copied under the lock; false when none has arrived.
  bool CopyCurrentFrame(std::string& jpeg) {
    std::lock_guard<std::mutex> lock(FrameLock);
    if (!Picture.frame) return false;
    jpeg.assign(Picture.frame->data.begin(), Picture.frame->data.end());
    return true;
  }
  void SetCurrentFrame(std::string jpeg) {
    auto frame = std::make_unique<VideoFrame>();
    frame->data.assign(jpeg.begin(), jpeg.end());
    std::lock_guard<std::mutex> lock(FrameLock);
    Picture.frame = std::move(frame);
  }

 private:
  std::string DefaultFileName;
};

struct ControlState {
  std::shared_ptr<WorkerSharedState> Shared = std::make_shared<WorkerSharedState>();

  std::atomic<std::int32_t> ImageMirror{0};
  std::atomic<std::int32_t> ImageReversal{0};
  std::atomic<std::int16_t> OSD{0};
  std::atomic<std::int16_t> PTZOnScreen{0};
  std::atomic<std::int32_t> RecordOSD{0};
  std::atomic<std::int32_t>& AudioEnabled = Shared->AudioEnabled;  // written by the audio thread
  std::atomic<std::int16_t>& Volume = Shared->Volume;

  std::atomic<std::int32_t>& FramesInFlight = Shared->FramesInFlight;

  std::atomic<std::int16_t> MonitorStatus{0};
  std::atomic<std::int16_t> ManagementStatus{0};
  std::atomic<std::int16_t> VideoStatus{0};
  std::atomic<std::int16_t> AudioStatus{0};
  std::atomic<std::int16_t> TalkStatus{0};
  std::atomic<std::int16_t> RecordStatus{0};

  std::atomic<std::int16_t> MaxVideoRate{0};
  std::atomic<std::int16_t> BufferTime{1};
  std::atomic<std::int16_t> Resolution{8};
  std::atomic<std::int16_t> Brightness{0};
  std::atomic<std::int16_t> Contrast{0};
  std::atomic<std::int16_t> Saturation{0};
  std::atomic<std::int16_t> Hue{0};
  std::atomic<std::int16_t> CameraFlip{0};

  // The cached parameter blocks: host thread only.
  BlockImage<BlockKind::Management> ManagementParams;
  BlockImage<BlockKind::Net2> Net2Params;
  BlockImage<BlockKind::Mail2> Mail2Params;
  BlockImage<BlockKind::WLan> WLanParams;
  BlockImage<BlockKind::Ftp2> Ftp2Params;
  BlockImage<BlockKind::Datetime> DatetimeParams;
  BlockImage<BlockKind::OtherDevices> OtherDevicesParams;

  std::atomic<std::int32_t> AlarmState{0};
  std::uint8_t CommBytes[256] = {};
  std::uint32_t CommByteCount = 0;
  std::atomic<std::int32_t> HasFocus{0};
  std::vector<SearchRecord> SearchResults;
  std::atomic<std::int32_t> AlarmRecording{0};
  // Numbers the record requests (host thread only): the media thread's replies carry the number
  // of the request they answer, and a reply to an earlier request leaves RecordStatus alone.
  std::uint32_t RecordRequest = 0;
  // The request number of the alarm recording while AlarmRecording is set (host thread only):
  // only the replies to that request end it.
  std::uint32_t AlarmRecordRequest = 0;
  std::string RecordPath;
  std::string AlarmRecordPath;
  std::atomic<std::int32_t> AutoRecordOnAlarm{0};
  std::atomic<std::int32_t> PtzGridActive{0};
  std::int32_t IsInProtectMode = 0;
  // The media and audio threads' ids (0 while none runs): targets of their thread messages.
  std::atomic<std::uint32_t> MediaThreadId{0};
  std::atomic<std::uint32_t> AudioThreadId{0};
  std::atomic<std::uint8_t> InFullScreen{0};
  std::atomic<std::uint8_t> FullScreenEnabled{0};

  // The control's one lock (the picture, the current frame and DefaultFileName), in the shared
  // part because the media thread takes it.
  std::mutex& FrameLock = Shared->FrameLock;
  ShownPicture& Picture = Shared->Picture;  // under FrameLock

  std::string GetDefaultFileName() { return Shared->GetDefaultFileName(); }
  const std::string& DefaultFileNameLocked() const { return Shared->DefaultFileNameLocked(); }
  void SetDefaultFileName(std::string name) { Shared->SetDefaultFileName(std::move(name)); }
  bool CopyCurrentFrame(std::string& jpeg) { return Shared->CopyCurrentFrame(jpeg); }
  void SetCurrentFrame(std::string jpeg) { Shared->SetCurrentFrame(std::move(jpeg)); }
};

}  // namespace corvane
