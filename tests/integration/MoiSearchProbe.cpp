// Broadcasts one "MO_I" search from the computer namespace and prints every camera that answers,
// one line each: id, name, ip, mask, gateway, dns, system version, web UI version, port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "codec/MoiPayloads.h"
#include "support/PrivateNetGuard.h"

namespace {

std::string Dotted(const void* fourBytes) {
  const auto* b = static_cast<const std::uint8_t*>(fourBytes);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number gives 0; the search is then still sent, but the loop below never
  // runs.
  const int waitMs = argc > 1 ? std::atoi(argv[1]) : 1500;
  std::string why;
  if (!InsidePrivateTestNetwork(&why)) {
    std::fprintf(stderr, "refusing to broadcast: %s\n", why.c_str());
    return 2;
  }
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  int on = 1;
  // The system refuses a datagram to a broadcast address unless this option is set.
  setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  CSend search;
  if (!BuildMoiSearch(search)) return 3;
  in_addr broadcast{};
  inet_pton(AF_INET, MOIP_INIT_IP, &broadcast);
  if (search.Send_u(s, broadcast.s_addr, htons(kMoiPort)) != 0) {
    std::perror("send");
    return 4;
  }
  CRecv_u reply;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // The clock ends the loop, not the first answer, because several cameras may reply.
  while (std::chrono::steady_clock::now() < end) {
    if (reply.Recv(s, 100) != 0) continue;
    std::int16_t command = -1;
    MoiSearchReply r;
    if (!reply.CheckCommand(&command, MOIP_INIT_FLAG) || command != MOIP_CMD_SEARCH_REPLY) continue;
    if (!ReadMoiSearchReply(reply, &r)) continue;
    // One zeroed byte beyond the field ends the text even when an id fills it without a NUL.
    char id[kMoiIdSize + 1] = {};
    char alias[kMoiAliasSize + 1] = {};
    std::memcpy(id, r.id, kMoiIdSize);
    std::memcpy(alias, r.alias, kMoiAliasSize);
    std::uint8_t port[2];
    std::memcpy(port, &r.port, 2);
    // The port's high byte comes first in memory: 0x1F, 0x90 gives 31 * 256 + 144 = 8080.
    std::printf("%s|%s|%s|%s|%s|%s|%s|%s|%d\n", id, alias, Dotted(&r.ip).c_str(), Dotted(&r.mask).c_str(),
                Dotted(&r.gateway).c_str(), Dotted(&r.dns).c_str(), Dotted(r.sysver).c_str(),
                Dotted(r.appver).c_str(), port[0] * 256 + port[1]);
    std::fflush(stdout);
  }
  close(s);
  return 0;
}
