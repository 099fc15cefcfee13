/*
 * Collects the IPv4 addresses of the computer's adapters and holds them against the subnets named
 * in the environment. Without the variable the check passes before any adapter is queried. A list
 * that does not parse and an address outside it both refuse, and only then is the caller's reason
 * string written, so it must not be null.
 */
#include "AdapterCheck.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <cstdlib>

#include "wendle/app/SubnetGuard.h"

namespace wendle::main {

std::vector<std::string> AdapterAddresses() {
  std::vector<std::string> addresses;
  ULONG size = 16384;
  std::vector<unsigned char> buffer;
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  // On overflow the call stores the size it needs in size, and the next round allocates that much.
  // Adapters can appear between two calls, so a second attempt may overflow again; four are made
  // at most.
  for (int attempt = 0; attempt < 4 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.assign(size, 0);
    rc = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                              nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (rc != NO_ERROR) return addresses;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      if (!u->Address.lpSockaddr || u->Address.lpSockaddr->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(u->Address.lpSockaddr)->sin_addr, text, sizeof text);
      addresses.push_back(text);
    }
  }
  return addresses;
}

bool TestNetworkAllowed(std::string* reason) {
  const char* subnets = std::getenv("NETNS_SUBNETS");
  if (!subnets) return true;
  std::vector<app::Subnet> nets;
  if (!app::ParseSubnets(subnets, &nets)) {
    *reason = std::string("NETNS_SUBNETS is not a list of subnets: ") + subnets;
    return false;
  }
  const std::vector<std::string> addresses = AdapterAddresses();
  if (!app::AddressesInsideSubnets(addresses, nets)) {
    *reason = "adapter addresses outside " + std::string(subnets) + ":";
    for (const auto& a : addresses) *reason += " " + a;
    return false;
  }
  return true;
}

}  // namespace wendle::main
