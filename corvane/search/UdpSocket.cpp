/*
 * Wraps one IPv4 UDP socket over Winsock or BSD calls. Open has to succeed first, because the
 * other calls pass socket_ on without checking open_.
 */
#include "corvane/search/UdpSocket.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace corvane {

UdpSocket::~UdpSocket() {
  // The flag decides, not the handle's value: 0 is also a valid descriptor on POSIX systems.
  if (!open_) return;
#ifdef _WIN32
  closesocket(static_cast<SOCKET>(socket_));
#else
  close(socket_);
#endif
}

bool UdpSocket::Open() {
#ifdef _WIN32
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  // SOCKET is unsigned, so a test for a negative value would never catch the failure.
  if (s == INVALID_SOCKET) return false;
#else
  const int s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s < 0) return false;
#endif
  socket_ = static_cast<CodecSocket>(s);
  open_ = true;
  return true;
}

// Without SO_BROADCAST the system refuses to send to 255.255.255.255.
bool UdpSocket::AllowBroadcast() {
  const int on = 1;
#ifdef _WIN32
  return setsockopt(static_cast<SOCKET>(socket_), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on),
                    sizeof on) == 0;
#else
  return setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
#endif
}

bool UdpSocket::Bind(std::uint16_t portHost) {
  sockaddr_in at = {};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  at.sin_port = htons(portHost);
#ifdef _WIN32
  return bind(static_cast<SOCKET>(socket_), reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
#else
  return bind(socket_, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
#endif
}

}  // namespace corvane
