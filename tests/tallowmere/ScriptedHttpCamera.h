#pragma once
// A camera web server on 127.0.0.1 that takes one connection and follows a script: read the request
// (or not), answer with fixed bytes, then close (gracefully or with a reset) or stall.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class ScriptedHttpCamera {
 public:
  enum class Read { WholeRequest, HeaderOnly, Nothing };
  enum class End { Close, Reset, Stall };

  struct Script {
    Read read = Read::WholeRequest;
    std::string answer;
    End end = End::Close;
  };

  explicit ScriptedHttpCamera(Script script);
  ~ScriptedHttpCamera();

  std::uint16_t port() const { return port_; }
  // The bytes received, complete once the connection has been served.
  std::string request();

 private:
  void serve();

  Script script_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::string request_;
  std::thread thread_;
};
