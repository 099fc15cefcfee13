#include "corvane/core/StageClock.h"
#include "corvane/session/LiveViewSession.h"

#include "corvane/core/ControlMessages.h"
#include "corvane/core/ParamBlocks.h"
#include "corvane/core/ResultCodes.h"
#include "corvane/session/LiveViewWire.h"

namespace corvane {

namespace {

constexpr std::uint32_t kAudioBaseRange = 60000;  // 600 s of 10-ms units
constexpr std::uint32_t kVideoLeadUnits = 30;     // video is due 300 ms after audio of its time stamp

std::intptr_t Signed(std::int16_t result) { return static_cast<std::intptr_t>(result); }

// The key under which a newer notice replaces an older one that still waits.
std::uint32_t NoticeKey(unsigned message, std::uint8_t index = 0) { return (message << 8) | index; }

template <class T>
std::unique_ptr<T> Take(HeapObjectPtr& object) {
  if (auto* typed = dynamic_cast<T*>(object.get())) {
    object.release();
    return std::unique_ptr<T>(typed);
  }
  return nullptr;
}

}  // namespace

LiveViewSession::LiveViewSession(LiveViewIo& io, LoginCredentials credentials, std::int16_t bufferTime)
    : io_(io),
      login_(kLiveControlTag, LoginVariant::LiveView, std::move(credentials), io),
      bufferTime_(bufferTime),
      notices_([this](unsigned m, std::intptr_t w, std::intptr_t l, HeapObjectPtr o) {
        io_.PostWindow(m, w, l, std::move(o));
      }) {}

LiveViewSession::~LiveViewSession() = default;

LiveViewSession::Stream& LiveViewSession::StreamOf(Kind kind) {
  switch (kind) {
    case Kind::Video: return video_;
    case Kind::Audio: return audio_;
    case Kind::Talk: break;
  }
  return talk_;
}

void LiveViewSession::SendCommand(std::int16_t command) {
  CSend packet;
  if (packet.Init(command, kLiveControlTag) && packet.EncodeCommand()) io_.SendPacket(packet);
}

void LiveViewSession::SendByteCommand(std::int16_t command, std::uint8_t value) {
  CSend packet;
  if (packet.Init(command, kLiveControlTag) && packet.AddNext(value) && packet.EncodeCommand()) io_.SendPacket(packet);
}

void LiveViewSession::Begin() { login_.Begin(io_.Now()); }

std::int16_t LiveViewSession::QuitResult() const { return LoggedIn() ? kResultOk : kResultCancelled; }

void LiveViewSession::EndWith(std::int16_t result) {
  if (ending_) return;
  ending_ = true;
  result_ = result;
}

void LiveViewSession::StartTurn() {
  if (ending_) return;
  const Tick now = io_.Now();
  if (login_.SilenceExpired(now)) {
    EndWith(kResultTimeout);
    return;
  }
  login_.KeepAlive(now);
  notices_.Flush(now);
  if (!dataOpen_) return;
  jitter_.ReleaseDue([this] { return io_.Now(); }, static_cast<std::int64_t>(bufferTime_) * 1000,
                     [this](JitterEntry&& e) { HandOver(std::move(e), true); });
  PostKeptVideoFrame();
  // Only video and camera audio make the camera send: talk-back alone may be quiet for good.
  const Tick t = io_.Now();
  if (!video_.Active() && !audio_.Active()) {
    dataLastHeard_ = t;
  } else if (ElapsedMs(t, dataLastHeard_) > kDataSilenceLimitMs) {
    jitter_.ReleaseAll([this](JitterEntry&& e) { HandOver(std::move(e), false); });
    EndStreams(kResultTimeout, kResultTimeout, kResultSocketError, true);
    CloseDataLink();
  }
}

std::uint32_t LiveViewSession::NextDueIn(Tick now) const {
  if (ending_) return 0;
  std::uint32_t due = Sooner(login_.NextDueIn(now), notices_.NextFlushIn(now));
  if (!dataOpen_) return due;
  due = Sooner(due, jitter_.NextReleaseIn(now, static_cast<std::int64_t>(bufferTime_) * 1000));
  if (video_.Active() || audio_.Active()) due = Sooner(due, MsUntil(dataLastHeard_ + kDataSilenceLimitMs + 1, now));
  return due;
}

// ------------------------------------------------------------------ thread messages

void LiveViewSession::OnQuit() { EndWith(QuitResult()); }

void LiveViewSession::OnThreadMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  const HeapSlots slots = HeapSlotsOf(Receiver::MonitorSession, message);
  HeapObjectPtr wObject(slots.wParam ? reinterpret_cast<HeapObject*>(wParam) : nullptr);
  HeapObjectPtr lObject(slots.lParam ? reinterpret_cast<HeapObject*>(lParam) : nullptr);
  if (ending_ || !LoggedIn()) return;  // requests before login are dropped; their objects freed
  switch (message) {
    case monitor_msg::kStartVideo: StartStream(Kind::Video); break;
    case monitor_msg::kStopVideo: StopStream(Kind::Video); break;
    case monitor_msg::kStartAudio: StartStream(Kind::Audio); break;
    case monitor_msg::kStopAudio: StopStream(Kind::Audio); break;
    case monitor_msg::kStartTalk: StartStream(Kind::Talk); break;
    case monitor_msg::kStopTalk: StopStream(Kind::Talk); break;
    case monitor_msg::kFrameRate: {
      const auto rate = static_cast<std::int32_t>(wParam);
      CSend packet;
      if (packet.Init(MOO_CMD_VIDEO_RATE, kLiveControlTag) && packet.AddNext((rate % 24) * 10) && packet.EncodeCommand())
        io_.SendPacket(packet);
      break;
    }
    case monitor_msg::kBufferTime: OnBufferTime(static_cast<std::int16_t>(wParam)); break;
    case monitor_msg::kImageValue: {
      CSend packet;
      if (packet.Init(MOO_CMD_SET_IMAGE_PARAM, kLiveControlTag) && packet.AddNext(static_cast<std::uint8_t>(wParam)) &&
          packet.AddNext(static_cast<std::uint8_t>(lParam)) && packet.EncodeCommand())
        io_.SendPacket(packet);
      break;
    }
    case monitor_msg::kDecoderCommand:
      SendByteCommand(MOO_CMD_DECODER_CONTROL, static_cast<std::uint8_t>(wParam));
      break;
    case monitor_msg::kSerialData: OnSerialData(std::move(wObject), std::move(lObject)); break;
    case monitor_msg::kTalkFrame: OnTalkFrame(std::move(wObject)); break;
    default: break;
  }
}

