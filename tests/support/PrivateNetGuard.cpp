/*
 * Decides whether a test may broadcast, and gives the reason in *why when it may not. It first
 * compares network namespaces, then parses the announced subnets, and finally checks each IPv4
 * adapter against them. The first check that fails ends the decision.
 */
#include "support/PrivateNetGuard.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "support/TestSubnets.h"

bool InsidePrivateTestNetwork(std::string* why) {
  // The namespace must differ from the one scripts/netns was started in (NETNS_OUTER) and, where
  // it can be read, from the machine's first process's.
  struct stat self {}, other {};
  if (stat("/proc/self/ns/net", &self) != 0) {
    *why = "cannot tell which network namespace this is";
    return false;
  }
  const char* outer = std::getenv("NETNS_OUTER");
  // A namespace is identified by its inode number, so equal numbers mean the process never left
  // the outer one.
  if (!outer || std::strtoull(outer, nullptr, 10) == static_cast<unsigned long long>(self.st_ino)) {
    *why = "not inside a namespace made by scripts/netns";
    return false;
  }
  if (stat("/proc/1/ns/net", &other) == 0 && other.st_ino == self.st_ino) {
    *why = "running in the machine's own network namespace";
    return false;
  }
  std::vector<TestSubnet> subnets;
  std::string bad;
  if (!ParseTestSubnets(std::getenv("NETNS_SUBNETS"), &subnets, &bad) || subnets.empty()) {
    *why = "NETNS_SUBNETS is missing or malformed (run through scripts/netns)";
    return false;
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    *why = "cannot list the adapters";
    return false;
  }
  bool ok = true;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    const std::uint32_t a = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    if ((a >> 24) == 127) continue;
    if (!InsideTestSubnets(a, subnets)) {
      *why = std::string("adapter ") + i->ifa_name + " is outside the private test network";
      ok = false;
      // Leaves the loop instead of returning, so that the adapter list is still freed.
      break;
    }
  }
  freeifaddrs(list);
  return ok;
}
