/*
 * Drives one live-view session on its own thread: it owns both sockets and their parsers, while
 * the session object holds the protocol and calls back through LiveViewIo to send and post.
 * Control runs from the connect through repeated turns to Finish, each turn going from queued
 * messages to talk data, the wait and then the two links. Failed control sends are only noted in
 * controlBroken_ and brokenResult_, and CheckControlSends turns them into the session's end once
 * the session's own call has returned. Every way out of the turns passes through the closing of
 * both links before the end is reported.
 */
#include "corvane/session/MonitorLoop.h"

#include <memory>

#include "corvane/core/ControlMessages.h"
#include "corvane/core/ResultCodes.h"
#include "corvane/session/LiveViewSession.h"
#include "corvane/session/LiveViewWire.h"
#include "corvane/session/StatusReport.h"

namespace corvane {

namespace {

// Blocks the session thread until the window takes the report or is gone. Each try passes a null
// object, because a failed post frees its object and a retry would have nothing left to hand over.
void PostStatus(SessionTargets& targets, unsigned message, std::intptr_t w, std::intptr_t l) {
  PostUntilTaken([&] { return targets.PostWindow(message, w, l, nullptr); }, [&] { return targets.WindowGone(); });
}

std::unique_ptr<CRecv_t> NewParser(std::uint32_t cap) {
  auto parser = std::make_unique<CRecv_t>();
  parser->SetMaxPayloadLength(cap);
  return parser;
}

class MonitorLoop final : public LiveViewIo {
 public:
  // The credentials are moved out of settings_, not out of the parameter, which is already empty
  // by then. This relies on settings_ being declared before session_; the address, port and bounds
  // stay in settings_ for later connects.
  MonitorLoop(MonitorSettings settings, SessionQueue& queue, SessionTargets& targets, TickSource& ticks)
      : settings_(std::move(settings)),
        queue_(queue),
        targets_(targets),
        ticks_(ticks),
        session_(*this, std::move(settings_.credentials), settings_.bufferTime),
        cancelled_([this] { return queue_.StopRequested(); }) {}

  // Nothing thrown on this thread leaves it: a failure (memory above all) ends the session like
  // a broken link, with its end reported as usual.
  void Run() {
    try {
      Connect();
      while (!session_.Ending()) Turn();
    } catch (...) {
      // An exception can come from any depth of a turn, so the session is only marked as ending
      // here and still goes through the same closing and Finish as an ordinary end.
      session_.EndWith(kResultSocketError);
    }
    data_.Close();
    control_.Close();
    try {
      session_.Finish();
    } catch (...) {
      // The end report is the last thing Finish posts: it did not go out.
      try {
        // The message must match what the host has seen so far: a session that never logged in
        // ends with a connect result, one that did ends with a disconnect.
        PostStatusReport(session_.LoggedIn() ? window_msg::kMonitorDisconnected : window_msg::kMonitorConnectResult,
                         kResultSocketError, 0);
      } catch (...) {
      }
    }
  }