void LiveViewSession::StartStream(Kind kind) {
  Stream& s = StreamOf(kind);
  if (s.Active()) return;
  switch (kind) {
    case Kind::Video: SendByteCommand(MOO_CMD_VIDEO_START, 2); break;
    case Kind::Audio: SendByteCommand(MOO_CMD_AUDIO_START, 2); break;
    case Kind::Talk: SendByteCommand(MOO_CMD_TALK_START, static_cast<std::uint8_t>(bufferTime_)); break;
  }
  s.requested = true;
}

void LiveViewSession::StopStream(Kind kind) {
  Stream& s = StreamOf(kind);
  if (!s.Active()) return;
  SendCommand(kind == Kind::Video ? MOO_CMD_VIDEO_STOP : kind == Kind::Audio ? MOO_CMD_AUDIO_STOP : MOO_CMD_TALK_STOP);
  const bool othersActive = (kind != Kind::Video && video_.Active()) || (kind != Kind::Audio && audio_.Active()) ||
                            (kind != Kind::Talk && talk_.Active());
  if (!othersActive) CloseDataLink();
  if (s.requested) {
    s.requested = false;
    PostStartResult(kind, kResultCancelled);
  }
  if (s.on) {
    auto late = [this](JitterEntry&& e) { HandOver(std::move(e), false); };
    if (kind == Kind::Video) jitter_.ReleaseVideo(late);
    if (kind == Kind::Audio) jitter_.ReleaseAll(late);
    if (kind == Kind::Talk) talkQueue_.clear();
    s.on = false;
    PostStopped(kind, kResultOk);
  }
  if (kind == Kind::Audio) DropAudioBase();
}

