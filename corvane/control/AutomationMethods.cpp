// The automation methods: sessions, streams, recording, snapshots, serial data, management
// requests. Each checks statuses and arguments, hands its work to a worker and returns at once.
#include <cstring>

#include "corvane/control/CorvaneCore.h"
#include "corvane/core/ControlMessages.h"
#include "corvane/core/PathRules.h"
#include "corvane/core/RecordStart.h"
#include "corvane/core/ResultCodes.h"

namespace corvane {

namespace {

bool ParseDottedQuad(const std::string& text, std::uint32_t& networkOrder) {
  unsigned parts[4];
  int used = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u%n%c", &parts[0], &parts[1], &parts[2], &parts[3], &used,
                  &tail) != 4)
    return false;
  // The byte cast below would otherwise cut 256 to 0.
  for (unsigned p : parts)
    if (p > 255) return false;
  for (char c : text)
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  auto* b = reinterpret_cast<std::uint8_t*>(&networkOrder);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(parts[i]);
  return true;
}

// The port arrives as a signed 16-bit number, so 50000 comes in as -15536; the cast restores it.
// 50000 is 0xC350 and is stored as the bytes C3 50.
std::uint16_t ToNetworkOrder(std::int16_t port) {
  const auto v = static_cast<std::uint16_t>(port);
  std::uint16_t out;
  auto* b = reinterpret_cast<std::uint8_t*>(&out);
  b[0] = static_cast<std::uint8_t>(v >> 8);
  b[1] = static_cast<std::uint8_t>(v & 0xFF);
  return out;
}

}  // namespace

