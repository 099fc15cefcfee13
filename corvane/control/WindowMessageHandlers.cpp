// Handlers of the window messages that the workers post to the control window. They run on the
// host's thread, update the status words and cached blocks and fire the events.
#include <cstring>
#include <memory>

#include "corvane/control/CorvaneCore.h"
#include "corvane/control/EventIds.h"
#include "corvane/core/ControlMessages.h"
#include "corvane/core/ResultCodes.h"
#include "corvane/search/SearchWindow.h"

namespace corvane {

namespace {

// Takes ownership of the heap object before looking at it, so it is freed on every path. The
// integer must hold a HeapObject pointer, since the cast back makes no adjustment. A null pointer
// or a block of another kind fails the dynamic_cast and leaves the cache as it was.
template <BlockKind K>
void TakeBlock(std::intptr_t param, BlockImage<K>& cache) {
  std::unique_ptr<HeapObject> owned(reinterpret_cast<HeapObject*>(param));
  if (auto* block = dynamic_cast<BlockObject<K>*>(owned.get())) cache = block->block;
}

std::string DottedAddress(std::uint32_t networkOrder) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&networkOrder);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
         std::to_string(b[3]);
}

// Copies a text field that need not hold a NUL.
std::string FieldText(const char* field, std::size_t width) {
  // The width is tested before the byte is read, so a 4-byte field filled with "CAM1" gives all
  // four characters and nothing past it is touched.
  std::size_t n = 0;
  while (n < width && field[n]) ++n;
  return std::string(field, n);
}

}  // namespace

