// How a session thread sleeps on Windows: until its message queue or one of its TCP links has
// something for it, or its next timed thing falls due. One wait covers both, so that an idle
// session costs nothing between its keep-alives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "corvane/session/TcpLink.h"

namespace corvane {

// Sleeps until a message is in the calling thread's queue (also one it has seen and left there),
// one of the open links is readable or closed (or writable where asked), or timeoutMs has passed
// (kWaitForever: no time-out).
void WaitForMessageOrLinks(const LinkWait* links, std::size_t count, std::uint32_t timeoutMs);

}  // namespace corvane