void LiveViewSession::OnBufferTime(std::int16_t seconds) {
  if (seconds < bufferTime_ && (video_.on || audio_.on))
    jitter_.ReleaseDue([this] { return io_.Now(); }, static_cast<std::int64_t>(seconds) * 1000,
                       [this](JitterEntry&& e) { HandOver(std::move(e), false); });
  bufferTime_ = seconds;
  if (talk_.on) SendByteCommand(MOO_CMD_TALK_BUFFER_TIME, static_cast<std::uint8_t>(seconds));
}

void LiveViewSession::OnSerialData(HeapObjectPtr record, HeapObjectPtr bytes) {
  auto* r = dynamic_cast<SerialDataRecord*>(record.get());
  auto* b = dynamic_cast<BytesObject*>(bytes.get());
  if (!r || !b) return;
  std::size_t n = r->count & 0xFF;
  if (n > b->bytes.size()) n = b->bytes.size();
  CSend packet;
  if (packet.Init(MOO_CMD_COMM_WRITE, kLiveControlTag) && packet.AddNext(static_cast<std::uint8_t>(n)) &&
      packet.AddNext(b->bytes.data(), static_cast<std::int32_t>(n)) && packet.AddNext(r->baud) && packet.EncodeCommand())
    io_.SendPacket(packet);
}

void LiveViewSession::OnTalkFrame(HeapObjectPtr object) {
  std::unique_ptr<AudioFrame> frame = Take<AudioFrame>(object);
  if (!frame || !talk_.on) return;
  CSend packet;
  if (!BuildTalkFramePacket(packet, *frame)) return;
  const auto length = static_cast<std::size_t>(packet.Length());
  if (talkQueue_.size() + length >= kTalkQueueLimit) return;  // dropped: the data link is behind
  talkQueue_.insert(talkQueue_.end(), packet.Data(), packet.Data() + length);
}

void LiveViewSession::TalkSent(std::size_t count) {
  if (count >= talkQueue_.size())
    talkQueue_.clear();
  else
    talkQueue_.erase(talkQueue_.begin(), talkQueue_.begin() + static_cast<std::ptrdiff_t>(count));
}

// ------------------------------------------------------------------ control link

void LiveViewSession::OnControlReceived(Tick loopTime) { login_.Heard(loopTime); }

void LiveViewSession::OnControlPacket(std::int16_t command, CRecv_t& packet) {
  if (ending_) return;
  const LoginStep step = login_.Handle(command, packet);
  switch (step.kind) {
    case LoginStep::Kind::Ended: EndWith(step.result); return;
    case LoginStep::Kind::LoggedIn:
      io_.PostStatusReport(window_msg::kMonitorConnectResult, 0, step.privilege);
      SendCommand(MOO_CMD_GET_IMAGE_PARAMS);
      return;
    case LoginStep::Kind::Waiting:
    case LoginStep::Kind::Skipped: return;
    case LoginStep::Kind::NotLogin: break;
  }
  switch (command) {
    case MOO_CMD_VIDEO_START_REPLY: OnStartReply(Kind::Video, packet); break;
    case MOO_CMD_AUDIO_START_REPLY: OnStartReply(Kind::Audio, packet); break;
    case MOO_CMD_TALK_START_REPLY: OnStartReply(Kind::Talk, packet); break;
    case MOO_CMD_IMAGE_PARAMS: OnImageParams(packet); break;
    case MOO_CMD_IMAGE_PARAM_CHANGED: OnImageParamChanged(packet); break;
    case MOO_CMD_ALARM: OnAlarm(packet); break;
    case MOO_CMD_OTHER_DEVICES: OnOtherDevices(packet); break;
    default: break;  // anything else from the camera is skipped
  }
}

void LiveViewSession::OnStartReply(Kind kind, CRecv_t& packet) {
  Stream& s = StreamOf(kind);
  if (!s.requested) return;
  s.requested = false;
  std::int16_t result = 0;
  if (!packet.GetNext(&result)) {
    PostStartResult(kind, kResultMalformed);
    return;
  }
  if (result != kResultOk) {
    PostStartResult(kind, result);
    return;
  }
  if (!dataOpen_) {
    const std::int16_t opened = OpenDataLink(packet);
    if (opened != kResultOk) {
      PostStartResult(kind, opened);
      SendCommand(kind == Kind::Video ? MOO_CMD_VIDEO_STOP
                                      : kind == Kind::Audio ? MOO_CMD_AUDIO_STOP : MOO_CMD_TALK_STOP);
      return;
    }
  }
  s.on = true;
  if (kind == Kind::Audio) {
    adpcmPredicted_ = 0;
    adpcmStepIndex_ = 0;
  }
  if (kind == Kind::Talk) talkQueue_.clear();
  PostStartResult(kind, kResultOk);
}