// Returns true when the message was one of those below and false to leave it to the caller. Result
// cases set their status word before firing, so an event handler that reads the status sees the
// new one.
bool CorvaneCore::HandleWindowMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  // Result codes and numbers are taken as signed 16-bit values. Where a parameter carries a
  // pointer these are mere fragments of it, so such cases use the full wParam or lParam instead.
  const std::int16_t w = Low16(wParam);
  const std::int16_t l = Low16(lParam);
  auto statusFromResult = [&](std::atomic<std::int16_t>& status) {
    status = (w == kResultOk) ? kStatusOn : kStatusOff;
  };
  switch (message) {
    case window_msg::kMonitorConnectResult:
      if (w == kResultOk) {
        state_.MonitorStatus = kStatusOn;
        // Drops what was cached from an earlier connection. MaxVideoRate is also what the
        // play-video case below sends to the session.
        state_.MaxVideoRate = 0;
        state_.Resolution = 8;
        state_.Brightness = 0;
        state_.Contrast = 0;
        state_.Saturation = 0;
        state_.Hue = 0;
        state_.CameraFlip = 0;
      } else {
        state_.MonitorStatus = kStatusOff;
      }
      Fire(event_id::kOnMonitorConnectResult, {AutoValue::Short(w), AutoValue::Short(l)});
      return true;
    case window_msg::kMonitorDisconnected:
      // An alarm does not outlive its connection. If AlarmState stayed set, the next successful
      // video start would begin an alarm recording for it.
      if (state_.AlarmState != 0) {
        state_.AlarmState = 0;
        Fire(event_id::kOnAlarmStopped);
        StopAlarmRecording();
      }
      state_.MonitorStatus = kStatusOff;
      Fire(event_id::kOnMonitorDisconnected, {AutoValue::Short(w)});
      return true;
    case window_msg::kPlayVideoResult:
      if (w == kResultOk) {
        ThreadMessage rate;
        rate.message = monitor_msg::kFrameRate;
        rate.wParam = state_.MaxVideoRate;
        host_.PostToSession(SessionKind::Monitor, std::move(rate));
        state_.VideoStatus = kStatusOn;
        // Catches up on an alarm that came while no video was playing, when AlarmRule could not
        // start a recording. VideoStatus is already on at this point.
        if (state_.AutoRecordOnAlarm && state_.AlarmState != 0 && state_.RecordStatus == kStatusOff)
          StartAlarmRecording();
      } else {
        state_.VideoStatus = kStatusOff;
      }
      Fire(event_id::kOnPlayVideoResult, {AutoValue::Short(w)});
      return true;
    case window_msg::kVideoStopped:
      state_.VideoStatus = kStatusOff;
      Fire(event_id::kOnVideoStopped, {AutoValue::Short(w)});
      return true;
    case window_msg::kPlayAudioResult:
      statusFromResult(state_.AudioStatus);
      Fire(event_id::kOnPlayAudioResult, {AutoValue::Short(w)});
      return true;
    case window_msg::kAudioStopped:
      state_.AudioStatus = kStatusOff;
      Fire(event_id::kOnAudioStopped, {AutoValue::Short(w)});
      return true;
    case window_msg::kMonitorParamChanged: {
      // The position in this array is the parameter number in the message, so the order must not
      // change: index 1 with the value 40 sets Brightness to 40.
      std::atomic<std::int16_t>* values[] = {&state_.Resolution, &state_.Brightness, &state_.Contrast,
                                             &state_.Saturation, &state_.Hue, &state_.CameraFlip};
      // Unsigned, so that a low word of 0xFFFF becomes 65535 and fails the range test instead of
      // indexing at -1. The event fires for an ignored index too.
      const auto index = static_cast<std::uint16_t>(wParam & 0xFFFF);
      if (index < 6) *values[index] = l;
      Fire(event_id::kOnMonitorParamsChanged);
      return true;
    }
    // lParam packs three values: 0x02050190 gives 5 (bits 16 to 23), 400 (the low word) and 2
    // (bits 24 to 31), passed in that order after wParam.
    case window_msg::kStatistic:
      // Nothing posts it; kept so that the event interface stays complete.
      Fire(event_id::kOnStatistic,
           {AutoValue::Long(static_cast<std::int32_t>(wParam)),
            AutoValue::Short(static_cast<std::int16_t>((lParam >> 16) & 0xFF)),
            AutoValue::Long(static_cast<std::int32_t>(lParam & 0xFFFF)),
            AutoValue::Short(static_cast<std::int16_t>((lParam >> 24) & 0xFF))});
      return true;
    case window_msg::kManagementConnectResult:
      if (w == kResultOk) {
        state_.ManagementStatus = kStatusOn;
        // These four are reset before the event fires, so its handler does not find an earlier
        // session's values in them. A failed connect leaves them alone.
        state_.ManagementParams = {};
        state_.Net2Params = {};
        state_.Mail2Params = {};
        state_.WLanParams = {};
      } else {
        state_.ManagementStatus = kStatusOff;
      }
      Fire(event_id::kOnManagementConnectResult, {AutoValue::Short(w)});
      return true;
    case window_msg::kManagementDisconnected:
      state_.ManagementStatus = kStatusOff;
      Fire(event_id::kOnManagementDisconnected, {AutoValue::Short(w)});
      return true;
    case window_msg::kManagementParams:
      TakeBlock(wParam, state_.ManagementParams);
      Fire(event_id::kOnManagementParamsChanged);
      return true;
    case window_msg::kUpgradeProgress:
      Fire(event_id::kOnUpgradeProgress, {AutoValue::Short(w), AutoValue::Short(l)});
      return true;
    case window_msg::kStartRecordResult:
      // lParam: the number of the request answered; an earlier request's reply changes nothing.
      if (static_cast<std::uint32_t>(lParam) == state_.RecordRequest) statusFromResult(state_.RecordStatus);
      // An alarm recording that could not start is no alarm recording.
      if (w != kResultOk && AnswersAlarmRecording(lParam)) state_.AlarmRecording = 0;
      // Fired for outdated replies as well; the request number only guards the status words.
      Fire(event_id::kOnStartRecordResult, {AutoValue::Short(w)});
      return true;
    case window_msg::kRecordStopped:
      // Every effect belongs to the recording the reply answers: the end of an earlier alarm
      // recording leaves a later one running and marked as the alarm's.
      if (static_cast<std::uint32_t>(lParam) == state_.RecordRequest) state_.RecordStatus = kStatusOff;
      // Clearing the flag also makes a repeated reply fail this test, so the folder is opened once
      // per alarm recording.
      if (AnswersAlarmRecording(lParam)) {
        state_.AlarmRecording = 0;
        host_.OpenFolderInShell(state_.AlarmRecordPath);
      }
      Fire(event_id::kOnRecordStopped, {AutoValue::Short(w)});
      return true;
    case window_msg::kImageSizeChanged:
      Fire(event_id::kOnImageSizeChanged, {AutoValue::Short(w), AutoValue::Short(l)});
      return true;
    case window_msg::kAlarm:
      AlarmRule(w);
      return true;
    case window_msg::kNet2Params:
      TakeBlock(wParam, state_.Net2Params);
      Fire(event_id::kOnNet2ParamsChanged);
      return true;
    case window_msg::kDdnsStatus: {
      // Kept in a local image because it only feeds the event; nothing of it is cached in state_.
      BlockImage<BlockKind::DdnsStatusReply> reply;
      TakeBlock(wParam, reply);
      const std::uint8_t* b = reply.bytes.data();
      constexpr BlockKind kReply = BlockKind::DdnsStatusReply;
      std::uint32_t status = 0, orayType = 0;
      ReadFieldNumber(FieldOf(kReply, "DDNSStatus"), b, status);
      ReadFieldNumber(FieldOf(kReply, "OrayType"), b, orayType);
      Fire(event_id::kOnDDNSStatus,
           {AutoValue::Short(static_cast<int>(status)), AutoValue::Short(static_cast<int>(orayType)),
            AutoValue::String(ReadFieldText(FieldOf(kReply, "OrayDomains"), b))});
      return true;
    }
    case window_msg::kCameraSearched:
      CameraSearched(wParam, lParam);
      return true;
    case window_msg::kMail2Params:
      TakeBlock(wParam, state_.Mail2Params);
      Fire(event_id::kOnMail2ParamsChanged);
      return true;
    case window_msg::kWLanParams:
      TakeBlock(wParam, state_.WLanParams);
      Fire(event_id::kOnWLanParamsChanged);
      return true;
    case window_msg::kFtp2Params:
      TakeBlock(wParam, state_.Ftp2Params);
      Fire(event_id::kOnFtp2ParamsChanged);
      return true;
    case window_msg::kDatetimeParams:
      TakeBlock(wParam, state_.DatetimeParams);
      Fire(event_id::kOnDatetimeParamsChanged);
      return true;
    case window_msg::kUpnpStatus:
      // Only the low byte counts, taken as unsigned: 0x0103 reports 3 and 0xFF reports 255, not
      // -1.
      Fire(event_id::kOnUPNPStatus, {AutoValue::Short(static_cast<std::uint8_t>(wParam & 0xFF))});
      return true;
    case window_msg::kOtherDevicesParams:
      TakeBlock(wParam, state_.OtherDevicesParams);
      Fire(event_id::kOnOtherDevicesParamsChanged);
      return true;
    case window_msg::kStartTalkResult:
      statusFromResult(state_.TalkStatus);
      Fire(event_id::kOnStartTalkResult, {AutoValue::Short(w)});
      return true;
    case window_msg::kTalkStopped:
      state_.TalkStatus = kStatusOff;
      Fire(event_id::kOnTalkStopped, {AutoValue::Short(w)});
      return true;
    default:
      return false;
  }
}

