// A tiny HTTP server on 127.0.0.1 for HttpGet tests: accepts one connection at a time on its own thread
// and answers with a scripted list of chunks (with pauses between them), or stays silent.
#pragma once
#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer {
 public:
  struct Chunk {
    std::string bytes;
    int pause_ms_before = 0;
  };
  // `silent_ms`: when > 0 the server reads the request and sends nothing for that long, then closes.
  explicit LoopbackHttpServer(std::vector<Chunk> reply, int silent_ms = 0);
  ~LoopbackHttpServer();
  unsigned short Port() const { return port_; }
  std::string Url(const std::string& path = "/") const;
  std::string LastRequest() const {
    std::lock_guard<std::mutex> guard(lock_);
    return last_request_;
  }

 private:
  void Serve();
  std::vector<Chunk> reply_;
  int silent_ms_;
  SOCKET listener_ = INVALID_SOCKET;
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex lock_;
  std::string last_request_;
  std::thread thread_;
};