std::int16_t LiveViewSession::OpenDataLink(CRecv_t& packet) {
  std::uint32_t connectionId = 0;
  if (!packet.GetNext(&connectionId)) return kResultMalformed;
  CSend connect;
  if (!connect.Init(MOV_CMD_CONNECT, kLiveDataTag) || !connect.AddNext(connectionId) || !connect.EncodeCommand())
    return kResultSocketError;
  const std::int16_t opened = io_.OpenDataLink(connect);
  if (opened != kResultOk) return opened;
  dataOpen_ = true;
  dataLastHeard_ = io_.Now();
  return kResultOk;
}

void LiveViewSession::CloseDataLink() {
  if (!dataOpen_) return;
  io_.CloseDataLink();
  dataOpen_ = false;
  talkQueue_.clear();  // packets for a closed link
}

void LiveViewSession::OnImageParams(CRecv_t& packet) {
  for (int index = 0; index < 6; ++index) {
    std::uint8_t value = 0;
    if (!packet.GetNext(&value)) return;
    notices_.Offer(io_.Now(), NoticeKey(window_msg::kMonitorParamChanged, static_cast<std::uint8_t>(index)),
                   window_msg::kMonitorParamChanged, index, value);
  }
}

void LiveViewSession::OnImageParamChanged(CRecv_t& packet) {
  std::uint8_t index = 0;
  std::uint8_t value = 0;
  if (packet.GetNext(&index) && packet.GetNext(&value))
    notices_.Offer(io_.Now(), NoticeKey(window_msg::kMonitorParamChanged, index), window_msg::kMonitorParamChanged,
                   index, value);
}

void LiveViewSession::OnAlarm(CRecv_t& packet) {
  std::uint8_t alarm = 0;
  std::uint16_t values[4] = {};
  if (!packet.GetNext(&alarm)) return;
  for (std::uint16_t& v : values)
    if (!packet.GetNext(&v)) return;
  const std::uint32_t packed = (values[0] & 0xFFu) | ((values[1] & 0xFFu) << 8) | ((values[2] & 0xFFu) << 16) |
                               ((values[3] & 0xFFu) << 24);
  // An alarm's start and end are edges: the host sees each one, in the camera's order.
  notices_.OfferEdge(io_.Now(), window_msg::kAlarm, alarm, static_cast<std::intptr_t>(packed));
}

void LiveViewSession::OnOtherDevices(CRecv_t& packet) {
  // The same table as the management session's reply, read through the block's one layout.
  auto block = std::make_unique<BlockObject<BlockKind::OtherDevices>>();
  if (!ReadBlockReply(packet, block->block)) return;  // one of the first four records is incomplete
  notices_.Offer(io_.Now(), NoticeKey(window_msg::kOtherDevicesParams), window_msg::kOtherDevicesParams, 0, 0,
                 std::move(block));
}

// ------------------------------------------------------------------ data link

void LiveViewSession::OnDataReceived(Tick t) { dataLastHeard_ = t; }

void LiveViewSession::OnDataPacket(std::int16_t command, CRecv_t& packet) {
  if (ending_) return;
  if (command == MOV_CMD_VIDEO_FRAME) OnVideoFrame(packet);
  if (command == MOV_CMD_AUDIO_FRAME) OnAudioFrame(packet);
}

void LiveViewSession::OnVideoFrame(CRecv_t& packet) {
  CORVANE_STAGE(kSessionFrame);
  std::unique_ptr<VideoFrame> frame = ReadVideoFrame(packet);
  if (!frame || !video_.on) return;
  if (!hasBase_) {
    PostVideoFrame(std::move(frame), true);
    return;
  }
  const Tick due = (frame->time_stamp + kVideoLeadUnits) * 10u - baseTimeStamp_ * 10u + baseTick_;
  // A picture placed before the last one (the camera's clock went back, and the audio has not
  // shown it yet) would leave ahead of the pictures held before it: those go on first.
  if (hasVideoDue_ && static_cast<std::int32_t>(due - lastVideoDue_) < 0)
    jitter_.ReleaseAll([this](JitterEntry&& e) { HandOver(std::move(e), true); });
  hasVideoDue_ = true;
  lastVideoDue_ = due;
  JitterEntry entry;
  entry.video = std::move(frame);
  jitter_.Insert(due, io_.Now(), std::move(entry));
}

