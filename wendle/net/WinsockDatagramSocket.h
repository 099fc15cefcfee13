#pragma once
// The family codecs' datagram socket over a Winsock UDP socket (not owned).
#include <winsock2.h>

#include "wendle/families/DatagramSocket.h"

class WinsockDatagramSocket : public IDatagramSocket {
 public:
  explicit WinsockDatagramSocket(SOCKET socket) : socket_(socket) {}
  // Sends one datagram; broadcast is switched on for a send to 255.255.255.255.
  bool SendTo(const std::string& host, std::uint16_t port, const std::uint8_t* data, std::size_t size) override;

 private:
  SOCKET socket_;
};

// Installs the system's ANSI code page as the families' conversion of camera names.
void InstallWindowsAnsiConversion();