// Sets directly what the workers' end messages would have set, as no window is left to receive
// them. Only the groups whose workers ended are touched, and no event is fired.
void CorvaneCore::WindowGone(const EndedWorkers& ended) {
  if (ended.monitor) {
    state_.MonitorStatus = kStatusOff;
    state_.AlarmState = 0;
  }
  if (ended.management) state_.ManagementStatus = kStatusOff;
  if (ended.media) {
    state_.VideoStatus = kStatusOff;
    state_.AudioStatus = kStatusOff;
    state_.RecordStatus = kStatusOff;
    state_.AlarmRecording = 0;
    ++state_.RecordRequest;  // nothing answers the earlier requests any more
  }
  if (ended.audio) state_.TalkStatus = kStatusOff;
}

// Code 0 ends the alarm. Any other code starts or renews one and may start a recording, but only
// while video plays and nothing is being recorded.
void CorvaneCore::AlarmRule(std::int16_t code) {
  if (code == 0) {
    state_.AlarmState = 0;
    Fire(event_id::kOnAlarmStopped);
    StopAlarmRecording();
    return;
  }
  // The stored state and the event number differ by one: code 1 gives state 1 and event value 0,
  // any other non-zero code gives state 2 and event value 1.
  state_.AlarmState = (code == 1) ? 1 : 2;
  Fire(event_id::kOnAlarm, {AutoValue::Short(code == 1 ? 0 : 1)});
  if (state_.AutoRecordOnAlarm && state_.RecordStatus == kStatusOff && state_.VideoStatus == kStatusOn)
    StartAlarmRecording();
  host_.RepaintVideo();
}

