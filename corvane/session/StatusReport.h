// Reports that a status word of the control follows (a session's login result and its end): a
// post that fails because the window's queue is full is made again until the window takes it,
// since the queue empties as the host thread goes on. A window that is gone takes nothing any
// more, and its control puts its status words back itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace corvane {

// How long a thread waits before it posts a status report again after a failed post.
constexpr std::uint32_t kEndReportRetryMs = 10;

// `post()` makes one post and tells whether the window took it; `gone()` whether the window is gone.
template <class Post, class Gone>
void PostUntilTaken(Post&& post, Gone&& gone) {
  while (!post() && !gone()) std::this_thread::sleep_for(std::chrono::milliseconds(kEndReportRetryMs));
}

}  // namespace corvane
