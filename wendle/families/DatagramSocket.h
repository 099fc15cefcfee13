#pragma once
// The one thing a family codec needs from a socket: send one datagram to an IPv4 address and port.
// The Windows program supplies its UDP receivers through this; tests supply a recorder.
#include <cstddef>
#include <cstdint>
#include <string>

// The broadcast destination of every search and set datagram.
constexpr const char* kBroadcastAddress = "255.255.255.255";

class IDatagramSocket {
 public:
  virtual ~IDatagramSocket() = default;
  // Sends the whole datagram to host (dotted IPv4) and port (host order). True when it went out
  // whole; false on any send error. Sending to the broadcast address enables broadcast for that send.
  virtual bool SendTo(const std::string& host, std::uint16_t port, const std::uint8_t* data,
                      std::size_t size) = 0;
};
