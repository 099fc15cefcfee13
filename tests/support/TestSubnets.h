// The private test networks that scripts/netns announces in NETNS_SUBNETS ("10.77.0.0/24,..."),
// read the same way by every guard that decides whether a test may broadcast.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

struct TestSubnet {
  std::uint32_t network;  // host order, already masked
  std::uint32_t mask;
};

// Parses a comma-separated list of "a.b.c.d/prefix" (prefix 8 to 32); an empty or missing text
// gives an empty list. False, with the offending item in *bad, when an item is malformed.
inline bool ParseTestSubnets(const char* text, std::vector<TestSubnet>* out, std::string* bad) {
  std::stringstream in(text ? text : "");
  for (std::string item; std::getline(in, item, ',');) {
    const auto slash = item.find('/');
    in_addr a = {};
    const int prefix = slash == std::string::npos ? -1 : std::atoi(item.c_str() + slash + 1);
    if (prefix < 8 || prefix > 32 || inet_pton(AF_INET, item.substr(0, slash).c_str(), &a) != 1) {
      *bad = item;
      return false;
    }
    const std::uint32_t mask = prefix == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix);
    out->push_back({ntohl(a.s_addr) & mask, mask});
  }
  return true;
}

inline bool InsideTestSubnets(std::uint32_t hostOrderAddress, const std::vector<TestSubnet>& subnets) {
  for (const TestSubnet& s : subnets)
    if ((hostOrderAddress & s.mask) == s.network) return true;
  return false;
}