// Maps a dispatch id to its action. The arguments are read by index without a check, so the caller
// must pass as many as the method takes. Most branches return a short result code; ids without a
// branch here go on to TableMethod.
AutoValue CorvaneCore::CallMethod(int dispid, const std::vector<AutoValue>& a) {
  auto S = [](int v) { return AutoValue::Short(v); };
  auto num = [&](std::size_t i) { return static_cast<std::int16_t>(a[i].number); };
  switch (dispid) {
    case 101: return S(Connect(SessionKind::Monitor, a[0].text, num(1), a[2].text, a[3].text));
    case 102: return S(Disconnect(SessionKind::Monitor));
    case 103: return S(Connect(SessionKind::Management, a[0].text, num(1), a[2].text, a[3].text));
    case 104: return S(Disconnect(SessionKind::Management));
    case 105:
    case 107: {  // PlayVideo, PlayAudio
      auto& status = dispid == 105 ? state_.VideoStatus : state_.AudioStatus;
      if (state_.MonitorStatus != kStatusOn || status != kStatusOff) return S(kResultWrongState);
      const std::int16_t r = PostMonitor(dispid == 105 ? monitor_msg::kStartVideo : monitor_msg::kStartAudio);
      // Requested bars a second start while the first is pending. It is set only after a
      // successful post, because after a failed one the status must stay Off for the page to try
      // again.
      if (r == kResultOk) status = kStatusRequested;
      return S(r);
    }
    case 106:
    case 108: {  // StopVideo, StopAudio
      auto& status = dispid == 106 ? state_.VideoStatus : state_.AudioStatus;
      // A stream that is only requested can be stopped too. The status is not changed here, so it
      // still holds its old value when the call returns.
      if (state_.MonitorStatus != kStatusOn || status == kStatusOff) return S(kResultWrongState);
      return S(PostMonitor(dispid == 106 ? monitor_msg::kStopVideo : monitor_msg::kStopAudio));
    }
    case 164:
    case 165: {  // StartTalk, StopTalk
      // Unlike video and audio playback, talk-back also needs AudioEnabled.
      if (state_.AudioEnabled == 0 || state_.MonitorStatus != kStatusOn) return S(kResultWrongState);
      if (dispid == 164) {
        if (state_.TalkStatus != kStatusOff) return S(kResultWrongState);
        const std::int16_t r = PostMonitor(monitor_msg::kStartTalk);
        if (r == kResultOk) state_.TalkStatus = kStatusRequested;
        return S(r);
      }
      if (state_.TalkStatus == kStatusOff) return S(kResultWrongState);
      return S(PostMonitor(monitor_msg::kStopTalk));
    }
    case 109: return S(StartRecordDialog());
    case 110: return S(StopRecord());
    case 111: return S(Photo(true, {}));
    case 131: return S(Photo(false, a[0].text));
    case 132: return S(StartRecord2(a[0].text));
    case 168: return S(StartRecord3(state_.RecordPath));
    case 112: {  // DecoderControl
      if (state_.MonitorStatus != kStatusOn) return S(kResultWrongState);
      // The argument is cut to 16 bits before the range check, and the value that was checked is
      // the one posted.
      const std::int16_t code = num(0);
      if (code < 0 || code > 101) return S(kResultBadArgument);
      return S(PostMonitor(monitor_msg::kDecoderCommand, code));
    }
    case 129: return S(SetCommDataByte(num(0), num(1)));
    case 130: return S(WriteCommData(a[0].number));
    case 113: return S(Upgrade(management_msg::kUpgradeSysWare));
    case 114: return S(Upgrade(management_msg::kUpgradeAppWare));
    case 115: return S(PostManagement(management_msg::kReboot));
    case 116: return S(PostManagement(management_msg::kFactoryDefaults));
    case 117: return S(PostManagement(management_msg::kGetManagementParams));
    case 118: return S(SetManagementParams());
    case 133: return S(PostManagement(management_msg::kGetNet2Params));
    case 134: return S(PostBlockCopy(management_msg::kSetNet2Params, state_.Net2Params));
    case 135: return S(PostManagement(management_msg::kRestartDdns));
    case 136: return S(PostManagement(management_msg::kDdnsStatus));
    case 139: return S(PostManagement(management_msg::kGetMail2Params));
    case 140: return S(PostBlockCopy(management_msg::kSetMail2Params, state_.Mail2Params));
    case 141: return S(PostManagement(management_msg::kGetWLanParams));
    case 142: return S(PostBlockCopy(management_msg::kSetWLanParams, state_.WLanParams));
    case 143: return S(PostManagement(management_msg::kGetFtp2Params));
    case 144: return S(PostBlockCopy(management_msg::kSetFtp2Params, state_.Ftp2Params));
    case 145: return S(PostManagement(management_msg::kGetDatetimeParams));
    case 146: return S(PostBlockCopy(management_msg::kSetDatetimeParams, state_.DatetimeParams));
    case 147: return S(PostManagement(management_msg::kUpnpStatus));
    case 162: return S(PostManagement(management_msg::kGetOtherDevicesParams));
    case 163: return S(PostBlockCopy(management_msg::kSetOtherDevicesParams, state_.OtherDevicesParams));
    // Accepted without any effect, whatever the statuses are.
    case 127:
    case 128: return S(kResultOk);  // StopSetMotionRect, StartSetMotionRect
    case 137:  // SetFocus
      state_.HasFocus = a[0].number;
      host_.RepaintVideo();
      return AutoValue::Void();
    case 138: return S(host_.StartSearch());
    case 169: return S(SetFolder(false));
    case 170: return S(SetFolder(true));
    case 166: return AutoValue::String(state_.RecordPath);
    case 167: return AutoValue::String(state_.AlarmRecordPath);
    default: return TableMethod(dispid, a);
  }
}

// Opens a session of either kind; the two differ here only in the status field they use. The
// checks run from cheap to costly, so a wrong status or an overlong account is refused before a
// host name is looked up.
std::int16_t CorvaneCore::Connect(SessionKind kind, const std::string& host, std::int16_t port,
                                  const std::string& user, const std::string& password) {
  auto& status = kind == SessionKind::Monitor ? state_.MonitorStatus : state_.ManagementStatus;
  if (status != kStatusOff) return kResultWrongState;
  if (user.size() > 12 || password.size() > 12) return kResultBadArgument;
  std::uint32_t address = 0;
  // A dotted address never reaches ResolveHost; any other text does, malformed addresses included.
  if (!ParseDottedQuad(host, address) && !host_.ResolveHost(host, address)) return kResultBadArgument;
  const int r = host_.StartSession(kind, address, ToNetworkOrder(port), user, password);
  // Left Off after a failure, so that Connect can be called again at once.
  if (r == kResultOk) status = kStatusRequested;
  return static_cast<std::int16_t>(r);
}

