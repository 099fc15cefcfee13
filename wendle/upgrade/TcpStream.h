#pragma once
// What the upgrade rules need of a TCP connection: a connect with a time-out, whole sends and
// receives with a time-out. Errors come back as texts that can be shown to the user.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace wendle::upgrade {

class ITcpStream {
 public:
  virtual ~ITcpStream() = default;
  // Sends every byte (bounded by the stream's send time-out); false with the error's text.
  virtual bool SendAll(const void* data, std::size_t size, std::string* error) = 0;
  // Waits at most timeoutMs for bytes: their count, 0 when the peer closed, -1 on time-out or error
  // (with the error's text).
  virtual long Receive(void* data, std::size_t size, unsigned timeoutMs, std::string* error) = 0;
};

class ITcpConnector {
 public:
  virtual ~ITcpConnector() = default;
  // Connects to an IPv4 address or host name; null with the error's text when it fails or takes
  // longer than timeoutMs. Sends on the stream give up after sendTimeoutMs without progress.
  virtual std::unique_ptr<ITcpStream> Connect(const std::string& host, std::uint16_t port, unsigned timeoutMs,
                                              unsigned sendTimeoutMs, std::string* error) = 0;
};

}  // namespace wendle::upgrade
