/*
 * Gives one camera search what it needs from Windows: a clock, the local address table, a quit
 * check on the thread's own message queue and a way to hand results to the control window. The
 * host lives on the thread's stack until RunCameraSearch returns, and its share of the mailbox
 * lasts as long.
 */
#include "corvane/control/SearchThread.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <vector>

#include "corvane/core/ControlMessages.h"
#include "corvane/search/CameraSearch.h"

namespace corvane {

namespace {

class WindowSearchHost final : public SearchHost {
 public:
  explicit WindowSearchHost(std::shared_ptr<WindowMailbox> window) : window_(std::move(window)) {}

  bool QuitRequested() override {
    // The search takes no requests: any other message is dropped.
    MSG msg;
    // Each call takes at most one message, so a WM_QUIT posted behind two others is seen on the
    // third call.
    return PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_QUIT;
  }

  std::uint32_t NowMs() override { return GetTickCount(); }

  bool ReadInterfaceTable(std::vector<InterfaceAddress>& rows) override {
    ULONG size = 0;
    // Without a buffer the call can only report the size needed, so the "insufficient buffer"
    // error is the expected answer here.
    if (GetIpAddrTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER || size == 0) return false;
    std::vector<unsigned char> buffer(size);
    auto* table = reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data());
    // If the table has outgrown the buffer since the first call, this fails and `rows` stays
    // untouched.
    if (GetIpAddrTable(table, &size, FALSE) != NO_ERROR) return false;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) rows.push_back({table->table[i].dwAddr, table->table[i].dwMask});
    return true;
  }

  void Report(std::int16_t status, std::unique_ptr<SearchRecordObject> record) override {
    // The record belongs to the window once the post succeeded; a failed post frees it.
    ThreadMessage m;
    m.message = window_msg::kCameraSearched;
    m.wParam = status;
    m.lObject = std::move(record);
    window_->Post(std::move(m));
  }

 private:
  std::shared_ptr<WindowMailbox> window_;
};

}  // namespace

void SearchThreadProc(std::shared_ptr<WindowMailbox> window) {
  WindowSearchHost host(std::move(window));
  RunCameraSearch(host, BroadcastSearchTarget());
}

}  // namespace corvane
