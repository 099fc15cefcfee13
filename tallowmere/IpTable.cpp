#include "tallowmere/IpTable.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

std::optional<std::vector<IpTable>> GetIpAddrTable(int* /*error*/) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::vector<IpTable> tables;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_netmask) continue;
    IpTable t;
    t.name = i->ifa_name ? i->ifa_name : "";
    t.ipAddr = static_cast<std::int32_t>(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    t.ipMask = static_cast<std::int32_t>(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
    tables.push_back(t);
  }
  freeifaddrs(list);
  return tables;
}
