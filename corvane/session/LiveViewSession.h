// The live-view session's protocol logic, without sockets or threads: the login (shared with the
// management session), the three streams (video, camera audio, talk-back) with their requested
// and on states, the data link's life, the jitter buffer, the talk queue, the camera's notices
// and the session's end. The thread that runs it (MonitorLoop) owns the sockets and the message
// queue and calls in here; what the session sends and posts goes out through LiveViewIo.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/PacketCodec.h"
#include "corvane/core/HeapObjects.h"
#include "corvane/core/MemoryBounds.h"
#include "corvane/session/JitterBuffer.h"
#include "corvane/session/LoginExchange.h"
#include "corvane/session/NoticeGate.h"
#include "corvane/session/SessionClock.h"

namespace corvane {

class LiveViewIo : public PacketSender {
 public:
  // SendPacket (from PacketSender) sends on the control link.
  virtual Tick Now() = 0;
  // Creates and connects the data link and sends it the connect packet; kResultOk when the link
  // is open, else kResultSocketError and the link stays closed.
  virtual std::int16_t OpenDataLink(const CSend& connectPacket) = 0;
  virtual void CloseDataLink() = 0;
  // Posts to the control window, the media thread and the audio thread. A heap object belongs to
  // the receiver once the post succeeded; when it failed it has been freed.
  virtual void PostWindow(unsigned message, std::intptr_t wParam, std::intptr_t lParam, HeapObjectPtr object = {}) = 0;
  // A report that the control's MonitorStatus follows (the login result 1025, the end 1026): it
  // must reach the window whatever state the window's queue is in.
  virtual void PostStatusReport(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
    PostWindow(message, wParam, lParam);
  }
  virtual bool PostMedia(unsigned message, std::intptr_t wParam, std::intptr_t lParam, HeapObjectPtr object = {}) = 0;
  virtual bool PostAudio(unsigned message, std::intptr_t wParam, std::intptr_t lParam, HeapObjectPtr object = {}) = 0;
  // The control's count of video frames posted to its media thread and not yet taken.
  virtual std::atomic<std::int32_t>& FramesInFlight() = 0;
  // The bytes of frames waiting for the media thread and for the audio thread.
  virtual QueueBudget& MediaQueue() = 0;
  virtual QueueBudget& AudioQueue() = 0;
};

// No data on the data link for longer than this ends its streams.
constexpr std::uint32_t kDataSilenceLimitMs = 120000;

class LiveViewSession {
 public:
  LiveViewSession(LiveViewIo& io, LoginCredentials credentials, std::int16_t bufferTime);
  ~LiveViewSession();
  LiveViewSession(const LiveViewSession&) = delete;
  LiveViewSession& operator=(const LiveViewSession&) = delete;

  // After the control link connected: sends the login request.
  void Begin();
  // The start of a loop turn: silence and keep-alive, then (data link open) the release of due
  // jitter entries and the data link's silence test.
  void StartTurn();
  // Milliseconds from `now` until StartTurn has something to do: the silence time-out, the next
  // keep-alive, the next paced notice, the front frame of the jitter buffer, the data link's
  // silence time-out. The loop sleeps this long unless a link or a message wakes it.
  std::uint32_t NextDueIn(Tick now) const;

  // A thread message; the session owns its heap objects from here on.
  void OnThreadMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam);
  void OnQuit();

  // A successful receive on the control link at the loop time, then each packet it completed.
  void OnControlReceived(Tick loopTime);
  void OnControlPacket(std::int16_t command, CRecv_t& packet);
  // A successful receive on the data link at tick t, then each packet it completed.
  void OnDataReceived(Tick t);
  void OnDataPacket(std::int16_t command, CRecv_t& packet);
  // The data link's receive or send failed (or it announced a payload over its cap).
  void OnDataLinkFailure();

  // The session ends with `result` (the first reason wins). The loop then closes the sockets and
  // calls Finish, which hands over what is buffered and posts the ends.
  void EndWith(std::int16_t result);
  void Finish();
  bool Ending() const { return ending_; }
  std::int16_t Result() const { return result_; }
  // What WM_QUIT ends the session with: 0 after login, -5 before.
  std::int16_t QuitResult() const;

