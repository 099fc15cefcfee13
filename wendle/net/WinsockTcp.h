#pragma once
// TCP connections over Winsock for the upgrade rules: a connect bounded by its time-out, sends and
// receives bounded by theirs, and errors as texts the user can read ("Socket Error # 10061" and the
// system's words for it).
#include <winsock2.h>

#include <string>

#include "wendle/upgrade/TcpStream.h"

namespace wendle::net {

class TWinsockConnector : public upgrade::ITcpConnector {
 public:
  std::unique_ptr<upgrade::ITcpStream> Connect(const std::string& host, std::uint16_t port, unsigned timeoutMs,
                                               unsigned sendTimeoutMs, std::string* error) override;
};

// "Socket Error # <code>" followed by the system's text for the code, when it has one (in the
// system's ANSI code page).
std::string SocketErrorText(int code);

}  // namespace wendle::net
