#include "corvane/search/CameraSearch.h"

#include <cstring>

#include "codec/MoiPayloads.h"
#include "corvane/search/SearchWindow.h"
#include "corvane/search/UdpSocket.h"

namespace corvane {

namespace {

constexpr std::int16_t kSocketError = -2;
constexpr std::uint32_t kReceiveWaitMs = 10;

std::uint16_t NetworkOrder(std::uint16_t portHost) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(portHost >> 8), static_cast<std::uint8_t>(portHost & 0xFF)};
  std::uint16_t port;
  static_assert(sizeof port == sizeof bytes, "two bytes");
  std::memcpy(&port, bytes, 2);
  return port;
}

bool OpenAndSend(UdpSocket& socket, const SearchTarget& target) {
  if (!socket.Open() || !socket.AllowBroadcast()) return false;
  // Another program may hold the search port: then replies come to the port the system gives us.
  if (!socket.Bind(target.bindPortHost) && !socket.Bind(0)) return false;
  CSend request;
  return BuildMoiSearch(request) &&
         request.Send_u(socket.Handle(), target.addressNet, NetworkOrder(target.portHost)) == 0;
}

void RunSearch(SearchHost& host, const SearchTarget& target) {
  UdpSocket socket;
  if (!OpenAndSend(socket, target)) {
    host.Report(kSocketError, nullptr);
    return;
  }
  SearchWindow window(host.NowMs());
  // One parser and one receive buffer for the whole search (the parser is large).
  auto reply = std::make_unique<CRecv_u>();
  std::vector<unsigned char> datagram(CRecv_u::kBufferSize);
  while (!host.QuitRequested() && !window.Ended(host.NowMs())) {
    switch (sockcompat::WaitReadable(socket.Handle(), kReceiveWaitMs)) {
      case sockcompat::WaitResult::Expired: continue;
      case sockcompat::WaitResult::Failed: host.Report(kSocketError, nullptr); return;
      case sockcompat::WaitResult::Ready: break;
    }
    const long received = sockcompat::RecvDatagram(socket.Handle(), datagram.data(), datagram.size());
    if (received < 0) {
      host.Report(kSocketError, nullptr);
      return;
    }
    if (received == 0) continue;  // an empty datagram: nothing was received
    reply->Recv(datagram.data(), static_cast<std::int32_t>(received));
    auto found = std::make_unique<SearchRecordObject>();
    if (!ReadSearchRecord(*reply, found->record)) continue;
    // A camera already reported in this search (or one beyond the limit) neither reaches the
    // host again nor keeps the search open.
    if (!window.AddCamera(found->record.id)) continue;
    std::vector<InterfaceAddress> rows;
    found->record.same_subnet = host.ReadInterfaceTable(rows) ? SameSubnet(found->record, rows) : 1;
    host.Report(0, std::move(found));
    window.Reopen(host.NowMs());
  }
}

}  // namespace

SearchTarget BroadcastSearchTarget() { return {0xFFFFFFFFu, kMoiPort, kMoiPort}; }

void RunCameraSearch(SearchHost& host, const SearchTarget& target) {
  try {
    RunSearch(host, target);
  } catch (...) {
    // A failure inside the search (memory above all) ends it like a socket error: the host
    // hears of its end.
    host.Report(kSocketError, nullptr);
  }
}

}  // namespace corvane
