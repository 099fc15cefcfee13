#pragma once
// The computer's usable network interfaces (up, not loopback, IPv4) with address and mask.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct IpTable {
  std::string name;
  std::int32_t ipAddr = 0;  // network order
  std::int32_t ipMask = 0;  // network order
};

// The interface list, or nothing when it cannot be read. error is left untouched.
std::optional<std::vector<IpTable>> GetIpAddrTable(int* error = nullptr);