// Also ends a session that is still being requested. The status is left as it is, so Connect goes
// on refusing until something else sets it to Off.
std::int16_t CorvaneCore::Disconnect(SessionKind kind) {
  auto& status = kind == SessionKind::Monitor ? state_.MonitorStatus : state_.ManagementStatus;
  if (status == kStatusOff) return kResultWrongState;
  return static_cast<std::int16_t>(host_.StopSession(kind));
}

// Checks no status: each caller has already tested MonitorStatus, and a new caller must do the
// same. PostManagement, by contrast, tests its own.
std::int16_t CorvaneCore::PostMonitor(unsigned message, std::intptr_t w, std::intptr_t l) {
  ThreadMessage m;
  m.message = message;
  m.wParam = w;
  m.lParam = l;
  return static_cast<std::int16_t>(host_.PostToSession(SessionKind::Monitor, std::move(m)));
}

std::int16_t CorvaneCore::PostManagement(unsigned message) {
  if (state_.ManagementStatus != kStatusOn) return kResultWrongState;
  ThreadMessage m;
  m.message = message;
  return static_cast<std::int16_t>(host_.PostToSession(SessionKind::Management, std::move(m)));
}

// Sends a copy of the block, so changes made to the control's parameters after the call do not
// reach a request already on its way. The message owns the copy.
template <BlockKind K>
std::int16_t CorvaneCore::PostBlockCopy(unsigned message, const BlockImage<K>& block) {
  if (state_.ManagementStatus != kStatusOn) return kResultWrongState;
  auto copy = std::make_unique<BlockObject<K>>();
  copy->block = block;
  ThreadMessage m;
  m.message = message;
  m.wObject = std::move(copy);
  return static_cast<std::int16_t>(host_.PostToSession(SessionKind::Management, std::move(m)));
}
// The template is defined in this source file, so callers elsewhere can link only to a kind
// instantiated here. The kinds used in CallMethod are instantiated by those calls.
template std::int16_t CorvaneCore::PostBlockCopy(unsigned, const BlockImage<BlockKind::Management>&);

std::int16_t CorvaneCore::StopRecord() {
  if (state_.RecordStatus == kStatusOff) return kResultWrongState;
  ThreadMessage m;
  m.message = media_msg::kStopRecording;
  // After a failed post the status stays as it was and the stop can be tried again.
  if (!host_.PostToMedia(std::move(m))) return kResultPostFailed;
  // Replies that answer earlier requests no longer change RecordStatus.
  ++state_.RecordRequest;
  // Set without waiting for the media thread, so a new recording can be requested right after this
  // call.
  state_.RecordStatus = kStatusOff;
  return kResultOk;
}

// A path that a page chose, resolved, when it lies inside one of the recording folders; else
// empty. Only a path on a local drive is resolved: every other form is refused by its text before
// the file system is touched (a share would make the computer connect out with the user's
// credentials, a device would be opened).
std::string CorvaneCore::ConfinedPath(const std::string& path) {
  if (!IsLocalDrivePath(path)) return {};
  const std::string resolved = host_.ResolvePath(path);
  if (resolved.empty()) return {};
  for (const std::string* folder : {&state_.RecordPath, &state_.AlarmRecordPath}) {
    if (!IsLocalDrivePath(*folder)) continue;  // a page path on a local drive is never inside it
    // The folder is resolved like the path, so that PathWithin compares two texts of the same
    // form.
    const std::string resolvedFolder = host_.ResolvePath(*folder);
    if (!resolvedFolder.empty() && PathWithin(resolved, resolvedFolder)) return resolved;
  }
  return {};
}

