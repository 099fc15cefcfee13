// Prints the adapters that ReadAdapters returns, one a line: "name ip mask gateway" (name is the
// adapter description; "-" stands for an empty text). With --seed it first writes the TCP/IP
// registry keys from the IP Helper list and keeps them (Wine has none of its own).
#include <cstdio>
#include <cstring>

#include "tests/wendle/net/RegistrySeed.h"
#include "wendle/net/NetCard.h"

namespace {
const char* OrDash(const char* text) { return text[0] ? text : "-"; }
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--seed") == 0) {
    RegistrySeed seed;
    SeedTcpipFromIpHelper(seed);
    seed.Keep();
  }
  TAdapterList list;
  ReadAdapters(list);
  for (const auto& card : list) {
    std::printf("%s %s %s %s\n", OrDash(card->Desc), OrDash(card->IP), OrDash(card->Mask), OrDash(card->Gateway));
  }
  FreeAdapters(list);
  return 0;
}
