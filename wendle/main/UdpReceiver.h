#pragma once
// The main form's UDP endpoints over Winsock: a receiver bound to a port (found by BindFreePort),
// the multicast receiver joined to a group, and the multicast sender. Received datagrams are
// announced to a window by WSAAsyncSelect and read there one at a time.
#include <winsock2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "wendle/families/DatagramSocket.h"
#include "wendle/win/Tools_Net.h"

namespace wendle::main {

// Rewrites the destination of a broadcast or multicast send (tests point them at loopback); returns
// false to drop the send. Unset: sends go where they are addressed.
using DestinationRewrite = std::function<bool(std::string& host, std::uint16_t& port)>;

// The message posted to the notification window for socket events (wParam: the socket).
constexpr UINT WM_WENDLE_SOCKET = WM_APP + 0x57;

class TUdpEndpoint : public IDatagramSocket, public TUdpBindTarget {
 public:
  TUdpEndpoint(std::string name, std::size_t bufferSize, HWND notify);
  ~TUdpEndpoint() override;
  TUdpEndpoint(const TUdpEndpoint&) = delete;
  TUdpEndpoint& operator=(const TUdpEndpoint&) = delete;

  const std::string& Name() const { return name_; }
  std::size_t BufferSize() const { return bufferSize_; }
  SOCKET Socket() const { return socket_; }
  bool Active() const { return socket_ != INVALID_SOCKET; }
  std::uint16_t Port() const { return port_; }

  // UDP receiver: binds the port on every address and starts receiving.
  bool ActivateOnPort(std::uint16_t port) override;
  // Multicast receiver: binds the group's port (shared) and joins the group on the interface
  // (empty: the system's choice).
  bool ActivateMulticast(const std::string& group, std::uint16_t port, const std::string& interfaceIp);
  // Multicast sender: an unbound socket with the time-to-live, sending through the interface.
  bool CreateSender(int timeToLive, const std::string& interfaceIp);
  void Deactivate();

  void SetRewrite(DestinationRewrite rewrite) { rewrite_ = std::move(rewrite); }
  // Sends one datagram; broadcast is switched on for a send to 255.255.255.255.
  bool SendTo(const std::string& host, std::uint16_t port, const std::uint8_t* data, std::size_t size) override;

  // Reads one waiting datagram. False when there is none or it is longer than the buffer (dropped).
  bool Receive(std::vector<std::uint8_t>& data, std::string& senderIp, std::uint16_t& senderPort);
  // Waits at most timeoutMs for one datagram and reads up to `size` bytes of it: its size, or -1 when
  // none came (the flash exchange, which reads on this socket while the window is blocked).
  long ReceiveWithin(std::uint8_t* data, std::size_t size, unsigned timeoutMs, std::string* senderIp);

 private:
  bool Watch();
  std::string name_;
  std::size_t bufferSize_;
  HWND notify_;
  SOCKET socket_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
  DestinationRewrite rewrite_;
};

}  // namespace wendle::main