std::int16_t CorvaneCore::StartRecord2(const std::string& path) { return StartRecording(path, true); }

// A recording into `folder` under DefaultFileName and the local time (StartRecord3, the alarm
// rule); DefaultFileName must be a plain name.
std::int16_t CorvaneCore::StartRecord3(const std::string& folder) {
  // StartRecording tests the same statuses; testing them here makes a wrong state win over a bad
  // file name in the result.
  if (state_.RecordStatus != kStatusOff) return kResultWrongState;
  if (state_.VideoStatus != kStatusOn && state_.AudioStatus != kStatusOn) return kResultWrongState;
  const std::string name = state_.GetDefaultFileName();
  if (!IsPlainFileName(name)) return kResultFileError;
  // Folder C:\Rec and name cam give C:\Rec\cam_, then the time text, then .avi. The result still
  // has to pass the confinement check like any path from a page.
  return StartRecording(folder + "\\" + name + "_" + host_.LocalTimeText() + ".avi", true);
}

// Common end of every way to start a recording. One running stream, video or audio, is enough.
// With scriptChosen the path must lie in a recording folder; without it any folder will do.
std::int16_t CorvaneCore::StartRecording(const std::string& chosen, bool scriptChosen) {
  if (state_.RecordStatus != kStatusOff) return kResultWrongState;
  if (state_.VideoStatus != kStatusOn && state_.AudioStatus != kStatusOn) return kResultWrongState;
  // The media thread gets the resolved path: its parts are made where the check looked, not
  // wherever the text leads later. A path chosen in the dialog is the user's own.
  std::string path = chosen;
  if (scriptChosen) {
    path = ConfinedPath(chosen);
    if (path.empty()) return kResultFileError;
  } else if (IsLocalDrivePath(chosen)) {
    // If resolving fails, the text from the dialog is used as it stands; only a path from a script
    // is refused for that.
    const std::string resolved = host_.ResolvePath(chosen);
    if (!resolved.empty()) path = resolved;
  }
  std::string base;
  if (!RecordBaseName(path, base)) return kResultBadArgument;
  // The number is stored only once the message is posted. From 4, this request carries 5; a
  // StopRecord then moves the field to 6, so a late answer to 5 can be told from a current one.
  const std::uint32_t request = state_.RecordRequest + 1;
  ThreadMessage m;
  m.message = media_msg::kStartRecording;
  m.wObject = std::make_unique<RecordStart>(path, request);
  if (!host_.PostToMedia(std::move(m))) return kResultPostFailed;  // the request was freed
  state_.RecordRequest = request;
  state_.RecordStatus = kStatusRequested;
  return kResultOk;
}

std::int16_t CorvaneCore::StartRecordDialog() {
  // Tested before the dialog so that the user is not asked in vain. StartRecording tests again,
  // since the statuses can change while the dialog is open.
  if (state_.RecordStatus != kStatusOff) return kResultWrongState;
  if (state_.VideoStatus != kStatusOn && state_.AudioStatus != kStatusOn) return kResultWrongState;
  std::string path;
  const bool chosen = host_.AskSaveFile("Avi", state_.GetDefaultFileName() + "_" + host_.LocalTimeText(),
                                        "Avi(*.Avi)|*.Avi||", path);
  // A dialog runs the host's messages: the host may have let the control go meanwhile.
  if (!host_.WindowAlive() || !chosen) return kResultCancelled;
  return StartRecording(path, false);
}

// The snapshot is the frame current at the call, copied out under the lock; the file is written
// after the lock is released.
std::int16_t CorvaneCore::Photo(bool ask, const std::string& givenPath) {
  if (state_.VideoStatus != kStatusOn) return kResultWrongState;
  std::string jpeg;
  // Taken before the dialog opens, so the picture does not depend on how long the user takes to
  // choose a name.
  if (!state_.CopyCurrentFrame(jpeg)) return kResultWrongState;
  std::string path = givenPath;
  if (ask) {
    const bool chosen = host_.AskSaveFile("Jpg", state_.GetDefaultFileName() + host_.LocalTimeText(),
                                          "Jpeg(*.Jpg)|*.Jpg||", path);
    if (!host_.WindowAlive() || !chosen) return kResultCancelled;
  } else {
    // A path given by the page is confined to the recording folders, while one chosen in the
    // dialog is used as it is.
    path = ConfinedPath(givenPath);
    if (path.empty()) return kResultFileError;
  }
  return host_.WriteWholeFile(path, jpeg) ? kResultOk : kResultFileError;
}

