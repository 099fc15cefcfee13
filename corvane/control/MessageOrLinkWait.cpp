#include "corvane/control/MessageOrLinkWait.h"

#include <winsock2.h>
#include <windows.h>

#include "corvane/core/StageClock.h"

namespace corvane {

void WaitForMessageOrLinks(const LinkWait* links, std::size_t count, std::uint32_t timeoutMs) {
  HANDLE events[MAXIMUM_WAIT_OBJECTS - 1];
  DWORD n = 0;
  bool write = false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!links[i].link || !links[i].link->IsOpen()) continue;
    HANDLE event = static_cast<HANDLE>(links[i].link->ReadyEvent());
    if (!event || n == MAXIMUM_WAIT_OBJECTS - 1) {
      // No event for this link (the system is out of them): a short wait on the sockets alone,
      // and the loop asks its queue again.
      WaitForLinks(links, count, timeoutMs < kWaitSliceMs ? timeoutMs : kWaitSliceMs);
      return;
    }
    events[n++] = event;
    write = write || links[i].write;
  }
  // A link signals room to write only after a send that would have blocked: one that has room
  // already is asked directly.
  if (write && WaitForLinks(links, count, 0)) return;
  // The events reset themselves when they end the wait; an event still set ends the next one.
  CORVANE_STAGE(kSessionWait);
  MsgWaitForMultipleObjectsEx(n, n ? events : nullptr, timeoutMs == kWaitForever ? INFINITE : timeoutMs, QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
}

}  // namespace corvane
