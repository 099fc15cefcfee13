// One TCP connection of a camera session, on BSD sockets and Winsock alike. The socket is
// non-blocking: a connect and a whole-packet send wait at most a given time, in short slices that
// also ask whether the session was told to stop, and nothing raises a signal. Receives take only
// what has arrived. Callers on Windows start Winsock themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "codec/PacketCodec.h"
#include "codec/SocketCompat.h"
#include "corvane/session/SessionClock.h"

namespace corvane {

enum class LinkStatus {
  Ok,
  WouldBlock,  // nothing to read (receive) - the socket is fine
  Closed,      // the peer closed, aborted or reset the connection
  Failed,      // any other socket error
  TimedOut,    // the bound passed before the connect or send finished
  Cancelled,   // the session was told to stop while waiting
};

// Asked between the slices of a wait; true ends the wait with Cancelled.
using CancelCheck = std::function<bool()>;

// Bounds of the waiting operations.
constexpr std::uint32_t kConnectBoundMs = 10000;
constexpr std::uint32_t kSendBoundMs = 5000;
// How long one slice of a wait lasts before the cancel check is asked again.
constexpr std::uint32_t kWaitSliceMs = 10;
// A wait without a time-out: it ends only when something it watches is ready.
constexpr std::uint32_t kWaitForever = kNeverDue;

class TcpLink {
 public:
  TcpLink() = default;
  ~TcpLink() { Close(); }
  TcpLink(const TcpLink&) = delete;
  TcpLink& operator=(const TcpLink&) = delete;

  // Makes a non-blocking IPv4 stream socket; false when the system refuses one.
  bool Create();
  bool IsOpen() const { return open_; }
  CodecSocket Handle() const { return socket_; }

  bool SetReceiveBuffer(int bytes);
  // On close, wait up to `seconds` for unsent data to leave (SO_LINGER).
  bool SetLinger(int seconds);

  // Connects to an IPv4 address and port (both in network order) within boundMs.
  LinkStatus Connect(std::uint32_t addressNet, std::uint16_t portNet, std::uint32_t boundMs,
                     const CancelCheck& cancelled);

  // Sends every byte within boundMs. Anything but Ok leaves the connection unusable (part of the
  // data may have gone), so the caller ends the link.
  LinkStatus SendAll(const void* data, std::size_t length, std::uint32_t boundMs, const CancelCheck& cancelled);

  // Sends what the socket takes at once; *sent receives the count (0 when it would block).
  LinkStatus SendSome(const void* data, std::size_t length, std::size_t* sent);

  // Appends what has arrived, at most maxBytes (up to kLargestReceive), to the parser: Ok,
  // WouldBlock, Closed or Failed. kLargestReceive holds a whole receive buffer of the data link,
  // so that one call takes everything the socket holds (a picture in one go, not in pieces).
  static constexpr std::size_t kLargestReceive = 131072;
  LinkStatus ReceiveInto(CRecv_t& parser, std::size_t maxBytes = CRecv_t::kReceiveSize);

  // Makes the socket blocking again (for a close that lingers until the data left).
  bool MakeBlocking();

#ifdef _WIN32
  // An event (a HANDLE) that is set when the link becomes readable or closed, or writable after
  // a send that would have blocked; made on first use and closed with the link. Lets a thread
  // wait for its links and its message queue at once.
  void* ReadyEvent() const;
#endif

  void Close();

 private:
  CodecSocket socket_ = 0;
  bool open_ = false;
  std::vector<std::uint8_t> receiveBuffer_;  // made on the first receive
#ifdef _WIN32
  mutable void* readyEvent_ = nullptr;
#endif
};

// Waits at most timeoutMs (kWaitForever: without a bound) until one of the links is readable, or
// writable where `write` is set, or the socket `wake` (when given) is readable. Links that are not
// open are left out. Returns at once when one is ready; true when something was ready.
struct LinkWait {
  const TcpLink* link;
  bool write;
};
bool WaitForLinks(const LinkWait* links, std::size_t count, std::uint32_t timeoutMs,
                  const CodecSocket* wake = nullptr);

}  // namespace corvane
