#include "corvane/control/MediaThread.h"

#include "corvane/core/StageClock.h"
#include "corvane/control/PartFiles.h"
#include "corvane/record/MediaWorker.h"

namespace corvane {

namespace {

class WindowOutput : public MediaOutput {
 public:
  WindowOutput(std::shared_ptr<WindowMailbox> window, std::shared_ptr<VideoPainter> painter)
      : window_(std::move(window)), painter_(std::move(painter)) {}
  // Every post of the media thread is a report the window's status words or picture size
  // follow: none may be lost to a full queue.
  void PostToWindow(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override {
    window_->PostReport(message, wParam, lParam);
  }
  void DrawVideo() override {
    CORVANE_STAGE(kPaint);
    painter_->DrawVideo();
  }

 private:
  std::shared_ptr<WindowMailbox> window_;
  std::shared_ptr<VideoPainter> painter_;
};

// What the thread holds for its whole life.
struct MediaContext {
  MediaContext(std::shared_ptr<WindowMailbox> window, std::shared_ptr<ControlState> s,
               std::shared_ptr<VideoPainter> painter)
      : state(std::move(s)), output(std::move(window), std::move(painter)), worker(*state, output, files) {}
  std::shared_ptr<ControlState> state;
  WindowOutput output;
  PartFiles files;  // parts only where the control's check found their folder
  MediaWorker worker;
};

}  // namespace

bool StartMediaThread(WorkerThread& thread, std::shared_ptr<WindowMailbox> window, std::shared_ptr<ControlState> state,
                      std::shared_ptr<VideoPainter> painter) {
  auto context = std::make_shared<MediaContext>(std::move(window), std::move(state), std::move(painter));
  return thread.StartBody(THREAD_PRIORITY_HIGHEST, [context](WorkerQueue& queue) {
    MSG msg;
    while (queue.Next(msg))
      context->worker.Handle(msg.message, static_cast<std::intptr_t>(msg.wParam), static_cast<std::intptr_t>(msg.lParam));
    context->worker.Quit();
  });
}

}  // namespace corvane
