/*
 * Creates TCP and UDP sockets on the loopback address and moves test data through them, hiding the
 * differences between Winsock and POSIX. Listeners and UDP sockets bind to port 0 and read back
 * the port the system chose, so tests running side by side do not collide. TcpPair builds on
 * TcpListener, and RefusingPort closes such a listener to get its port. The caller owns each
 * socket it receives and ends it with Close or ResetClose.
 */
#include "support/LoopbackSockets.h"

#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using SockLen = int;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using SockLen = socklen_t;
#endif

namespace loopback {

namespace {
sockaddr_in LoopbackAddress(std::uint16_t portHost) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(portHost);
  return a;
}
}  // namespace

// The outputs are written only on success; each failure path closes what was opened before it.
bool TcpPair(CodecSocket* client, CodecSocket* server) {
  std::uint16_t port = 0;
  CodecSocket listener = TcpListener(&port);
  if (listener == kInvalid) return false;
  sockaddr_in a = LoopbackAddress(port);
  CodecSocket c = static_cast<CodecSocket>(socket(AF_INET, SOCK_STREAM, 0));
  // One thread can connect and then accept, because the system completes the handshake through the
  // listener's backlog.
  if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    Close(c);
    Close(listener);
    return false;
  }
  CodecSocket s = static_cast<CodecSocket>(accept(listener, nullptr, nullptr));
  // The accepted connection has its own socket, so closing the listener does not end it.
  Close(listener);
  if (s == kInvalid) {
    Close(c);
    return false;
  }
  *client = c;
  *server = s;
  return true;
}

CodecSocket TcpListener(std::uint16_t* portHost, int backlog) {
  CodecSocket listener = static_cast<CodecSocket>(socket(AF_INET, SOCK_STREAM, 0));
  if (listener == kInvalid) return kInvalid;
  sockaddr_in a = LoopbackAddress(0);
  SockLen len = sizeof a;
  // getsockname must follow bind: it replaces the 0 in the address with the port actually
  // assigned.
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0 || listen(listener, backlog) != 0) {
    Close(listener);
    return kInvalid;
  }
  *portHost = ntohs(a.sin_port);
  return listener;
}

CodecSocket Accept(CodecSocket listener, std::uint32_t timeoutMs) {
  // Waiting first keeps accept from blocking forever when no client comes.
  if (sockcompat::WaitReadable(listener, timeoutMs) != sockcompat::WaitResult::Ready) return kInvalid;
  return static_cast<CodecSocket>(accept(listener, nullptr, nullptr));
}

// Returns 0 when no listener could be made. The port is not reserved after the close, so use it
// promptly.
std::uint16_t RefusingPort() {
  std::uint16_t port = 0;
  CodecSocket listener = TcpListener(&port);
  if (listener != kInvalid) Close(listener);
  return port;
}

std::uint32_t LoopbackAddressNet() { return htonl(INADDR_LOOPBACK); }
std::uint16_t PortNet(std::uint16_t portHost) { return htons(portHost); }

CodecSocket UdpBound(std::uint16_t* portHost) {
  CodecSocket s = static_cast<CodecSocket>(socket(AF_INET, SOCK_DGRAM, 0));
  if (s == kInvalid) return s;
  sockaddr_in a = LoopbackAddress(0);
  SockLen len = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    Close(s);
    return kInvalid;
  }
  *portHost = ntohs(a.sin_port);
  return s;
}

// A Winsock socket is not a file descriptor, so it needs its own close call.
void Close(CodecSocket s) {
#ifdef _WIN32
  closesocket(static_cast<SOCKET>(s));
#else
  close(s);
#endif
}

void ResetClose(CodecSocket s) {
  linger l;
  // Lingering switched on with a time of zero makes the close discard unsent data and reset the
  // connection.
  l.l_onoff = 1;
  l.l_linger = 0;
  setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
  Close(s);
}

void SetSendBuffer(CodecSocket s, int bytes) {
  setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

void SetReceiveBuffer(CodecSocket s, int bytes) {
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

bool RecvAll(CodecSocket s, void* data, std::size_t count) {
  auto* p = static_cast<char*>(data);
  while (count > 0) {
    // TCP keeps no message boundaries, so one receive may bring only part: 10 wanted bytes can
    // arrive as 4 and then 6. On failure the buffer keeps what came before.
    long n = sockcompat::RecvSome(s, p, count);
    if (n <= 0) return false;
    p += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

long RecvFrom(CodecSocket s, void* data, std::size_t count, std::uint16_t* senderPortHost, std::uint32_t timeoutMs) {
  if (sockcompat::WaitReadable(s, timeoutMs) != sockcompat::WaitResult::Ready) return -1;
  sockaddr_in from;
  SockLen len = sizeof from;
  const long n = recvfrom(s, static_cast<char*>(data), static_cast<int>(count), 0, reinterpret_cast<sockaddr*>(&from),
                          &len);
  // A result of 0 is an empty datagram, not a close, so the port is reported then too. A null
  // senderPortHost means the caller does not need it.
  if (n >= 0 && senderPortHost) *senderPortHost = ntohs(from.sin_port);
  return n;
}

bool SendTo(CodecSocket s, const void* data, std::size_t count, std::uint16_t portHost) {
  const sockaddr_in to = LoopbackAddress(portHost);
  return sendto(s, static_cast<const char*>(data), static_cast<int>(count), 0, reinterpret_cast<const sockaddr*>(&to),
                sizeof to) == static_cast<long>(count);
}

}  // namespace loopback
