#pragma once
// Loopback implementations of the upgrade rules' network interfaces over BSD sockets, for native
// tests against the simulated peers.
#include <cstdint>
#include <memory>
#include <string>

#include "wendle/upgrade/FlashUpgrade.h"
#include "wendle/upgrade/TcpStream.h"

class PosixTcpConnector : public wendle::upgrade::ITcpConnector {
 public:
  std::unique_ptr<wendle::upgrade::ITcpStream> Connect(const std::string& host, std::uint16_t port, unsigned timeoutMs,
                                                       unsigned sendTimeoutMs, std::string* error) override;
};

// A UDP socket bound to 127.0.0.1 that sends to one port of the device address.
class PosixFlashChannel : public wendle::upgrade::IFlashChannel {
 public:
  PosixFlashChannel(const std::string& deviceIp, std::uint16_t devicePort);
  ~PosixFlashChannel() override;
  bool Send(const std::uint8_t* data, std::size_t size, std::string* error) override;
  long Receive(std::uint8_t* data, std::size_t size, unsigned timeoutMs, std::string* senderIp) override;
  void Sleep(unsigned milliseconds) override;
  int sends = 0;

 private:
  int fd_ = -1;
  std::string deviceIp_;
  std::uint16_t devicePort_;
};

// A TCP listener on 127.0.0.1 that accepts connections and never answers (a silent camera), or
// answers with a fixed text and then stays silent, or, with `trickleMs`, then sends one more byte
// every trickleMs for as long as the connection lasts (a camera whose answer never ends).
class SilentListener {
 public:
  explicit SilentListener(std::string answer = "", unsigned trickleMs = 0);
  ~SilentListener();
  std::uint16_t Port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::string answer_;
  unsigned trickleMs_ = 0;
  struct Worker;
  std::unique_ptr<Worker> worker_;
};
