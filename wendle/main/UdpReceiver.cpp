/*
 * Wraps one IPv4 datagram socket that is set up as a port receiver, a multicast receiver or a
 * multicast sender. Each setup first closes the previous socket, and a failed one leaves the
 * endpoint inactive. For the two receivers Watch requests a window message when data waits, and
 * Receive then reads a datagram without waiting; ReceiveWithin waits with a time limit instead.
 * SendTo works on whichever socket is open.
 */
#include "wendle/main/UdpReceiver.h"

#include <ws2tcpip.h>

#include <climits>

namespace wendle::main {

namespace {

// Accepts only dotted IPv4 text; a host name is not resolved and gives false. The port is passed
// in host byte order.
bool ToAddress(const std::string& host, std::uint16_t port, sockaddr_in& out) {
  out = {};
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  return inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1;
}

}  // namespace

TUdpEndpoint::TUdpEndpoint(std::string name, std::size_t bufferSize, HWND notify)
    : name_(std::move(name)), bufferSize_(bufferSize), notify_(notify) {}

TUdpEndpoint::~TUdpEndpoint() { Deactivate(); }

bool TUdpEndpoint::Watch() {
  if (!notify_) return true;
  // WSAAsyncSelect also makes the socket nonblocking, so Receive fails at once when nothing waits.
  // Each read re-arms the FD_READ message, so reading one datagram per message is enough.
  return WSAAsyncSelect(socket_, notify_, WM_WENDLE_SOCKET, FD_READ) == 0;
}

bool TUdpEndpoint::ActivateOnPort(std::uint16_t port) {
  Deactivate();
  socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (socket_ == INVALID_SOCKET) return false;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(port);
  if (bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || !Watch()) {
    Deactivate();
    return false;
  }
  port_ = port;
  return true;
}

bool TUdpEndpoint::ActivateMulticast(const std::string& group, std::uint16_t port, const std::string& interfaceIp) {
  Deactivate();
  socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (socket_ == INVALID_SOCKET) return false;
  const BOOL on = TRUE;
  // Must come before bind, which otherwise fails when another socket already holds the group's
  // port.
  setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(port);
  ip_mreq membership{};
  sockaddr_in groupAddress{}, interfaceAddress{};
  bool ok = bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 && ToAddress(group, port, groupAddress);
  // The membership is filled in only after a successful bind; any failure up to here or below ends
  // in the one cleanup path.
  if (ok) {
    membership.imr_multiaddr = groupAddress.sin_addr;
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    if (!interfaceIp.empty()) {
      ok = ToAddress(interfaceIp, 0, interfaceAddress);
      membership.imr_interface = interfaceAddress.sin_addr;
    }
  }
  ok = ok && setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&membership),
                        sizeof membership) == 0;
  if (!ok || !Watch()) {
    Deactivate();
    return false;
  }
  port_ = port;
  return true;
}

bool TUdpEndpoint::CreateSender(int timeToLive, const std::string& interfaceIp) {
  Deactivate();
  socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (socket_ == INVALID_SOCKET) return false;
  const DWORD ttl = static_cast<DWORD>(timeToLive);
  bool ok = setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl), sizeof ttl) == 0;
  if (ok && !interfaceIp.empty()) {
    sockaddr_in via{};
    // The interface is chosen by its local address; an address that does not parse fails the whole
    // setup instead of falling back to the default interface.
    ok = ToAddress(interfaceIp, 0, via) &&
         setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&via.sin_addr),
                    sizeof via.sin_addr) == 0;
  }
  if (!ok) {
    Deactivate();
    return false;
  }
  return true;
}

void TUdpEndpoint::Deactivate() {
  // Makes repeated calls harmless, which the setups and the destructor rely on.
  if (socket_ == INVALID_SOCKET) return;
  // Stops further notifications. A message already queued can still arrive, and Receive then
  // returns false if no new socket has been opened.
  if (notify_) WSAAsyncSelect(socket_, notify_, 0, 0);
  closesocket(socket_);
  socket_ = INVALID_SOCKET;
  port_ = 0;
}

bool TUdpEndpoint::SendTo(const std::string& host, std::uint16_t port, const std::uint8_t* data, std::size_t size) {
  // sendto takes the length as an int, hence the upper limit.
  if (socket_ == INVALID_SOCKET || size > INT_MAX) return false;
  std::string toHost = host;
  std::uint16_t toPort = port;
  if (rewrite_ && !rewrite_(toHost, toPort)) return false;
  sockaddr_in to{};
  if (!ToAddress(toHost, toPort, to)) return false;
  if (to.sin_addr.s_addr == INADDR_BROADCAST) {
    const BOOL on = TRUE;
    setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
  }
  const int sent = sendto(socket_, reinterpret_cast<const char*>(data), static_cast<int>(size), 0,
                          reinterpret_cast<const sockaddr*>(&to), sizeof to);
  return sent == static_cast<int>(size);
}

bool TUdpEndpoint::Receive(std::vector<std::uint8_t>& data, std::string& senderIp, std::uint16_t& senderPort) {
  if (socket_ == INVALID_SOCKET) return false;
  // One byte more than the buffer tells a datagram that does not fit from one that fills it.
  data.assign(bufferSize_ + 1, 0);
  sockaddr_in from{};
  int fromSize = sizeof from;
  const int got = recvfrom(socket_, reinterpret_cast<char*>(data.data()), static_cast<int>(data.size()), 0,
                           reinterpret_cast<sockaddr*>(&from), &fromSize);
  // With a bufferSize_ of 1024 the read has room for 1025 bytes: 1024 is accepted, 1025 is refused
  // here, and anything longer makes recvfrom fail. An empty datagram is valid and gives empty
  // data. After a failed read, data still holds the zeroed work buffer.
  if (got < 0 || static_cast<std::size_t>(got) > bufferSize_) return false;
  data.resize(static_cast<std::size_t>(got));
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
  senderIp = text;
  senderPort = ntohs(from.sin_port);
  return true;
}

// Unlike Receive, it keeps the start of a datagram that is too long. senderIp must point to a
// string and is written only on success.
long TUdpEndpoint::ReceiveWithin(std::uint8_t* data, std::size_t size, unsigned timeoutMs, std::string* senderIp) {
  if (socket_ == INVALID_SOCKET || size > INT_MAX) return -1;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket_, &set);
  // Splits milliseconds into seconds and microseconds: 1500 gives 1 and 500000.
  timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
  // Winsock ignores the first argument. A timeout (0) and an error (negative) both give -1.
  if (select(0, &set, nullptr, nullptr, &tv) <= 0) return -1;
  sockaddr_in from{};
  int fromSize = sizeof from;
  const int got = recvfrom(socket_, reinterpret_cast<char*>(data), static_cast<int>(size), 0,
                           reinterpret_cast<sockaddr*>(&from), &fromSize);
  // A datagram longer than the buffer arrives cut (WSAEMSGSIZE) and is still one datagram.
  if (got < 0 && WSAGetLastError() != WSAEMSGSIZE) return -1;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
  *senderIp = text;
  // recvfrom reports a cut datagram as an error, but the buffer is full then, so size is the
  // number of bytes read.
  return got < 0 ? static_cast<long>(size) : got;
}

}  // namespace wendle::main