void LiveViewSession::OnAudioFrame(CRecv_t& packet) {
  if (!audio_.on) return;  // dropped unread: the decoder starts afresh with the next audio start
  std::unique_ptr<AudioFrame> frame = ReadAudioFrame(packet, &adpcmPredicted_, &adpcmStepIndex_);
  if (!frame) return;
  const Tick now = io_.Now();
  // A new base when there is none, when the camera's time stamps ran more than 600 s ahead of it
  // or fell behind it, or when they stepped back from the last frame's.
  if (!hasBase_ || frame->time_stamp - baseTimeStamp_ > kAudioBaseRange ||
      static_cast<std::int32_t>(frame->time_stamp - lastAudioTimeStamp_) < 0) {
    // What the buffer holds was placed by the old base, and its order against frames placed by
    // the new one would mean nothing: it goes on first, so that the frames leave in the order
    // the camera sent them.
    if (hasBase_) jitter_.ReleaseAll([this](JitterEntry&& e) { HandOver(std::move(e), true); });
    hasBase_ = true;
    baseTimeStamp_ = frame->time_stamp;
    baseTick_ = now;
    hasVideoDue_ = false;  // nothing is held that a picture could overtake
  }
  lastAudioTimeStamp_ = frame->time_stamp;
  const Tick due = frame->time_stamp * 10u - baseTimeStamp_ * 10u + baseTick_;
  JitterEntry entry;
  entry.audio = std::move(frame);
  jitter_.Insert(due, now, std::move(entry));
}

void LiveViewSession::OnDataLinkFailure() {
  if (ending_ || !dataOpen_) return;
  jitter_.ReleaseAll([this](JitterEntry&& e) { HandOver(std::move(e), false); });
  CloseDataLink();
  EndStreams(kResultSocketError, kResultSocketError, kResultSocketError, true);
}

// Ends every stream that is on or requested, sending its stop command: each reports its start
// result (requested) or its stop (on) with the given result.
void LiveViewSession::EndStreams(std::int16_t videoResult, std::int16_t audioResult, std::int16_t talkResult,
                                 bool sendStops) {
  struct Item {
    Kind kind;
    std::int16_t stop;
    std::int16_t result;
  };
  const Item items[] = {{Kind::Video, MOO_CMD_VIDEO_STOP, videoResult},
                        {Kind::Audio, MOO_CMD_AUDIO_STOP, audioResult},
                        {Kind::Talk, MOO_CMD_TALK_STOP, talkResult}};
  for (const Item& item : items) {
    Stream& s = StreamOf(item.kind);
    if (!s.Active()) continue;
    if (sendStops) SendCommand(item.stop);
    if (s.on) PostStopped(item.kind, item.result);
    if (s.requested) PostStartResult(item.kind, item.result);
    s = Stream{};
    if (item.kind == Kind::Audio) DropAudioBase();
  }
}

// ------------------------------------------------------------------ hand-over and posts

void LiveViewSession::HandOver(JitterEntry&& entry, bool live) {
  if (entry.video) PostVideoFrame(std::move(entry.video), live);
  if (entry.audio) PostAudioFrame(std::move(entry.audio), live);
}

// A frame that would take a receiving thread's queue past its bound is dropped (the budget
// counts it); the receiver releases what a frame was charged when it takes it. For pictures the
// dropped one is the oldest: while the media queue is full the newest picture is kept back, the
// oldest waiting one is skipped by the media thread, and the kept one follows once it fits, so
// that the window shows the newest picture.
void LiveViewSession::PostVideoFrame(std::unique_ptr<VideoFrame> frame, bool live) {
  PostKeptVideoFrame();
  if (!keptVideo_ && TryPostVideoFrame(frame, live)) return;
  QueueBudget& queue = io_.MediaQueue();
  if (HeldBytes(*frame) > queue.Limit()) {  // a picture that never fits
    queue.CountDrop();
    return;
  }
  if (keptVideo_)
    queue.CountDrop();  // the kept picture gives way to the newer one
  else if (static_cast<std::uint32_t>(io_.FramesInFlight().load()) > queue.Skips())
    queue.DropOldest();  // a waiting picture that is not skipped yet
  keptVideo_ = std::move(frame);
  keptLive_ = live;
}

