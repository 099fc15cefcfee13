#include "corvane/control/SearchThread.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <vector>

#include "corvane/control/ControlMessages.h"
#include "corvane/search/CameraSearch.h"

namespace corvane {

namespace {

class WindowSearchHost final : public SearchHost {
 public:
  explicit WindowSearchHost(HWND window) : window_(window) {}

  bool QuitRequested() override {
    // The search takes no requests: any other message is dropped.
    MSG msg;
    return PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_QUIT;
  }

  std::uint32_t NowMs() override { return GetTickCount(); }

  bool ReadInterfaceTable(std::vector<InterfaceAddress>& rows) override {
    ULONG size = 0;
    if (GetIpAddrTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER || size == 0) return false;
    std::vector<unsigned char> buffer(size);
    auto* table = reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data());
    if (GetIpAddrTable(table, &size, FALSE) != NO_ERROR) return false;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) rows.push_back({table->table[i].dwAddr, table->table[i].dwMask});
    return true;
  }

  void Report(std::int16_t status, std::unique_ptr<SearchRecordObject> record) override {
    // The record belongs to the window once the post succeeded; a failed post frees it here.
    const LPARAM l = reinterpret_cast<LPARAM>(record.get());
    if (PostMessageW(window_, window_msg::kCameraSearched, static_cast<WPARAM>(static_cast<INT_PTR>(status)), l))
      record.release();
  }

 private:
  HWND window_;
};

}  // namespace

void SearchThreadProc(HWND window) {
  WindowSearchHost host(window);
  RunCameraSearch(host, BroadcastSearchTarget());
}

}  // namespace corvane
