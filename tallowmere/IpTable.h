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

// What the system tells of one interface.
struct InterfaceFacts {
  std::string name;
  bool up = false;
  bool loopback = false;
  struct Address {
    std::uint32_t addressNet = 0;  // network order
    std::uint32_t maskNet = 0;     // network order
  };
  std::vector<Address> ipv4;
};

// Every interface of the computer as the system lists it; empty when it cannot be read.
std::vector<InterfaceFacts> SystemInterfaces();

// One entry per IPv4 address of the interfaces that are up and not loopback, in the given order.
std::vector<IpTable> UsableInterfaces(const std::vector<InterfaceFacts>& interfaces);

// The interface list, or nothing when it cannot be read (the system lists no interface at all, not
// even loopback). error is left untouched.
std::optional<std::vector<IpTable>> GetIpAddrTable(int* error = nullptr);
