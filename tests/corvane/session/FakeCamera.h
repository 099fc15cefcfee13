// A scripted camera on loopback for the session loop tests: it listens on a free port, accepts
// the control and data connections, reads the control's packets and sends whatever the test
// writes, including what a real camera would not.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "codec/PacketCodec.h"
#include "support/LoopbackSockets.h"
#include "tests/corvane/session/SessionTestSupport.h"

namespace corvane::test {

class CameraConnection {
 public:
  explicit CameraConnection(CodecSocket s = loopback::kInvalid) : socket_(s) {}
  ~CameraConnection() { Close(); }
  CameraConnection(CameraConnection&& o) noexcept : socket_(o.socket_) { o.socket_ = loopback::kInvalid; }
  CameraConnection& operator=(CameraConnection&& o) noexcept {
    Close();
    socket_ = o.socket_;
    o.socket_ = loopback::kInvalid;
    return *this;
  }

  bool Valid() const { return socket_ != loopback::kInvalid; }
  CodecSocket Socket() const { return socket_; }
  void Send(const Bytes& bytes) {
    if (Valid()) sockcompat::SendSome(socket_, bytes.data(), bytes.size());
  }
  // Reads packets until one with `command` arrives (others are kept in Seen()); false on time-out.
  bool ReadUntil(const char* tag, std::int16_t command, Bytes* payload = nullptr, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      std::int16_t cmd = 0;
      while (parser_.CheckCommand(&cmd, tag)) {
        seen_.push_back(cmd);
        if (cmd == command) {
          if (payload) *payload = parser_.Payload();
          return true;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0 || !Valid()) return false;
      if (parser_.Recv(socket_, static_cast<std::uint32_t>(left < 50 ? left : 50)) < -3) return false;
    }
  }
  const std::vector<std::int16_t>& Seen() const { return seen_; }
  void Close() {
    if (Valid()) loopback::Close(socket_);
    socket_ = loopback::kInvalid;
  }
  void Reset() {
    if (Valid()) loopback::ResetClose(socket_);
    socket_ = loopback::kInvalid;
  }

 private:
  CodecSocket socket_;
  CRecv_t parser_;
  std::vector<std::int16_t> seen_;
};

class FakeCamera {
 public:
  // receiveBuffer > 0 gives accepted connections that small a receive window.
  explicit FakeCamera(int receiveBuffer = 0) {
    listener_ = loopback::TcpListener(&port_);
    if (receiveBuffer > 0) loopback::SetReceiveBuffer(listener_, receiveBuffer);
  }
  ~FakeCamera() {
    if (listener_ != loopback::kInvalid) loopback::Close(listener_);
  }
  std::uint16_t Port() const { return port_; }
  CameraConnection Accept(int timeoutMs = 5000) {
    return CameraConnection(loopback::Accept(listener_, static_cast<std::uint32_t>(timeoutMs)));
  }
  // Accepts the control connection and logs the control in.
  CameraConnection AcceptAndLogIn(std::uint8_t privilege = 2) {
    CameraConnection c = Accept();
    if (!c.ReadUntil("MO_O", 0)) return CameraConnection();
    c.Send(Packet("MO_O", 1, Payload().U16(0).Text("CAM000000001", 13).U32(0x00010002).U32(0).U32(0)));
    if (!c.ReadUntil("MO_O", 2)) return CameraConnection();
    c.Send(Packet("MO_O", 3, Payload().U16(0).U8(privilege)));
    return c;
  }

 private:
  CodecSocket listener_ = loopback::kInvalid;
  std::uint16_t port_ = 0;
};

}  // namespace corvane::test