// Serves both upgrade kinds, which differ only in the message. The file is not opened here: only
// its path travels to the management session.
std::int16_t CorvaneCore::Upgrade(unsigned message) {
  if (state_.ManagementStatus != kStatusOn) return kResultWrongState;
  std::string path;
  // The status was tested before the dialog and may be out of date afterwards; the result of the
  // post is what the caller gets.
  const bool chosen = host_.AskOpenFile("Bin Files (*.bin)|*.bin", path);
  if (!host_.WindowAlive() || !chosen) return kResultCancelled;
  ThreadMessage m;
  m.message = message;
  m.wObject = std::make_unique<PathObject>(path);
  return static_cast<std::int16_t>(host_.PostToSession(SessionKind::Management, std::move(m)));
}

std::int16_t CorvaneCore::SetFolder(bool alarm) {
  std::string path;
  const int chosen = host_.AskFolder(path);
  if (!host_.WindowAlive() || chosen == 0) return kResultCancelled;
  // AskFolder gives 0 for a cancelled dialog and a negative number for a failure, and the two are
  // reported differently. A path of exactly 260 characters is still accepted.
  if (chosen < 0 || path.size() > 260) return kResultMalformed;
  // Stored before the field changes, so after a failed write the control keeps using the old
  // folder.
  if (!host_.WriteFolderKey(alarm ? "AlarmRecordPath" : "RecordPath", path)) return kResultMalformed;
  (alarm ? state_.AlarmRecordPath : state_.RecordPath) = path;
  return kResultOk;
}

std::int16_t CorvaneCore::SetCommDataByte(std::int16_t number, std::int16_t value) {
  // The highest number, 254, gives a count of 255, the largest that WriteCommData's 8-bit mask
  // lets through.
  if (number < 0 || number > 254) return kResultBadArgument;
  if (state_.MonitorStatus != kStatusOn) return kResultWrongState;
  state_.CommBytes[number] = static_cast<std::uint8_t>(value & 0xFF);
  // The count follows the highest number set, not how many were set: setting only byte 4 makes it
  // 5, with bytes 0 to 3 sent as zero. Setting a lower byte later does not shrink it.
  if (state_.CommByteCount <= static_cast<std::uint32_t>(number))
    state_.CommByteCount = static_cast<std::uint32_t>(number) + 1;
  return kResultOk;
}

// Sends the collected bytes as one message that owns two objects: the record with count and baud,
// and the bytes themselves. With no byte set, an empty message is still posted.
std::int16_t CorvaneCore::WriteCommData(std::int32_t baud) {
  if (state_.MonitorStatus != kStatusOn) return kResultWrongState;
  const std::uint32_t count = state_.CommByteCount & 0xFF;
  auto record = std::make_unique<SerialDataRecord>();
  record->count = count;
  record->baud = static_cast<std::uint32_t>(baud);
  auto bytes = std::make_unique<BytesObject>();
  // The length is passed explicitly because the data may contain zero bytes.
  bytes->bytes.assign(reinterpret_cast<const char*>(state_.CommBytes), count);
  ThreadMessage m;
  m.message = monitor_msg::kSerialData;
  m.wObject = std::move(record);
  m.lObject = std::move(bytes);
  const int r = host_.PostToSession(SessionKind::Monitor, std::move(m));
  // The next message starts from nothing: bytes it leaves unset are zero, not an earlier message's.
  state_.CommByteCount = 0;
  std::memset(state_.CommBytes, 0, sizeof state_.CommBytes);
  return static_cast<std::int16_t>(r);
}

}  // namespace corvane
