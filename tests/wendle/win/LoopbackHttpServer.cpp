/*
 * Plays back a fixed reply to each client. The constructor binds and listens before it starts the
 * thread, so a client can connect as soon as the object exists; Serve then loops until the
 * destructor sets stop_ and joins. The request text crosses to the test's thread under lock_.
 * Winsock has to be started before an object is made.
 */
#include "LoopbackHttpServer.h"

#include <ws2tcpip.h>

LoopbackHttpServer::LoopbackHttpServer(std::vector<Chunk> reply, int silent_ms)
    : reply_(std::move(reply)), silent_ms_(silent_ms) {
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname below reads back which one it was.
  addr.sin_port = 0;
  bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  listen(listener_, 4);
  int len = sizeof(addr);
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stop_ = true;
  closesocket(listener_);  // wakes accept
  if (thread_.joinable()) thread_.join();
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::Serve() {
  while (!stop_) {
    // Bounded waits: poll for a connection so that the destructor never waits long.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(listener_, &set);
    // 100000 microseconds, so stop_ is looked at about ten times a second while no client comes.
    timeval tv{0, 100000};
    if (select(0, &set, nullptr, nullptr, &tv) <= 0) continue;
    SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    DWORD timeout = 2000;
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    std::string request;
    char buf[2048];
    // The blank line may arrive split over two reads, so the whole text so far is searched. A
    // closed connection or the two-second timeout ends the loop too, and what came is still
    // stored.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const int n = recv(client, buf, sizeof(buf), 0);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      last_request_ = request;
    }
    if (silent_ms_ > 0) {
      // Sleeping in steps lets stop_ cut the silence short; 120 ms becomes three steps, 150 ms.
      for (int waited = 0; waited < silent_ms_ && !stop_; waited += 50) Sleep(50);
    } else {
      for (const Chunk& c : reply_) {
        if (c.pause_ms_before > 0) Sleep(static_cast<DWORD>(c.pause_ms_before));
        send(client, c.bytes.data(), static_cast<int>(c.bytes.size()), 0);
      }
    }
    shutdown(client, SD_BOTH);
    closesocket(client);
  }
}
