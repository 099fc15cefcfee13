// Sends one search of every family in the family table from sockets bound like the main form's
// (first free port from 9999 for family 0, from 10000 for family 2), collects the replies for a
// while and prints each record that ParseReply produces, one a line:
//   family=<code> mac=<Mac> name=<Name> ip=<IP> mask=<Mask> gateway=<Gateway> port=<HttpPort>
//   mode=<IpMode> version=<Version>
// Options: --seconds N (default 2); --target ADDR sends to ADDR instead of the broadcast address
// (loopback runs outside a private network); --port FAMILY=PORT changes a family's destination port.
// Without --target it broadcasts, and so refuses to run unless every adapter it sees lies in the
// subnets that scripts/netns announces in NETNS_SUBNETS (the private test network).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSubnets.h"
#include "wendle/families/FamilyTable.h"
#include "wendle/net/WinsockDatagramSocket.h"

namespace {

// Sends through the Winsock socket, to the target instead of the broadcast address when one is set.
class RedirectingSocket : public IDatagramSocket {
 public:
  RedirectingSocket(SOCKET s, std::string target) : inner_(s), target_(std::move(target)) {}
  bool SendTo(const std::string& host, std::uint16_t port, const std::uint8_t* data, std::size_t size) override {
    return inner_.SendTo(target_.empty() || host != kBroadcastAddress ? host : target_, port, data, size);
  }

 private:
  WinsockDatagramSocket inner_;
  std::string target_;
};

SOCKET BindFirstFree(std::uint16_t start) {
  for (unsigned port = start; port < start + 1000u; ++port) {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<u_short>(port));
    if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) return s;
    closesocket(s);
  }
  return INVALID_SOCKET;
}

std::uint16_t StartPort(WendleEndpoint endpoint) {
  switch (endpoint) {
    case WendleEndpoint::UdpServer1: return 9999;
    case WendleEndpoint::UdpServer2: return 10000;
    case WendleEndpoint::UdpServer3: return 10002;
    case WendleEndpoint::UdpServer4: return 7999;
    case WendleEndpoint::UdpServer5: return 6800;
    default: return 0;
  }
}

std::uint32_t HostOrder(const char* dotted) {
  in_addr a = {};
  return inet_pton(AF_INET, dotted, &a) == 1 ? ntohl(a.s_addr) : 0;
}

// True when NETNS_SUBNETS is set and every adapter address lies in one of its subnets.
bool InsidePrivateTestNetwork(std::string* why) {
  const char* text = std::getenv("NETNS_SUBNETS");
  if (!text || !*text) {
    *why = "NETNS_SUBNETS is not set";
    return false;
  }
  std::vector<TestSubnet> subnets;
  std::string bad;
  if (!ParseTestSubnets(text, &subnets, &bad)) {
    *why = "bad subnet " + bad;
    return false;
  }
  ULONG size = 0;
  if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW) {
    *why = "no adapter";
    return false;
  }
  std::vector<unsigned char> buffer(size);
  auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  if (GetAdaptersInfo(first, &size) != ERROR_SUCCESS) {
    *why = "adapter list unreadable";
    return false;
  }
  int seen = 0;
  for (const IP_ADAPTER_INFO* a = first; a; a = a->Next) {
    for (const IP_ADDR_STRING* ip = &a->IpAddressList; ip; ip = ip->Next) {
      const std::uint32_t address = HostOrder(ip->IpAddress.String);
      if (address == 0) continue;
      ++seen;
      if (!InsideTestSubnets(address, subnets)) {
        *why = std::string("adapter address ") + ip->IpAddress.String + " is outside the private network";
        return false;
      }
    }
  }
  if (seen == 0) *why = "no adapter address";
  return seen > 0;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 2;
  std::string target;
  std::map<int, std::uint16_t> ports;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--target") == 0) target = argv[i + 1];
    if (std::strcmp(argv[i], "--port") == 0) {
      const char* eq = std::strchr(argv[i + 1], '=');
      if (eq) ports[std::atoi(argv[i + 1])] = static_cast<std::uint16_t>(std::atoi(eq + 1));
    }
  }
  std::string why;
  if (target.empty() && !InsidePrivateTestNetwork(&why)) {
    std::fprintf(stderr, "wendle_family_probe: refusing to broadcast: %s\n", why.c_str());
    return 3;
  }
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  InstallWindowsAnsiConversion();

  std::map<WendleEndpoint, SOCKET> sockets;
  for (const FamilyEntry* entry : FamilyTable()) {
    if (!entry->search || StartPort(entry->endpoint) == 0) continue;
    SOCKET& s = sockets[entry->endpoint];
    if (s == 0) s = BindFirstFree(StartPort(entry->endpoint));
    if (s == INVALID_SOCKET) continue;
    RedirectingSocket out(s, target);
    const auto port = ports.count(entry->family) ? ports[entry->family] : entry->port;
    entry->search(port, out);
  }

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    fd_set readable;
    FD_ZERO(&readable);
    for (const auto& s : sockets) {
      if (s.second != INVALID_SOCKET) FD_SET(s.second, &readable);
    }
    timeval tv = {0, 100000};
    if (select(0, &readable, nullptr, nullptr, &tv) <= 0) continue;
    for (const auto& s : sockets) {
      if (s.second == INVALID_SOCKET || !FD_ISSET(s.second, &readable)) continue;
      std::uint8_t buffer[1024];  // the receivers' buffer size: longer datagrams are not delivered
      const int n = recv(s.second, reinterpret_cast<char*>(buffer), sizeof buffer, 0);
      if (n <= 0) continue;
      TDevInfo record;
      if (!ParseReply(buffer, static_cast<std::size_t>(n), &record)) continue;
      std::printf("family=%d mac=%s name=%s ip=%s mask=%s gateway=%s port=%u mode=%u version=%s\n", record.Family,
                  record.Mac.c_str(), record.Name.c_str(), record.IP.c_str(), record.Mask.c_str(),
                  record.Gateway.c_str(), record.HttpPort, record.IpMode, record.Version.c_str());
      std::fflush(stdout);
    }
  }
  for (const auto& s : sockets) closesocket(s.second);
  WSACleanup();
  return 0;
}
