// Wakes a test's session thread out of its wait on sockets: a UDP socket on loopback that sends
// itself a byte, watched beside the session's links. Works on BSD sockets and Winsock alike.
#pragma once

#include <atomic>
#include <cstdint>

#include "support/LoopbackSockets.h"

namespace corvane::test {

class WakeSocket {
 public:
  WakeSocket() { socket_ = loopback::UdpBound(&port_); }
  ~WakeSocket() {
    if (socket_ != loopback::kInvalid) loopback::Close(socket_);
  }
  WakeSocket(const WakeSocket&) = delete;
  WakeSocket& operator=(const WakeSocket&) = delete;

  const CodecSocket& Handle() const { return socket_; }
  // Makes the socket readable; a wake that is still pending sends nothing more.
  void Wake() {
    if (!pending_.exchange(true)) loopback::SendTo(socket_, "w", 1, port_);
  }
  // Takes what the wakes sent, after the waiter woke and before it looks for work again.
  void Drain() {
    char byte[16];
    while (sockcompat::WaitReadable(socket_, 0) == sockcompat::WaitResult::Ready &&
           sockcompat::RecvDatagram(socket_, byte, sizeof byte) > 0) {
    }
    pending_ = false;
  }

 private:
  CodecSocket socket_ = loopback::kInvalid;
  std::uint16_t port_ = 0;
  std::atomic<bool> pending_{false};
};

}  // namespace corvane::test