  // LiveViewIo
  Tick Now() override { return ticks_.Now(); }
  // Returns nothing to the session, so a failure is remembered instead. After the first one later
  // packets are dropped, since they would follow a possibly half-sent packet and the peer could
  // not find their start.
  void SendPacket(const CSend& packet) override {
    if (controlBroken_) return;
    const LinkStatus s = control_.SendAll(packet.Data(), static_cast<std::size_t>(packet.Length()),
                                          settings_.sendBoundMs, cancelled_);
    if (s == LinkStatus::Ok) return;
    // Part of the packet may have gone: the link cannot be used any more.
    controlBroken_ = true;
    // A cancelled send comes from the thread's own stop request, not from the network, so the
    // session chooses the result.
    if (s == LinkStatus::Cancelled)
      brokenResult_ = session_.QuitResult();
    else
      brokenResult_ = s == LinkStatus::Closed ? kResultConnectionClosed : kResultSocketError;
  }
  std::int16_t OpenDataLink(const CSend& connectPacket) override {
    if (!data_.Create()) return kResultSocketError;
    // Set before the connect because TCP settles its window scaling in the handshake. The result
    // is not checked: the link also works with the system's default size.
    data_.SetReceiveBuffer(kDataLinkReceiveBuffer);
    if (data_.Connect(settings_.address, settings_.port, settings_.connectBoundMs, cancelled_) != LinkStatus::Ok ||
        data_.SendAll(connectPacket.Data(), static_cast<std::size_t>(connectPacket.Length()), settings_.sendBoundMs,
                      cancelled_) != LinkStatus::Ok) {
      data_.Close();
      return kResultSocketError;
    }
    // A fresh parser for each data link keeps an unfinished packet of the previous link from being
    // joined to the first bytes of this one.
    dataParser_ = NewParser(kDataLinkPayloadCap);
    return kResultOk;
  }
  void CloseDataLink() override { data_.Close(); }
  void PostWindow(unsigned message, std::intptr_t w, std::intptr_t l, HeapObjectPtr object) override {
    targets_.PostWindow(message, w, l, std::move(object));
  }
  void PostStatusReport(unsigned message, std::intptr_t w, std::intptr_t l) override {
    PostStatus(targets_, message, w, l);
  }
  bool PostMedia(unsigned message, std::intptr_t w, std::intptr_t l, HeapObjectPtr object) override {
    return targets_.PostMedia(message, w, l, std::move(object));
  }
  bool PostAudio(unsigned message, std::intptr_t w, std::intptr_t l, HeapObjectPtr object) override {
    return targets_.PostAudio(message, w, l, std::move(object));
  }
  std::atomic<std::int32_t>& FramesInFlight() override { return targets_.FramesInFlight(); }
  QueueBudget& MediaQueue() override { return targets_.MediaQueue(); }
  QueueBudget& AudioQueue() override { return targets_.AudioQueue(); }

 private:
  void Connect() {
    if (!control_.Create()) {
      session_.EndWith(kResultSocketError);
      return;
    }
    const LinkStatus s = control_.Connect(settings_.address, settings_.port, settings_.connectBoundMs, cancelled_);
    // Cancellation is told apart from failure here; a refused connect and one that ran out of time
    // both end as kResultConnectFailed.
    if (s == LinkStatus::Cancelled) {
      session_.EndWith(kResultCancelled);
      return;
    }
    if (s != LinkStatus::Ok) {
      session_.EndWith(kResultConnectFailed);
      return;
    }
    session_.Begin();
    CheckControlSends();
  }

  void CheckControlSends() {
    if (controlBroken_) session_.EndWith(brokenResult_);
  }

  // One turn. Ending is tested after each stage that may end the session, so that an ended session
  // neither sleeps in the wait nor reads its links again.
  void Turn() {
    session_.StartTurn();
    CheckControlSends();
    QueuedMessage m;
    while (!session_.Ending() && queue_.Take(m)) {
      if (m.quit)
        session_.OnQuit();
      else
        session_.OnThreadMessage(m.message, m.wParam, m.lParam);
      CheckControlSends();
      // A stop does not wait behind a long queue of requests: its quit comes last.
      if (queue_.StopRequested()) session_.OnQuit();
    }
    // Catches a stop that arrived with no message in the queue. OnQuit can therefore be reached
    // more than once in the same turn and has to bear it.
    if (queue_.StopRequested()) session_.OnQuit();
    if (session_.Ending()) return;
    SendTalk();
    CheckControlSends();
    if (session_.Ending()) return;

    // Talk data still waiting means the data link took no more: its room wakes the thread.
    const LinkWait waits[] = {{&control_, false}, {&data_, session_.TalkWaiting()}};
    // The wait does not tell what woke it. Both links are simply tried afterwards, and one with
    // nothing to read answers WouldBlock.
    queue_.WaitForWork(waits, 2, session_.NextDueIn(ticks_.Now()));

    ServeControlLink();
    if (session_.Ending()) return;
    if (session_.DataLinkOpen()) ServeDataLink();
    CheckControlSends();
  }

