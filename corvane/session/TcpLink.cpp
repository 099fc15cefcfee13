/*
 * Wraps one non-blocking IPv4 TCP socket and builds bounded, cancellable operations on it. Create
 * must come first, as the other operations fail on a link that is not open, and Close returns the
 * object to that state. Connect and SendAll wait in slices of at most kWaitSliceMs, asking for
 * cancellation and checking a fixed deadline between them, while SendSome and ReceiveInto make a
 * single attempt. WaitForLinks sleeps on several links at once, so that one thread can serve them
 * all.
 */
#include "corvane/core/StageClock.h"
#include "corvane/session/TcpLink.h"

#include <chrono>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace corvane {

namespace {

using Clock = std::chrono::steady_clock;

// Rounds up so that 0 means only that the deadline has passed: 0.4 ms left gives 1, and 20.7 ms
// gives 21. Without the added 1, the last fraction of a millisecond would count as expired.
std::uint32_t MsLeft(Clock::time_point deadline) {
  const auto now = Clock::now();
  if (now >= deadline) return 0;
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
}

#ifdef _WIN32
bool WouldBlock(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }
int SocketError() { return WSAGetLastError(); }
#else
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS; }
int SocketError() { return errno; }
#endif

// Separates a connection the peer or network ended from other socket errors, since callers report
// the two with different results.
LinkStatus FromError(int error) {
  return sockcompat::IsAbortOrReset(error) ? LinkStatus::Closed : LinkStatus::Failed;
}

enum class Readiness { Ready, Expired, Failed };

// Waits for one socket to become writable (or, for a connect, to fail). On Windows a failed
// connect shows in the exception set, not as writable.
Readiness WaitWritable(CodecSocket s, std::uint32_t timeoutMs) {
#ifdef _WIN32
  fd_set write;
  fd_set except;
  FD_ZERO(&write);
  FD_ZERO(&except);
  FD_SET(static_cast<SOCKET>(s), &write);
  FD_SET(static_cast<SOCKET>(s), &except);
  timeval tv;
  tv.tv_sec = static_cast<long>(timeoutMs / 1000);
  // The remainder goes into microseconds: 1500 ms becomes 1 s and 500000 us.
  tv.tv_usec = static_cast<long>((timeoutMs % 1000) * 1000);
  const int r = select(0, nullptr, &write, &except, &tv);
  if (r < 0) return Readiness::Failed;
  if (r == 0) return Readiness::Expired;
  return Readiness::Ready;
#else
  pollfd pfd{};
  pfd.fd = s;
  pfd.events = POLLOUT;
  const int r = poll(&pfd, 1, static_cast<int>(timeoutMs));
  // A signal that interrupts the wait counts as an expired slice, not a failure: the callers work
  // out the time left and wait again.
  if (r < 0) return errno == EINTR ? Readiness::Expired : Readiness::Failed;
  if (r == 0) return Readiness::Expired;
  return Readiness::Ready;
#endif
}

// Gives the outcome of a connect that finished in the background, 0 for success. If the query
// itself fails, its own error is returned, so the caller still sees a failure.
int PendingError(CodecSocket s) {
  int error = 0;
#ifdef _WIN32
  int size = sizeof error;
  if (getsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0)
    return SocketError();
#else
  socklen_t size = sizeof error;
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return SocketError();
#endif
  return error;
}

}  // namespace

bool TcpLink::Create() {
  // Lets the same object be used for a new connection without leaking the socket it held.
  Close();
#ifdef _WIN32
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    closesocket(s);
    return false;
  }
  socket_ = static_cast<CodecSocket>(s);
#else
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  const int flags = fcntl(s, F_GETFL, 0);
  // Non-blocking mode is what lets Connect and SendAll keep their bounds. FD_CLOEXEC keeps a
  // program started by exec from inheriting the socket and holding the connection open.
  if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0 || fcntl(s, F_SETFD, FD_CLOEXEC) != 0) {
    ::close(s);
    return false;
  }
  socket_ = s;
#endif
  open_ = true;
  return true;
}

bool TcpLink::SetReceiveBuffer(int bytes) {
  if (!open_) return false;
  return setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes) == 0;
}

