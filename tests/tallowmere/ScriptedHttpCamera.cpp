/*
 * Plays one scripted HTTP exchange on a background thread. The constructor binds a loopback port
 * and starts the thread last, so port() holds the real number once construction is over. serve()
 * then accepts, gathers request_ as far as the script wants, sends the answer and ends the
 * connection. request() joins that thread before it reads request_, which is why the string needs
 * no lock; the destructor instead raises stop_ first to cut the waits short.
 */
#include "ScriptedHttpCamera.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

ScriptedHttpCamera::ScriptedHttpCamera(Script script) : script_(std::move(script)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(listener_, 4);
  // Port 0 was bound, so the kernel picked a free one; getsockname tells which.
  socklen_t len = sizeof a;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { serve(); });
}

ScriptedHttpCamera::~ScriptedHttpCamera() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
}

std::string ScriptedHttpCamera::request() {
  if (thread_.joinable()) thread_.join();
  return request_;
}

namespace {

// Waits for readability in short steps so that the destructor can end a stalled script.
bool WaitReadable(int s, const std::atomic<bool>& stop, int totalMs) {
  for (int waited = 0; waited < totalMs && !stop; waited += 20) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) return true;
  }
  return false;
}

}  // namespace

void ScriptedHttpCamera::serve() {
  if (!WaitReadable(listener_, stop_, 10000)) return;
  const int c = ::accept(listener_, nullptr, nullptr);
  if (c < 0) return;
  char buffer[65536];
  std::size_t expectedTotal = std::string::npos;
  while (script_.read != Read::Nothing) {
    if (!WaitReadable(c, stop_, 10000)) break;
    const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request_.append(buffer, static_cast<std::size_t>(n));
    const std::size_t headerEnd = request_.find("\r\n\r\n");
    if (headerEnd == std::string::npos) continue;
    if (script_.read == Read::HeaderOnly) break;
    if (expectedTotal == std::string::npos) {
      const std::size_t at = request_.find("Content-Length: ");
      if (at == std::string::npos || at > headerEnd) break;
      // 16 is the length of "Content-Length: " and 4 that of the blank-line mark: a header ending
      // at 200 with a length of 2150 gives 2354.
      expectedTotal = headerEnd + 4 + std::strtoull(request_.c_str() + at + 16, nullptr, 10);
    }
    if (request_.size() >= expectedTotal) break;
  }
  std::size_t off = 0;
  while (off < script_.answer.size()) {
    const ssize_t n = ::send(c, script_.answer.data() + off, script_.answer.size() - off, MSG_NOSIGNAL);
    if (n <= 0) break;
    off += static_cast<std::size_t>(n);
  }
  if (script_.end == End::Stall) {
    while (!stop_) {
      if (WaitReadable(c, stop_, 20) && ::recv(c, buffer, sizeof buffer, 0) <= 0) break;
    }
  } else if (script_.end == End::Reset) {
    // Linger switched on with a zero timeout makes close send a reset instead of an orderly end.
    linger l{1, 0};
    setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  ::close(c);
}
