/*
 * Puts BSD sockets and Winsock behind one set of functions that keep no state of their own. On
 * POSIX, calls interrupted by a signal are repeated. The transfer functions return -1 on failure
 * and leave the reason to LastError, which must be asked before another call replaces it;
 * IsAbortOrReset then classifies the number. WaitReadable can also hand out its error directly.
 * ParseIPv4 and PortToNetworkOrder produce values in the byte order that SendToV4 expects.
 */
#include "codec/SocketCompat.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace sockcompat {

#ifdef _WIN32
// Windows has no SIGPIPE, so there is nothing to suppress.
static const int kSendFlags = 0;
#else
// Without this flag, sending on a connection the peer has closed raises SIGPIPE, which by default
// ends the process. With it the call fails with EPIPE, which IsAbortOrReset recognises.
static const int kSendFlags = MSG_NOSIGNAL;
#endif

WaitResult WaitReadable(CodecSocket s, std::uint32_t timeoutMs, int* error) {
  int failure = 0;
  // Stays Ready when poll reports only a hang-up or a socket error, so the receive that follows
  // returns the actual outcome.
  WaitResult result = WaitResult::Ready;
  // poll takes an int; a time-out beyond INT_MAX ms is clamped.
  const int timeout = timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(timeoutMs);
#ifdef _WIN32
  WSAPOLLFD pfd{};
  pfd.fd = static_cast<SOCKET>(s);
  pfd.events = POLLRDNORM;
  const int r = WSAPoll(&pfd, 1, timeout);
  if (r < 0) {
    failure = WSAGetLastError();
    result = WaitResult::Failed;
  } else if (r == 0) {
    result = WaitResult::Expired;
  } else if (pfd.revents & POLLNVAL) {
    // WSAPoll itself succeeded here, so the error number is supplied by hand.
    failure = WSAENOTSOCK;
    result = WaitResult::Failed;
  }
#else
  pollfd pfd{};
  pfd.fd = s;
  pfd.events = POLLIN;
  // Only an interrupted wait goes round again; every other outcome reaches the break.
  for (;;) {
    const int r = poll(&pfd, 1, timeout);
    if (r < 0 && errno == EINTR) continue;  // the wait is restarted whole: bounded by the caller's loop
    if (r < 0) {
      failure = errno;
      result = WaitResult::Failed;
    } else if (r == 0) {
      result = WaitResult::Expired;
    } else if (pfd.revents & POLLNVAL) {
      failure = EBADF;  // poll itself succeeded: errno says nothing about this socket
      result = WaitResult::Failed;
    }
    break;
  }
#endif
  // Success and expiry both store 0, so the caller's variable does not keep an old value.
  if (error) *error = result == WaitResult::Failed ? failure : 0;
  return result;
}

long SendSome(CodecSocket s, const void* data, std::size_t length) {
#ifdef _WIN32
  // Winsock takes the length as an int, so it must not exceed INT_MAX.
  int n = send(static_cast<SOCKET>(s), static_cast<const char*>(data), static_cast<int>(length), kSendFlags);
  return n == SOCKET_ERROR ? -1 : n;
#else
  for (;;) {
    // May accept fewer bytes than asked; going on with the rest is left to the caller, as
    // CSend::Send_t does.
    ssize_t n = send(s, data, length, kSendFlags);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<long>(n);
  }
#endif
}

long RecvSome(CodecSocket s, void* data, std::size_t length) {
#ifdef _WIN32
  int n = recv(static_cast<SOCKET>(s), static_cast<char*>(data), static_cast<int>(length), 0);
  return n == SOCKET_ERROR ? -1 : n;
#else
  for (;;) {
    ssize_t n = recv(s, data, length, 0);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<long>(n);
  }
#endif
}

long SendToV4(CodecSocket s, const void* data, std::size_t length, std::uint32_t addressNet,
              std::uint16_t portNet) {
  sockaddr_in to;
  std::memset(&to, 0, sizeof to);
  to.sin_family = AF_INET;
  // Address and port are stored as given; another htonl or htons would reverse them on a
  // little-endian host.
  to.sin_addr.s_addr = addressNet;
  to.sin_port = portNet;
#ifdef _WIN32
  int n = sendto(static_cast<SOCKET>(s), static_cast<const char*>(data), static_cast<int>(length), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
  return n == SOCKET_ERROR ? -1 : n;
#else
  for (;;) {
    ssize_t n = sendto(s, data, length, kSendFlags, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<long>(n);
  }
#endif
}

long RecvDatagram(CodecSocket s, void* data, std::size_t length) {
#ifdef _WIN32
  int n = recvfrom(static_cast<SOCKET>(s), static_cast<char*>(data), static_cast<int>(length), 0, nullptr, nullptr);
  // Winsock fills the buffer and then reports an oversized datagram as an error. Returning the
  // buffer size matches the POSIX branch, where recvfrom cuts the datagram silently.
  if (n == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE) return static_cast<long>(length);
  return n == SOCKET_ERROR ? -1 : n;
#else
  for (;;) {
    ssize_t n = recvfrom(s, data, length, 0, nullptr, nullptr);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<long>(n);
  }
#endif
}

int LastError() {
#ifdef _WIN32
  return WSAGetLastError();
#else
  return errno;
#endif
}

bool IsAbortOrReset(int error) {
#ifdef _WIN32
  return error == WSAECONNABORTED || error == WSAECONNRESET;
#else
  return error == ECONNABORTED || error == ECONNRESET || error == EPIPE;
#endif
}

std::uint16_t PortToNetworkOrder(std::uint16_t portHost) {
  // The high byte is placed first: 10000 gives 27 10. Copying the bytes keeps that order in memory
  // on any host.
  const unsigned char bytes[2] = {static_cast<unsigned char>(portHost >> 8), static_cast<unsigned char>(portHost)};
  std::uint16_t portNet;
  std::memcpy(&portNet, bytes, 2);
  return portNet;
}

bool ParseIPv4(const char* text, std::uint32_t* addressNet) {
  if (!text || !addressNet) return false;
  unsigned char octets[4];
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    // Each octet needs at least one digit, so an empty text, "1..2.3" and signs or spaces are
    // refused.
    if (*p < '0' || *p > '9') return false;
    unsigned value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + static_cast<unsigned>(*p - '0');
      // Checked after every digit, so value cannot overflow. "256" and "0001" fail, while "010" is
      // read as decimal 10.
      if (++digits > 3 || value > 255) return false;
      ++p;
    }
    octets[i] = static_cast<unsigned char>(value);
    if (i < 3) {
      if (*p != '.') return false;
      ++p;
    }
  }
  // Nothing may follow the fourth octet, not even a space. The output is written only after this
  // test.
  if (*p != '\0') return false;
  std::memcpy(addressNet, octets, 4);  // octets are already in network order
  return true;
}

}  // namespace sockcompat