  bool LoggedIn() const { return login_.LoggedIn(); }
  // Whether the session still holds its copy of the account (it is wiped at login and at the end).
  bool HoldsAccount() const { return login_.HoldsAccount(); }
  bool DataLinkOpen() const { return dataOpen_; }
  // Notices waiting for the window, and those replaced by newer ones before they went.
  std::size_t NoticesWaiting() const { return notices_.Waiting(); }
  std::uint32_t NoticesReplaced() const { return notices_.Replaced(); }
  // Frames the jitter buffer dropped to stay within its bound.
  std::uint32_t JitterDropped() const { return jitter_.Dropped(); }
  std::int16_t BufferTime() const { return bufferTime_; }

  // The talk queue, drained by the loop while talk-back is on.
  bool TalkWaiting() const { return talk_.on && !talkQueue_.empty(); }
  const std::vector<std::uint8_t>& TalkQueue() const { return talkQueue_; }
  void TalkSent(std::size_t count);

 private:
  struct Stream {
    bool requested = false;
    bool on = false;
    bool Active() const { return requested || on; }
  };
  enum class Kind { Video, Audio, Talk };

  Stream& StreamOf(Kind kind);
  void SendCommand(std::int16_t command);
  void SendByteCommand(std::int16_t command, std::uint8_t value);
  void OnStartReply(Kind kind, CRecv_t& packet);
  std::int16_t OpenDataLink(CRecv_t& packet);
  void CloseDataLink();
  void StartStream(Kind kind);
  void StopStream(Kind kind);
  void EndStreams(std::int16_t videoResult, std::int16_t audioResult, std::int16_t talkResult, bool sendStops);
  // Posts a stream's start result or its stop to the threads that take it.
  void PostStartResult(Kind kind, std::int16_t result);
  void PostStopped(Kind kind, std::int16_t result);
  void HandOver(JitterEntry&& entry, bool live);
  void PostVideoFrame(std::unique_ptr<VideoFrame> frame, bool live);
  // Posts a picture when the media queue has room for it; false (nothing charged, the picture
  // still here) when it has none.
  bool TryPostVideoFrame(std::unique_ptr<VideoFrame>& frame, bool live);
  // Posts the picture kept back while the media queue was full, once it fits.
  void PostKeptVideoFrame();
  void PostAudioFrame(std::unique_ptr<AudioFrame> frame, bool live);
  void OnVideoFrame(CRecv_t& packet);
  void OnAudioFrame(CRecv_t& packet);
  void OnImageParams(CRecv_t& packet);
  void OnImageParamChanged(CRecv_t& packet);
  void OnAlarm(CRecv_t& packet);
  void OnOtherDevices(CRecv_t& packet);
  void OnSerialData(HeapObjectPtr record, HeapObjectPtr bytes);
  void OnTalkFrame(HeapObjectPtr frame);
  void OnBufferTime(std::int16_t seconds);
  void DropAudioBase() { hasBase_ = false; }

  LiveViewIo& io_;
  LoginExchange login_;
  bool ending_ = false;
  bool finished_ = false;
  std::int16_t result_ = 0;

  Stream video_;
  Stream audio_;
  Stream talk_;
  bool dataOpen_ = false;
  Tick dataLastHeard_ = 0;
  std::int16_t bufferTime_;

  // The audio base: the camera time stamp of the audio frame that set it and the tick then. Any
  // time stamp, 0 included, can be the base.
  bool hasBase_ = false;
  std::uint32_t baseTimeStamp_ = 0;
  Tick baseTick_ = 0;
  std::uint32_t lastAudioTimeStamp_ = 0;  // of the last audio frame that went in
  // The due time of the last picture that went in since the base was taken.
  bool hasVideoDue_ = false;
  Tick lastVideoDue_ = 0;
  std::int32_t adpcmPredicted_ = 0;
  std::int32_t adpcmStepIndex_ = 0;

  JitterBuffer jitter_;
  // The newest picture, kept back while the media queue is full (the oldest waiting one is
  // skipped in its place), and whether it is live.
  std::unique_ptr<VideoFrame> keptVideo_;
  bool keptLive_ = false;
  std::vector<std::uint8_t> talkQueue_;
  NoticeGate notices_;
};

}  // namespace corvane
