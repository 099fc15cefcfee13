// The search's one UDP socket: opened, allowed to broadcast, bound, closed with the object. BSD
// sockets natively and Winsock under mingw (where the caller has started Winsock).
#pragma once

#include <cstdint>

#include "codec/SocketCompat.h"

namespace corvane {

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  bool Open();
  bool AllowBroadcast();
  // Binds to any local address and `portHost` (0: a port the system chooses).
  bool Bind(std::uint16_t portHost);
  CodecSocket Handle() const { return socket_; }

 private:
  bool open_ = false;
  CodecSocket socket_ = 0;
};

}  // namespace corvane
