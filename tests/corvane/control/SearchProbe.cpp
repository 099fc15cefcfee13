// For the private-network run: a host page's search, played by the test container. It sites and
// shows the control, calls SearchCameras, and prints, one a line, with milliseconds since the call:
//   acp <the ANSI code page>
//   event <ms> status=<Status> alias=<Alias as UTF-8> host=<Host> port=<Port> same=<SameSubnet>
//   end <ms>          (the search's socket was closed: port 10000 could be bound again)
// Then a second search, whose first camera is reported again, and the window's destruction while
// that search still listens:
//   again alias=<Alias>
//   destroyed port-free=<1 when the search had ended with the window, else 0>
// It broadcasts, so it refuses to run (exit 3) unless every adapter lies in the subnets that
// scripts/netns announces in NETNS_SUBNETS.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "corvane/control/CorvaneIds.h"
#include "tests/corvane/control/BroadcastGuard.h"
#include "tests/corvane/control/OcxModule.h"
#include "tests/corvane/control/TestContainer.h"

using namespace corvane::test;

namespace {

std::string Utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

// The recorded argument without its type prefix ("t:", "s:", "l:").
std::string Arg(const ReceivedEvent& e, std::size_t i) { return i < e.args.size() ? Utf8(e.args[i].substr(2)) : "?"; }

// True once nothing holds UDP port 10000 any more.
bool SearchPortFree() {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in at = {};
  at.sin_family = AF_INET;
  at.sin_port = htons(10000);
  const bool bound = bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  closesocket(s);
  return bound;
}

}  // namespace

int main() {
  std::string why;
  if (!std::getenv("NETNS_SUBNETS") || !BroadcastStaysPrivate(&why)) {
    std::fprintf(stderr, "refusing to broadcast outside the private test network: %s\n",
                 why.empty() ? "NETNS_SUBNETS is not set" : why.c_str());
    return 3;
  }
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  OleInitialize(nullptr);
  if (RegisterOcx() != S_OK) {
    std::fprintf(stderr, "registration failed\n");
    return 1;
  }
  int status = 0;
  {
    TestContainer container;
    if (container.Create(L"CORVANE.CorvaneCtrl.1", corvane::kDiidDCorvaneEvents) != S_OK) {
      std::fprintf(stderr, "the control could not be sited\n");
      return 1;
    }
    ShowWindow(container.HostWindow(), SW_SHOW);
    std::printf("acp %u\n", GetACP());
    const ULONGLONG start = GetTickCount64();
    VARIANT result;
    if (container.Call(L"SearchCameras", {}, &result) != S_OK || V_I2(&result) != 0) {
      std::fprintf(stderr, "SearchCameras failed\n");
      return 1;
    }
    std::size_t printed = 0;
    ULONGLONG end = 0;
    // Until the search has ended and a while after (a late reply must bring nothing).
    TestContainer::PumpUntil(
        [&] {
          const ULONGLONG now = GetTickCount64();
          auto& events = container.Events();
          for (; printed < events.size(); ++printed) {
            const ReceivedEvent& e = events[printed];
            std::printf("event %llu status=%s alias=%s host=%s port=%s same=%s\n", now - start, Arg(e, 0).c_str(),
                        Arg(e, 1).c_str(), Arg(e, 2).c_str(), Arg(e, 3).c_str(), Arg(e, 4).c_str());
          }
          if (!end && !events.empty() && SearchPortFree()) {
            end = now;
            std::printf("end %llu\n", end - start);
          }
          std::fflush(stdout);
          return end && now - end > 1500;
        },
        10000);
    if (!end) {
      std::printf("no end\n");
      status = 1;
    }
    const std::size_t before = container.Events().size();
    if (container.Call(L"SearchCameras", {}, &result) != S_OK || V_I2(&result) != 0) {
      std::fprintf(stderr, "the second SearchCameras failed\n");
      return 1;
    }
    if (TestContainer::PumpUntil([&] { return container.Events().size() > before; }))
      std::printf("again alias=%s\n", Arg(container.Events()[before], 1).c_str());
    IOleInPlaceObject* inPlace = nullptr;
    container.Object()->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace));
    inPlace->InPlaceDeactivate();
    inPlace->Release();
    std::printf("destroyed port-free=%d\n", SearchPortFree() ? 1 : 0);
  }
  OleUninitialize();
  WSACleanup();
  return status;
}
