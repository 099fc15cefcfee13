// Invoke entry and the control's local, state and live-view properties.
#include "corvane/control/CorvaneCore.h"
#include "corvane/core/ControlMessages.h"
#include "corvane/core/ResultCodes.h"

namespace corvane {

// Routes an automation call to the control's methods and properties. Invoke checks the member kind
// and the argument count, then hands over to CallMethod, GetProperty or PutProperty; the property
// pair works on state_ and passes dispids it has no case for to the block fields. Volume and the
// live-view values have setters of their own, which post to the audio or monitor side and may
// refuse a value. PutProperty returns nothing, so a put that a setter refused still ends in Ok.
InvokeStatus CorvaneCore::Invoke(const MemberInfo& member, bool put, const std::vector<AutoValue>& args,
                                 AutoValue& result) {
  result = AutoValue::Void();
  if (member.kind == MemberKind::Method) {
    if (put) return InvokeStatus::UnknownMember;
    if (static_cast<int>(args.size()) != member.paramCount) return InvokeStatus::BadParamCount;
    result = CallMethod(member.dispid, args);
    return InvokeStatus::Ok;
  }
  if (!put) {
    if (!args.empty()) return InvokeStatus::BadParamCount;
    result = GetProperty(member.dispid);
    return InvokeStatus::Ok;
  }
  if (member.kind == MemberKind::ReadOnlyProperty) return InvokeStatus::SetNotSupported;
  if (args.size() != 1) return InvokeStatus::BadParamCount;
  PutProperty(member.dispid, args[0]);
  return InvokeStatus::Ok;
}

AutoValue CorvaneCore::GetProperty(int dispid) {
  ControlState& s = state_;
  switch (dispid) {
    case 1: return AutoValue::Bool(s.ImageMirror != 0);
    case 2: return AutoValue::Bool(s.ImageReversal != 0);
    case 3: return AutoValue::Short(s.OSD);
    case 4: return AutoValue::Short(s.PTZOnScreen);
    case 5: return AutoValue::Bool(s.RecordOSD != 0);
    case 6: return AutoValue::Short(s.MonitorStatus);
    case 7: return AutoValue::Short(s.ManagementStatus);
    case 8: return AutoValue::Short(s.VideoStatus);
    case 9: return AutoValue::Short(s.AudioStatus);
    case 10: return AutoValue::Short(s.RecordStatus);
    case 11: return AutoValue::Short(s.BufferTime);
    case 12: return AutoValue::Short(s.Resolution);
    case 13: return AutoValue::Short(s.Brightness);
    case 14: return AutoValue::Short(s.Contrast);
    case 15: return AutoValue::Short(s.Saturation);
    case 16: return AutoValue::Short(s.Hue);
    case 39: return AutoValue::Bool(s.AudioEnabled != 0);
    case 40: return AutoValue::Short(s.Volume);
    case 41: return AutoValue::String(s.GetDefaultFileName());
    case 91: return AutoValue::Bool(s.AutoRecordOnAlarm != 0);
    case 92: return AutoValue::Short(s.CameraFlip);
    case 93: return AutoValue::Short(s.TalkStatus);
    case 97: return AutoValue::Bool(s.IsInProtectMode != 0);
    case 99: return AutoValue::Bool(s.FullScreenEnabled != 0);
    case 100: return AutoValue::Short(s.MaxVideoRate);
    default: {
      bool handled = false;
      // A dispid that the block table lacks too gives back a default-constructed value.
      AutoValue v = GetBlockField(dispid, handled);
      return v;
    }
  }
}

void CorvaneCore::PutProperty(int dispid, const AutoValue& value) {
  ControlState& s = state_;
  const std::int32_t v = value.number;
  switch (dispid) {
    case 1: s.ImageMirror = v; break;
    case 2: s.ImageReversal = v; break;
    case 3: s.OSD = static_cast<std::int16_t>(v); break;
    case 4: s.PTZOnScreen = static_cast<std::int16_t>(v); break;
    case 5: s.RecordOSD = v; break;
    // SetVolume marks the control modified itself, and only for a value it accepts, so this
    // returns past the SetModified call below.
    case 40: SetVolume(static_cast<std::int16_t>(v)); return;
    case 41: s.SetDefaultFileName(value.text); break;
    case 91: s.AutoRecordOnAlarm = v; break;
    case 99: s.FullScreenEnabled = v ? 1 : 0; break;
    case 11: case 12: case 13: case 14: case 15: case 16: case 92: case 100:
      SetLiveViewValue(dispid, static_cast<std::int16_t>(v));
      return;
    // A put to a status such as dispid 6 would end here as well; the block table has no row for
    // it, so nothing changes.
    default: {
      bool handled = false;
      PutBlockField(dispid, value, handled);
      return;
    }
  }
  host_.SetModified();
}

void CorvaneCore::SetVolume(std::int16_t value) {
  if (value < 0 || value > 255) return;
  // With audio off the put is dropped, not kept for later, and Volume stays as it was.
  if (state_.AudioEnabled == 0) return;
  ThreadMessage m;
  m.message = audio_msg::kVolume;
  m.wParam = value;
  host_.PostToAudio(std::move(m));
  state_.Volume = value;
  host_.SetModified();
}

// BufferTime and MaxVideoRate are stored once the session took them; the six picture values
// change only when the camera reports them back (window message 1033).
void CorvaneCore::SetLiveViewValue(int dispid, std::int16_t value) {
  ControlState& s = state_;
  const bool connected = s.MonitorStatus == kStatusOn;
  if (dispid == 11 || dispid == 100) {
    // One path serves both: BufferTime takes 0 to 10, MaxVideoRate 0 to 23. A put of 11 to
    // BufferTime, of the value already held, or without a connection returns with nothing posted.
    auto& field = dispid == 11 ? s.BufferTime : s.MaxVideoRate;
    const int max = dispid == 11 ? 10 : 23;
    if (value < 0 || value > max || value == field || !connected) return;
    if (PostMonitor(dispid == 11 ? monitor_msg::kBufferTime : monitor_msg::kFrameRate, value) == 0) {
      field = value;
      host_.SetModified();
    }
    return;
  }
  int index = 0;
  std::atomic<std::int16_t>* field = nullptr;
  switch (dispid) {
    case 12: index = 0; field = &s.Resolution; break;
    case 13: index = 1; field = &s.Brightness; break;
    case 14: index = 2; field = &s.Contrast; break;
    case 15: index = 3; field = &s.Saturation; break;
    case 16: index = 4; field = &s.Hue; break;
    default: index = 5; field = &s.CameraFlip; break;
  }
  if (index == 0) {
    bool power = false;
    // Resolution must be a single bit from 1 to 64: 4 passes, while 0, 3 and 128 are refused.
    for (int p = 1; p <= 64; p <<= 1) power = power || value == p;
    if (!power) return;
  } else if (index < 5 && (value < 0 || value > 255)) {
    return;
  }
  // The field still holds the last reported value, so putting the same new value twice before the
  // camera answers posts it twice.
  if (value == *field || !connected) return;
  // CameraFlip has no range check above, so the value may be negative; the cast stops sign
  // extension, and -1 goes out as 65535.
  PostMonitor(monitor_msg::kImageValue, index, static_cast<std::uint16_t>(value));
}

}  // namespace corvane