// With 0 seconds, the later close drops unsent data and resets the connection; a larger value
// gives that data a time limit to go out.
bool TcpLink::SetLinger(int seconds) {
  if (!open_) return false;
  linger value;
  value.l_onoff = 1;
  value.l_linger = static_cast<decltype(value.l_linger)>(seconds);
  return setsockopt(socket_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

LinkStatus TcpLink::Connect(std::uint32_t addressNet, std::uint16_t portNet, std::uint32_t boundMs,
                            const CancelCheck& cancelled) {
  if (!open_) return LinkStatus::Failed;
  sockaddr_in to;
  std::memset(&to, 0, sizeof to);
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = addressNet;
  to.sin_port = portNet;
  if (connect(socket_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return LinkStatus::Ok;
  const int error = SocketError();
  if (!WouldBlock(error)) return LinkStatus::Failed;
  // The deadline is fixed once, so the slices add up to boundMs and do not each restart it.
  const auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
  for (;;) {
    if (cancelled && cancelled()) return LinkStatus::Cancelled;
    const std::uint32_t left = MsLeft(deadline);
    if (left == 0) return LinkStatus::TimedOut;
    const Readiness r = WaitWritable(socket_, left < kWaitSliceMs ? left : kWaitSliceMs);
    if (r == Readiness::Failed) return LinkStatus::Failed;
    // Ready means only that the attempt is over, as a refused connect wakes the wait too; the
    // socket's pending error tells which it was.
    if (r == Readiness::Ready) return PendingError(socket_) == 0 ? LinkStatus::Ok : LinkStatus::Failed;
  }
}

// Ok does not mean that anything went: a full socket gives Ok with *sent at 0, so callers must
// look at the count to see progress.
LinkStatus TcpLink::SendSome(const void* data, std::size_t length, std::size_t* sent) {
  *sent = 0;
  if (!open_) return LinkStatus::Failed;
  if (length == 0) return LinkStatus::Ok;
  const long n = sockcompat::SendSome(socket_, data, length);  // MSG_NOSIGNAL where there are signals
  if (n >= 0) {
    *sent = static_cast<std::size_t>(n);
    return LinkStatus::Ok;
  }
  const int error = SocketError();
  if (WouldBlock(error)) return LinkStatus::Ok;
  return FromError(error);
}

// On any result but Ok an unknown part of the data may already be on its way, so the caller cannot
// just send it again on the same link. Cancellation is asked for only after an attempt that left
// bytes over, so data the socket takes whole goes out even when a stop is pending.
LinkStatus TcpLink::SendAll(const void* data, std::size_t length, std::uint32_t boundMs,
                            const CancelCheck& cancelled) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
  while (length > 0) {
    std::size_t sent = 0;
    const LinkStatus status = SendSome(bytes, length, &sent);
    if (status != LinkStatus::Ok) return status;
    bytes += sent;
    length -= sent;
    if (length == 0) break;
    // The bound holds for the whole send, also while a slow peer keeps taking a little.
    if (cancelled && cancelled()) return LinkStatus::Cancelled;
    const std::uint32_t left = MsLeft(deadline);
    if (left == 0) return LinkStatus::TimedOut;
    // After progress the socket is tried again at once; only an attempt that moved nothing waits
    // for room.
    if (sent > 0) continue;
    if (WaitWritable(socket_, left < kWaitSliceMs ? left : kWaitSliceMs) == Readiness::Failed)
      return LinkStatus::Failed;
  }
  return LinkStatus::Ok;
}

LinkStatus TcpLink::ReceiveInto(CRecv_t& parser, std::size_t maxBytes) {
  CORVANE_STAGE(kSessionRead);
  if (!open_) return LinkStatus::Failed;
  if (maxBytes > kLargestReceive) maxBytes = kLargestReceive;
  // The buffer only grows and is kept between reads, so steady receiving does not allocate here
  // each time. The parser gets just the n bytes that arrived.
  if (receiveBuffer_.size() < maxBytes) receiveBuffer_.resize(maxBytes);
  const long n = sockcompat::RecvSome(socket_, receiveBuffer_.data(), maxBytes);
  if (n > 0) {
    parser.Append(receiveBuffer_.data(), static_cast<std::size_t>(n));
    return LinkStatus::Ok;
  }
  // Zero bytes mean the peer has closed its sending side in order, which is not an error and
  // leaves no error code to read.
  if (n == 0) return LinkStatus::Closed;
  const int error = SocketError();
  if (WouldBlock(error)) return LinkStatus::WouldBlock;
  return FromError(error);
}

bool TcpLink::MakeBlocking() {
  if (!open_) return false;
#ifdef _WIN32
  // A socket that signals an event cannot be made blocking: the event is let go first.
  if (readyEvent_) WSAEventSelect(static_cast<SOCKET>(socket_), nullptr, 0);
  u_long blocking = 0;
  return ioctlsocket(static_cast<SOCKET>(socket_), FIONBIO, &blocking) == 0;
#else
  const int flags = fcntl(socket_, F_GETFL, 0);
  return flags >= 0 && fcntl(socket_, F_SETFL, flags & ~O_NONBLOCK) == 0;
#endif
}

#ifdef _WIN32
// The event is made on the first call and then reused until Close, which owns its release; callers
// must not close it. It resets itself when a wait ends on it, and FD_WRITE signals again only
// after a send has found the socket full.
void* TcpLink::ReadyEvent() const {
  if (!open_) return nullptr;
  if (!readyEvent_) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // reset by the wait it ends
    if (!event) return nullptr;
    if (WSAEventSelect(static_cast<SOCKET>(socket_), event, FD_READ | FD_CLOSE | FD_WRITE) != 0) {
      CloseHandle(event);
      return nullptr;
    }
    readyEvent_ = event;
  }
  return readyEvent_;
}
#endif

// May be called repeatedly: a closed link returns at once, so the handle is never closed twice.
// The socket goes before its event, so that the event is no longer in use when its handle is
// closed.
void TcpLink::Close() {
  if (!open_) return;
#ifdef _WIN32
  closesocket(static_cast<SOCKET>(socket_));  // also ends its event's association
  if (readyEvent_) CloseHandle(static_cast<HANDLE>(readyEvent_));
  readyEvent_ = nullptr;
#else
  ::close(socket_);
#endif
  open_ = false;
  socket_ = 0;
}

bool WaitForLinks(const LinkWait* links, std::size_t count, std::uint32_t timeoutMs, const CodecSocket* wake) {
#ifdef _WIN32
  // Room for four links and the wake socket; the loop below stops at four so that the last slot
  // stays free.
  WSAPOLLFD fds[5];
#else
  pollfd fds[5];
#endif
  std::size_t n = 0;
  auto watch = [&](CodecSocket s, bool write) {
    std::memset(&fds[n], 0, sizeof fds[n]);
#ifdef _WIN32
    fds[n].fd = static_cast<SOCKET>(s);
    fds[n].events = static_cast<SHORT>(POLLRDNORM | (write ? POLLWRNORM : 0));
#else
    fds[n].fd = s;
    fds[n].events = static_cast<short>(POLLIN | (write ? POLLOUT : 0));
#endif
    ++n;
  };
  for (std::size_t i = 0; i < count && n < 4; ++i)
    if (links[i].link && links[i].link->IsOpen()) watch(links[i].link->Handle(), links[i].write);
  if (wake) watch(*wake, false);
  // The poll calls take a signed int in which a negative value means no time-out, so long waits
  // are capped: 3000000000 ms becomes 2147483647 instead of turning negative.
  const int timeout = timeoutMs == kWaitForever ? -1 : static_cast<int>(timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFFu : timeoutMs);
#ifdef _WIN32
  // WSAPoll refuses an empty set, so with nothing to watch the time is slept through instead.
  if (n == 0) {
    Sleep(timeoutMs == kWaitForever ? INFINITE : timeoutMs);
    return false;
  }
  return WSAPoll(fds, static_cast<ULONG>(n), timeout) > 0;
#else
  // True says that something is ready, not which link; a time-out and a failed poll both give
  // false.
  return poll(n ? fds : nullptr, n, timeout) > 0;
#endif
}

}  // namespace corvane
