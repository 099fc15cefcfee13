// Whether a broadcast from this test process stays inside the machine: every adapter address lies
// in one of the private test networks that scripts/netns announces (NETNS_SUBNETS), or there is
// no adapter but loopback (the private namespace that scripts/test runs everything in).
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TestSubnets.h"

namespace corvane::test {

inline std::uint32_t HostOrderAddress(const char* dotted) {
  in_addr a = {};
  return inet_pton(AF_INET, dotted, &a) == 1 ? ntohl(a.s_addr) : 0;
}

inline bool BroadcastStaysPrivate(std::string* why) {
  std::vector<TestSubnet> subnets;
  std::string bad;
  if (!ParseTestSubnets(std::getenv("NETNS_SUBNETS"), &subnets, &bad)) {
    *why = "bad subnet " + bad;
    return false;
  }
  ULONG size = 0;
  const DWORD probe = GetAdaptersInfo(nullptr, &size);
  if (probe == ERROR_NO_DATA) return true;  // no adapter at all
  if (probe != ERROR_BUFFER_OVERFLOW) {
    *why = "adapter list unreadable";
    return false;
  }
  std::vector<unsigned char> buffer(size);
  auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  if (GetAdaptersInfo(first, &size) != ERROR_SUCCESS) {
    *why = "adapter list unreadable";
    return false;
  }
  for (const IP_ADAPTER_INFO* a = first; a; a = a->Next) {
    for (const IP_ADDR_STRING* ip = &a->IpAddressList; ip; ip = ip->Next) {
      const std::uint32_t address = HostOrderAddress(ip->IpAddress.String);
      if (address == 0 || (address >> 24) == 127) continue;
      if (!InsideTestSubnets(address, subnets)) {
        *why = std::string("adapter address ") + ip->IpAddress.String + " is outside the private test networks";
        return false;
      }
    }
  }
  return true;
}

}  // namespace corvane::test
