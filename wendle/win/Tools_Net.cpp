#include "wendle/win/Tools_Net.h"

#include <winsock2.h>

namespace wendle {

bool TTools_Net::BindFreePort(TUdpBindTarget& server, int start, uint16_t* bound_port) {
  if (start < 1 || start > 65535) return false;
  const int end = start + 1000 < 65536 ? start + 1000 : 65536;
  // 1. Probe with an unbound socket: the first port whose bind does not fail with "in use".
  int found = -1;
  SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (probe == INVALID_SOCKET) return false;
  for (int p = start; p < end; ++p) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<u_short>(p));
    if (bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
      found = p;
      break;
    }
    if (WSAGetLastError() != WSAEADDRINUSE) break;
  }
  closesocket(probe);
  if (found < 0) return false;
  // 2. Activate there, or on a later port when that one was taken meanwhile.
  const int last = found + 1000 < 65536 ? found + 1000 : 65536;
  for (int q = found; q < last; ++q) {
    if (server.ActivateOnPort(static_cast<uint16_t>(q))) {
      if (bound_port) *bound_port = static_cast<uint16_t>(q);
      return true;
    }
  }
  return false;
}

std::string TTools_Net::BytesToIpString(const uint8_t bytes[4]) {
  return wendle::BytesToIpString({bytes[0], bytes[1], bytes[2], bytes[3]});
}

IpBytes TTools_Net::IpStringToBytes(const std::string& text) {
  IpBytes out{};
  if (!TryIpStringToBytes(text, out)) throw std::invalid_argument("'" + text + "' is not a valid IPv4 address");
  return out;
}

}  // namespace wendle