void CorvaneCore::StartAlarmRecording() {
  // Only a recording that was handed to the media thread is an alarm recording.
  if (StartRecord3(state_.AlarmRecordPath) != kResultOk) return;
  state_.AlarmRecording = 1;
  // Read after the start has succeeded, so that it names the request just made. With 7 stored
  // here, a reply numbered 6 is not taken for the alarm recording's.
  state_.AlarmRecordRequest = state_.RecordRequest;
}

// Stops the alarm recording when it is the recording now running (not one the host started
// after it while its stop was still on the way).
void CorvaneCore::StopAlarmRecording() {
  // The flag is not cleared here; the record-stopped case does that when the reply with this
  // number arrives.
  if (state_.AlarmRecording && state_.AlarmRecordRequest == state_.RecordRequest) StopRecord();
}

// The flag is tested as well because the stored number stays behind after the recording has ended.
// The cast drops the upper half of a 64-bit parameter, so 0xFFFFFFFF matches even when it arrives
// sign-extended as -1.
bool CorvaneCore::AnswersAlarmRecording(std::intptr_t request) const {
  return state_.AlarmRecording && static_cast<std::uint32_t>(request) == state_.AlarmRecordRequest;
}

void CorvaneCore::CameraSearched(std::intptr_t status, std::intptr_t record) {
  // Owned from the first line, so that each early return below frees the record, including the one
  // for a non-zero status.
  std::unique_ptr<HeapObject> owned(reinterpret_cast<HeapObject*>(record));
  // A non-zero status is passed to the host with empty camera fields, and the result list is left
  // unchanged.
  if (Low16(status) != 0) {
    Fire(event_id::kOnCameraSearched,
         {AutoValue::Long(Low16(status)), AutoValue::String(""), AutoValue::String(""),
          AutoValue::Short(0), AutoValue::Long(0)});
    return;
  }
  auto* found = dynamic_cast<SearchRecordObject*>(owned.get());
  if (!found) return;
  const SearchRecord& r = found->record;
  // Cameras are told apart by id text alone, compared up to the first NUL, so differing bytes
  // after it do not make a second camera. A repeat fires no event.
  const std::string id = FieldText(r.id, sizeof r.id);
  for (const SearchRecord& seen : state_.SearchResults)
    if (FieldText(seen.id, sizeof seen.id) == id) return;
  // A search keeps a bounded number of cameras, also when an earlier search's reports arrive late.
  if (state_.SearchResults.size() >= kMaxSearchCameras) return;
  Fire(event_id::kOnCameraSearched,
       {AutoValue::Long(0), AutoValue::String(host_.DisplayCameraName(r.alias, sizeof r.alias)),
        AutoValue::String(DottedAddress(r.ip)), AutoValue::Short(static_cast<std::int16_t>(r.port)),
        AutoValue::Long(r.same_subnet)});
  // Stored as a copy, since the reported object is freed on return. This entry is what stops a
  // later report with the same id.
  state_.SearchResults.push_back(r);
}

}  // namespace corvane
