/*
 * Opens TCP connections and moves bytes over them on non-blocking sockets. Connect switches the
 * mode before connecting and it stays that way for the stream's life, so connecting, sending and
 * receiving all wait in Wait, whose select carries the time-outs. Wait reports a time-out as false
 * with code 0 and a failure as false with the Winsock code, and its callers choose their error
 * text from that.
 */
#include "wendle/net/WinsockTcp.h"

#include <ws2tcpip.h>

#include <climits>
#include <cstring>

namespace wendle::net {

namespace {

// Waits until the socket can be written (or read); false after timeoutMs.
bool Wait(SOCKET s, bool forWrite, unsigned timeoutMs, int* error) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // Winsock reports a failed connect in this set, not in the write set; without it a refused
  // connection would look like a time-out.
  fd_set failed;
  FD_ZERO(&failed);
  FD_SET(s, &failed);
  // For 1500 ms this gives 1 s and 500000 microseconds.
  timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
  const int ready = select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, &failed, &tv);
  if (ready < 0) {
    *error = WSAGetLastError();
    return false;
  }
  *error = 0;
  // Ready can also mean failed: the caller's next socket call, or SO_ERROR, brings out the error.
  return ready > 0;
}

class TWinsockStream : public upgrade::ITcpStream {
 public:
  TWinsockStream(SOCKET s, unsigned sendTimeoutMs) : socket_(s), sendTimeoutMs_(sendTimeoutMs) {}
  ~TWinsockStream() override { closesocket(socket_); }

  bool SendAll(const void* data, std::size_t size, std::string* error) override {
    const char* p = static_cast<const char*>(data);
    // The time-out runs anew for each wait, so a slow but moving transfer may take longer than
    // sendTimeoutMs_ in all.
    while (size > 0) {
      int code = 0;
      if (!Wait(socket_, true, sendTimeoutMs_, &code)) {
        *error = code ? SocketErrorText(code) : "No progress in sending within the time-out.";
        return false;
      }
      const int n = send(socket_, p, static_cast<int>(size > INT_MAX ? INT_MAX : size), 0);
      if (n == SOCKET_ERROR) {
        code = WSAGetLastError();
        // The socket had no room after all, so go back to waiting; nothing was sent and p stays
        // put.
        if (code == WSAEWOULDBLOCK) continue;
        *error = SocketErrorText(code);
        return false;
      }
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  long Receive(void* data, std::size_t size, unsigned timeoutMs, std::string* error) override {
    int code = 0;
    if (!Wait(socket_, false, timeoutMs, &code)) {
      *error = code ? SocketErrorText(code) : "Read timed out: no answer within the time-out.";
      return -1;
    }
    const int n = recv(socket_, static_cast<char*>(data), static_cast<int>(size > INT_MAX ? INT_MAX : size), 0);
    if (n == SOCKET_ERROR) {
      *error = SocketErrorText(WSAGetLastError());
      return -1;
    }
    // 0 means the peer has closed its side, which callers must tell apart from -1 for an error or
    // time-out.
    return n;
  }

 private:
  SOCKET socket_;
  unsigned sendTimeoutMs_;
};

}  // namespace

std::string SocketErrorText(int code) {
  std::string text = "Socket Error # " + std::to_string(code);
  char words[512] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(code), 0, words, sizeof words, nullptr);
  std::string system(words, n);
  while (!system.empty() && (system.back() == '\r' || system.back() == '\n' || system.back() == ' ')) system.pop_back();
  if (!system.empty()) text += "\r\n" + system;
  return text;
}

std::unique_ptr<upgrade::ITcpStream> TWinsockConnector::Connect(const std::string& host, std::uint16_t port,
                                                                unsigned timeoutMs, unsigned sendTimeoutMs,
                                                                std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
    *error = SocketErrorText(WSAGetLastError());
    return nullptr;
  }
  sockaddr_in to{};
  // The AF_INET hint makes the result a sockaddr_in. Only the first address found is tried.
  std::memcpy(&to, found->ai_addr, sizeof to);
  freeaddrinfo(found);

  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    *error = SocketErrorText(WSAGetLastError());
    return nullptr;
  }
  auto stream = std::make_unique<TWinsockStream>(s, sendTimeoutMs);  // closes the socket on every way out
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  // WSAEWOULDBLOCK is the normal answer of a non-blocking connect still under way.
  if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == SOCKET_ERROR &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    *error = SocketErrorText(WSAGetLastError());
    return nullptr;
  }
  int code = 0;
  if (!Wait(s, true, timeoutMs, &code)) {
    *error = code ? SocketErrorText(code) : SocketErrorText(WSAETIMEDOUT);
    return nullptr;
  }
  // Being ready does not yet mean connected: SO_ERROR is 0 on success and otherwise holds the
  // reason, such as 10061 for a refused connection.
  int soError = 0;
  int length = sizeof soError;
  getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &length);
  if (soError != 0) {
    *error = SocketErrorText(soError);
    return nullptr;
  }
  return stream;
}

}  // namespace wendle::net
