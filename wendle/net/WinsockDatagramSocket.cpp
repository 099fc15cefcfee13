/*
 * Sends datagrams through a Winsock socket handed in from outside, and supplies the conversion of
 * UTF-16 names to the system's ANSI code page. The two parts share no state; the conversion takes
 * effect once InstallWindowsAnsiConversion has registered it.
 */
#include "wendle/net/WinsockDatagramSocket.h"

#include <ws2tcpip.h>
#include <windows.h>

#include <climits>
#include <cstring>

#include "wendle/families/AnsiText.h"

bool WinsockDatagramSocket::SendTo(const std::string& host, std::uint16_t port, const std::uint8_t* data,
                                   std::size_t size) {
  if (socket_ == INVALID_SOCKET || size > INT_MAX) return false;
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  // Only a dotted IPv4 address passes; a host name is not looked up and makes the send fail.
  if (inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1) return false;
  if (to.sin_addr.s_addr == INADDR_BROADCAST) {
    const BOOL on = TRUE;
    setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
  }
  const int sent = sendto(socket_, reinterpret_cast<const char*>(data), static_cast<int>(size), 0,
                          reinterpret_cast<const sockaddr*>(&to), sizeof to);
  return sent == static_cast<int>(size);
}

namespace {

std::string WindowsWideToAnsi(const std::u16string& wide) {
  if (wide.empty()) return std::string();
  // wchar_t is 16 bits wide on Windows, so the UTF-16 units can be read in place.
  const auto* text = reinterpret_cast<const wchar_t*>(wide.data());
  const int length = static_cast<int>(wide.size());
  // The length is passed explicitly, so the size counts no terminating zero.
  const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, &out[0], size, nullptr, nullptr);
  return out;
}

}  // namespace

void InstallWindowsAnsiConversion() { SetWideToAnsi(&WindowsWideToAnsi); }