  // Sends talk data until the queue is empty or the data link takes no more for now.
  void SendTalk() {
    while (session_.DataLinkOpen() && session_.TalkWaiting()) {
      std::size_t sent = 0;
      const std::vector<std::uint8_t>& queue = session_.TalkQueue();
      if (data_.SendSome(queue.data(), queue.size(), &sent) != LinkStatus::Ok) {
        session_.OnDataLinkFailure();
        return;
      }
      // SendSome gives Ok with 0 bytes when the socket is full; without this return the loop would
      // spin until the peer makes room.
      if (sent == 0) return;
      session_.TalkSent(sent);
    }
  }

  void ServeControlLink() {
    const Tick loopTime = ticks_.Now();
    // One bounded read per turn, so a fast link cannot keep the thread from its messages, timers
    // and the other link. What remains in the socket makes the next wait return at once.
    switch (control_.ReceiveInto(*controlParser_, TcpLink::kLargestReceive)) {
      case LinkStatus::Ok: break;
      case LinkStatus::Closed: session_.EndWith(kResultConnectionClosed); return;
      case LinkStatus::WouldBlock: return;
      default: session_.EndWith(kResultSocketError); return;
    }
    session_.OnControlReceived(loopTime);
    std::int16_t command = 0;
    // One read may complete several packets or none, so packets are taken until the parser has no
    // whole one left or a packet ends the session.
    while (!session_.Ending() && controlParser_->CheckCommand(&command, kLiveControlTag)) {
      session_.OnControlPacket(command, *controlParser_);
      CheckControlSends();
    }
    if (controlParser_->PayloadTooLarge()) session_.EndWith(kResultSocketError);
  }

  void ServeDataLink() {
    const LinkStatus s = data_.ReceiveInto(*dataParser_, TcpLink::kLargestReceive);
    if (s == LinkStatus::WouldBlock) return;
    // Unlike on the control link, a close or error here does not end the session directly: the
    // session is told and decides.
    if (s != LinkStatus::Ok) {
      session_.OnDataLinkFailure();
      return;
    }
    session_.OnDataReceived(ticks_.Now());
    std::int16_t command = 0;
    // Handling a packet may close the data link, so it is tested again before each further packet.
    while (!session_.Ending() && session_.DataLinkOpen() && dataParser_->CheckCommand(&command, kLiveDataTag)) {
      session_.OnDataPacket(command, *dataParser_);
      CheckControlSends();
    }
    if (session_.DataLinkOpen() && dataParser_->PayloadTooLarge()) session_.OnDataLinkFailure();
  }

  MonitorSettings settings_;
  SessionQueue& queue_;
  SessionTargets& targets_;
  TickSource& ticks_;
  TcpLink control_;
  TcpLink data_;
  std::unique_ptr<CRecv_t> controlParser_ = NewParser(kControlLinkPayloadCap);
  std::unique_ptr<CRecv_t> dataParser_ = NewParser(kDataLinkPayloadCap);
  LiveViewSession session_;
  CancelCheck cancelled_;
  bool controlBroken_ = false;
  // Holds a meaningful result only while controlBroken_ is true.
  std::int16_t brokenResult_ = 0;
};

}  // namespace

// Settings are taken by value and moved into the loop; queue, targets and ticks are kept by
// reference and must outlive this call, which returns only after the session's end.
void RunMonitorSession(MonitorSettings settings, SessionQueue& queue, SessionTargets& targets, TickSource& ticks) {
  std::unique_ptr<MonitorLoop> loop;
  try {
    loop = std::make_unique<MonitorLoop>(std::move(settings), queue, targets, ticks);
  } catch (...) {
    // No session could be made: it ends before its login.
    try {
      PostStatus(targets, window_msg::kMonitorConnectResult, kResultSocketError, 0);
    } catch (...) {
    }
    return;
  }
  loop->Run();
}

}  // namespace corvane
