// The live-view session object and its thread, MonitorThreadProc: the Win32 side of the portable
// session loop (the thread's message queue and the posts to the window, media and audio threads).
#include "corvane/control/MonitorSession.h"

#include "corvane/control/MessageOrLinkWait.h"
#include "corvane/core/ResultCodes.h"
#include "corvane/session/MonitorLoop.h"

namespace corvane {

namespace {

constexpr DWORD kEndingSessionWaitMs = 1000;

class ThreadQueue final : public SessionQueue {
 public:
  explicit ThreadQueue(WorkerQueue& queue) : queue_(queue) {}
  bool Take(QueuedMessage& m) override {
    MSG msg;
    if (!queue_.Take(msg)) return false;
    m.message = msg.message;
    m.wParam = static_cast<std::intptr_t>(msg.wParam);
    m.lParam = static_cast<std::intptr_t>(msg.lParam);
    m.quit = msg.message == WM_QUIT;
    return true;
  }
  bool StopRequested() override { return queue_.StopRequested(); }
  // A stop posts the thread a quit message after its request: the wait sees both.
  void WaitForWork(const LinkWait* links, std::size_t count, std::uint32_t timeoutMs) override {
    if (!queue_.StopRequested()) WaitForMessageOrLinks(links, count, timeoutMs);
  }

 private:
  WorkerQueue& queue_;
};

ThreadMessage Message(unsigned message, std::intptr_t w, std::intptr_t l, HeapObjectPtr object) {
  ThreadMessage m;
  m.message = message;
  m.wParam = w;
  m.lParam = l;
  m.wObject = std::move(object);
  return m;
}

class ThreadTargets final : public SessionTargets {
 public:
  explicit ThreadTargets(const MonitorLinks& links) : links_(links) {}
  bool PostWindow(unsigned m, std::intptr_t w, std::intptr_t l, HeapObjectPtr object) override {
    return links_.window && links_.window->Post(Message(m, w, l, std::move(object)));
  }
  bool WindowGone() override { return !links_.window || links_.window->Closed(); }
  bool PostMedia(unsigned m, std::intptr_t w, std::intptr_t l, HeapObjectPtr object) override {
    return links_.media && links_.media->Post(Message(m, w, l, std::move(object)));
  }
  bool PostAudio(unsigned m, std::intptr_t w, std::intptr_t l, HeapObjectPtr object) override {
    return links_.audio && links_.audio->Post(Message(m, w, l, std::move(object)));
  }
  std::atomic<std::int32_t>& FramesInFlight() override { return links_.shared->FramesInFlight; }
  QueueBudget& MediaQueue() override { return links_.shared->MediaQueue; }
  QueueBudget& AudioQueue() override { return links_.shared->AudioQueue; }

 private:
  MonitorLinks links_;  // holds everything it posts to for the thread's whole life
};

// The session thread. Everything it uses is its own or shared by reference count.
struct MonitorThreadContext {
  MonitorSettings settings;
  MonitorLinks links;
};

void MonitorThreadProc(WorkerQueue& queue, MonitorThreadContext& context) {
  ThreadQueue messages(queue);
  ThreadTargets targets(context.links);
  RunMonitorSession(std::move(context.settings), messages, targets, SystemTicks());
}

}  // namespace

void TalkFrameTarget::PostTalkFrame(std::unique_ptr<AudioFrame> frame) {
  ThreadMessage m;
  m.message = monitor_msg::kTalkFrame;
  m.wObject = std::move(frame);
  Post(std::move(m));
}

void TalkFrameTarget::PostStopTalk() {
  ThreadMessage m;
  m.message = monitor_msg::kStopTalk;
  Post(std::move(m));
}

void TalkFrameTarget::Post(ThreadMessage message) {
  std::shared_ptr<WorkerMailbox> mailbox;
  {
    std::lock_guard<std::mutex> guard(lock_);
    mailbox = mailbox_;
  }
  if (!mailbox) return;  // no session: what the message carries is freed
  mailbox->Post(std::move(message));  // a failed post frees it
}

void TalkFrameTarget::Set(std::shared_ptr<WorkerMailbox> mailbox) {
  std::lock_guard<std::mutex> guard(lock_);
  mailbox_ = std::move(mailbox);
}

CMonitorSession::CMonitorSession(MonitorLinks links) : links_(std::move(links)) {}

CMonitorSession::~CMonitorSession() {
  if (thread_.IsHeld()) Stop();
}

int CMonitorSession::Start(std::uint32_t address, std::uint16_t port, const std::string& user,
                           const std::string& password, std::int16_t bufferTime) {
  // A session that reported its end is on its way out: a host that connects again at once
  // waits for that (briefly) instead of being refused.
  if (!thread_.WaitEnded(kEndingSessionWaitMs)) return kResultWrongState;
  thread_.CloseIfEnded();
  auto context = std::make_shared<MonitorThreadContext>();
  context->settings.address = address;
  context->settings.port = port;
  if (!context->settings.credentials.Set(user, password)) return kResultBadArgument;
  context->settings.bufferTime = bufferTime;
  context->links = links_;
  if (!thread_.StartBody(THREAD_PRIORITY_HIGHEST,
                         [context](WorkerQueue& queue) { MonitorThreadProc(queue, *context); }))
    return kResultPostFailed;
  if (links_.talk) links_.talk->Set(thread_.Mailbox());
  return kResultOk;
}

int CMonitorSession::Stop() {
  if (!thread_.IsHeld()) return kResultWrongState;
  if (links_.talk) links_.talk->Set(nullptr);
  leftRunning_ = !thread_.StopAndJoin();
  return kResultOk;
}

int CMonitorSession::Post(ThreadMessage message) {
  if (!thread_.IsHeld()) return kResultWrongState;  // the message's objects are freed with it
  return thread_.Post(std::move(message)) ? kResultOk : kResultPostFailed;
}

}  // namespace corvane
