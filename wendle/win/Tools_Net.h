// TTools_Net: binding a UDP receiver to the first free port, IPv4 address texts, numeric address order.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

#include "wendle/base/IpText.h"

namespace wendle {

// What BindFreePort needs of a UDP receiver: empty its bindings, bind the given port and activate.
class TUdpBindTarget {
 public:
  virtual ~TUdpBindTarget() = default;
  // False (the receiver stays inactive) when the activation failed.
  virtual bool ActivateOnPort(uint16_t port) = 0;
};

class TTools_Net {
 public:
  TTools_Net() = delete;

  // Probes ports from `start` (up to start + 999, never above 65535) with an unbound UDP socket for the
  // first one that is free, then activates the receiver there or, if that fails, on the next ports.
  // True when the receiver is active; `bound_port` (optional) tells where.
  static bool BindFreePort(TUdpBindTarget& server, int start, uint16_t* bound_port = nullptr);

  static std::string BytesToIpString(const uint8_t bytes[4]);
  // Four parts separated by ".", each a decimal 0..255. Throws std::invalid_argument for a text with
  // fewer than four parts, a part that is not a number, or one above 255 (never wrapped).
  static IpBytes IpStringToBytes(const std::string& text);
  static int CompareIp(const std::string& a, const std::string& b) { return wendle::CompareIp(a, b); }
};

}  // namespace wendle
