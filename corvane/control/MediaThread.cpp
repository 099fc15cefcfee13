#include "corvane/control/MediaThread.h"

#include "corvane/record/MediaWorker.h"
#include "corvane/record/RecordFile.h"

namespace corvane {

namespace {

class WindowOutput : public MediaOutput {
 public:
  WindowOutput(HWND window, std::shared_ptr<VideoPainter> painter) : window_(window), painter_(std::move(painter)) {}
  void PostToWindow(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override {
    PostMessageW(window_, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  }
  void DrawVideo() override { painter_->DrawVideo(); }

 private:
  HWND window_;
  std::shared_ptr<VideoPainter> painter_;
};

struct MediaContext {
  MediaContext(HWND window, std::shared_ptr<ControlState> s, std::shared_ptr<VideoPainter> painter)
      : state(std::move(s)), output(window, std::move(painter)), worker(*state, output, files) {}
  std::shared_ptr<ControlState> state;
  WindowOutput output;
  DiskFileCreator files;
  MediaWorker worker;
};

}  // namespace

bool StartMediaThread(WorkerThread& thread, HWND window, std::shared_ptr<ControlState> state,
                      std::shared_ptr<VideoPainter> painter) {
  auto context = std::make_shared<MediaContext>(window, std::move(state), std::move(painter));
  return thread.Start(
      THREAD_PRIORITY_HIGHEST,
      [context](const MSG& msg) {
        context->worker.Handle(msg.message, static_cast<std::intptr_t>(msg.wParam), static_cast<std::intptr_t>(msg.lParam));
      },
      [context] { context->worker.Quit(); });
}

}  // namespace corvane
