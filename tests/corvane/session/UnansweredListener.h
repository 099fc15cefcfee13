// A loopback port whose connects get no answer at all: a listener that never accepts, its
// backlog filled by connections of its own, so that the system drops every further SYN. A
// connect to it neither succeeds nor fails; only the connecting side's own bound ends it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/session/TcpLink.h"
#include "support/LoopbackSockets.h"

namespace corvane::test {

class UnansweredListener {
 public:
  UnansweredListener() {
    listener_ = loopback::TcpListener(&port_, 0);
    if (listener_ == loopback::kInvalid) return;
    // Fill the backlog: connect until one connect is left hanging.
    for (int i = 0; i < 64; ++i) {
      auto filler = std::make_unique<TcpLink>();
      if (!filler->Create()) return;
      const LinkStatus s = filler->Connect(loopback::LoopbackAddressNet(), loopback::PortNet(port_), 500, {});
      if (s == LinkStatus::TimedOut) {
        full_ = true;
        return;
      }
      if (s != LinkStatus::Ok) return;
      fillers_.push_back(std::move(filler));
    }
  }
  ~UnansweredListener() {
    fillers_.clear();
    if (listener_ != loopback::kInvalid) loopback::Close(listener_);
  }
  // True once a connect was seen left without an answer.
  bool Ready() const { return full_; }
  std::uint16_t Port() const { return port_; }

 private:
  CodecSocket listener_ = loopback::kInvalid;
  std::uint16_t port_ = 0;
  std::vector<std::unique_ptr<TcpLink>> fillers_;
  bool full_ = false;
};

}  // namespace corvane::test