bool LiveViewSession::TryPostVideoFrame(std::unique_ptr<VideoFrame>& frame, bool live) {
  const std::size_t held = HeldBytes(*frame);
  if (!io_.MediaQueue().TryCharge(held)) return false;
  if (io_.PostMedia(media_msg::kVideoFrame, 0, live ? 1 : 0, std::move(frame)))
    ++io_.FramesInFlight();
  else
    io_.MediaQueue().Release(held);
  return true;
}

void LiveViewSession::PostKeptVideoFrame() {
  if (keptVideo_) TryPostVideoFrame(keptVideo_, keptLive_);
}

void LiveViewSession::PostAudioFrame(std::unique_ptr<AudioFrame> frame, bool live) {
  const std::size_t held = HeldBytes(*frame);
  // Audio that is to be heard goes to the audio thread as a copy of its own, before the frame
  // itself goes to the media thread.
  if (live && io_.AudioQueue().Charge(held) &&
      !io_.PostAudio(audio_msg::kAudioFrame, 0, 1, std::make_unique<AudioFrame>(*frame)))
    io_.AudioQueue().Release(held);
  if (!io_.MediaQueue().Charge(held)) return;
  if (!io_.PostMedia(media_msg::kAudioFrame, 0, live ? 1 : 0, std::move(frame))) io_.MediaQueue().Release(held);
}

void LiveViewSession::PostStartResult(Kind kind, std::int16_t result) {
  switch (kind) {
    case Kind::Video:
      io_.FramesInFlight().store(0);
      io_.MediaQueue().ClearSkips();
      io_.PostMedia(media_msg::kVideoStartResult, Signed(result), 0);
      break;
    case Kind::Audio:
      io_.PostMedia(media_msg::kAudioStartResult, Signed(result), 0);
      io_.PostAudio(audio_msg::kAudioStartResult, Signed(result), 0);
      break;
    case Kind::Talk: io_.PostAudio(audio_msg::kTalkStartResult, Signed(result), 0); break;
  }
}

void LiveViewSession::PostStopped(Kind kind, std::int16_t result) {
  switch (kind) {
    case Kind::Video:
      // The kept picture goes ahead of the stop when it fits; otherwise it is dropped.
      PostKeptVideoFrame();
      if (keptVideo_) {
        io_.MediaQueue().CountDrop();
        keptVideo_.reset();
      }
      io_.PostMedia(media_msg::kVideoStopped, Signed(result), 0);
      break;
    case Kind::Audio:
      io_.PostMedia(media_msg::kAudioStopped, Signed(result), 0);
      io_.PostAudio(audio_msg::kAudioStopped, Signed(result), 0);
      break;
    case Kind::Talk: io_.PostAudio(audio_msg::kTalkStopped, Signed(result), 0); break;
  }
}

// ------------------------------------------------------------------ session end

void LiveViewSession::Finish() {
  if (finished_) return;
  finished_ = true;
  jitter_.ReleaseAll([this](JitterEntry&& e) { HandOver(std::move(e), false); });
  dataOpen_ = false;
  talkQueue_.clear();
  if (talk_.on) PostStopped(Kind::Talk, kResultSocketError);
  if (talk_.requested) PostStartResult(Kind::Talk, kResultSocketError);
  if (video_.requested) PostStartResult(Kind::Video, result_);
  if (video_.on) PostStopped(Kind::Video, result_);
  if (audio_.requested) PostStartResult(Kind::Audio, result_);
  if (audio_.on) PostStopped(Kind::Audio, result_);
  video_ = audio_ = talk_ = Stream{};
  login_.WipeCredentials();
  notices_.FlushAll();  // what the camera told before the end reaches the host before the end
  if (LoggedIn())
    io_.PostStatusReport(window_msg::kMonitorDisconnected, Signed(result_), 0);
  else
    io_.PostStatusReport(window_msg::kMonitorConnectResult, Signed(result_), 0);
}

}  // namespace corvane
