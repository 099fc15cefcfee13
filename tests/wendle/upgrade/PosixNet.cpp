/*
 * Moves bytes over BSD sockets so that the upgrade code can talk to peers on the same machine. The
 * connector opens a non-blocking TCP socket, waits a limited time for the connection and hands the
 * socket to a stream, which then owns it and polls before each send and receive. The datagram
 * channel keeps one bound socket for its whole life and names the target anew on each send. The
 * listener plays the peer from its own thread, which its destructor stops and joins before closing
 * the sockets.
 */
#include "PosixNet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace {

class PosixStream : public wendle::upgrade::ITcpStream {
 public:
  PosixStream(int fd, unsigned sendTimeoutMs) : fd_(fd), sendTimeoutMs_(sendTimeoutMs) {}
  ~PosixStream() override { close(fd_); }

  // The time limit covers each wait for buffer space, not the whole transfer: after a partial
  // write the rest gets a fresh wait. On failure some of the data may already have been sent.
  bool SendAll(const void* data, std::size_t size, std::string* error) override {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      pollfd pfd{fd_, POLLOUT, 0};
      if (poll(&pfd, 1, static_cast<int>(sendTimeoutMs_)) <= 0) {
        *error = "send time-out";
        return false;
      }
      // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
      // that would end the test process.
      const ssize_t n = send(fd_, p, size, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        *error = std::strerror(errno);
        return false;
      }
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // Returns the bytes read, which may be fewer than asked for, 0 once the peer has closed its
  // side, or -1 with the error text set.
  long Receive(void* data, std::size_t size, unsigned timeoutMs, std::string* error) override {
    pollfd pfd{fd_, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(timeoutMs));
    if (ready == 0) {
      *error = "read time-out";
      return -1;
    }
    const ssize_t n = recv(fd_, data, size, 0);
    if (n < 0) {
      *error = std::strerror(errno);
      return -1;
    }
    return static_cast<long>(n);
  }

 private:
  int fd_;
  unsigned sendTimeoutMs_;
};

// Takes dotted IPv4 text only, as no name lookup is done. Port 0 is used below to let the system
// choose a free port.
sockaddr_in Address(const std::string& ip, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  return a;
}

}  // namespace

std::unique_ptr<wendle::upgrade::ITcpStream> PosixTcpConnector::Connect(const std::string& host, std::uint16_t port,
                                                                        unsigned timeoutMs, unsigned sendTimeoutMs,
                                                                        std::string* error) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Without O_NONBLOCK, connect could block for the system's own time limit and timeoutMs would
  // have no effect.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  const sockaddr_in to = Address(host, port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
    *error = std::strerror(errno);
    close(fd);
    return nullptr;
  }
  pollfd pfd{fd, POLLOUT, 0};
  int soError = 0;
  socklen_t length = sizeof soError;
  if (poll(&pfd, 1, static_cast<int>(timeoutMs)) <= 0) {
    *error = "connect time-out";
    close(fd);
    return nullptr;
  }
  // A refused connection also ends the poll, so only SO_ERROR tells success from failure.
  getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
  if (soError != 0) {
    *error = std::strerror(soError);
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixStream>(fd, sendTimeoutMs);
}

PosixFlashChannel::PosixFlashChannel(const std::string& deviceIp, std::uint16_t devicePort)
    : deviceIp_(deviceIp), devicePort_(devicePort) {
  fd_ = socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in local = Address("127.0.0.1", 0);
  bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local);
}

PosixFlashChannel::~PosixFlashChannel() { close(fd_); }

bool PosixFlashChannel::Send(const std::uint8_t* data, std::size_t size, std::string* error) {
  // Counts attempts, so a failed send is included.
  ++sends;
  const sockaddr_in to = Address(deviceIp_, devicePort_);
  if (sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) != static_cast<ssize_t>(size)) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

// Returns -1 on a time-out and on an error alike; senderIp is written only when a datagram was
// received.
long PosixFlashChannel::Receive(std::uint8_t* data, std::size_t size, unsigned timeoutMs, std::string* senderIp) {
  pollfd pfd{fd_, POLLIN, 0};
  if (poll(&pfd, 1, static_cast<int>(timeoutMs)) <= 0) return -1;
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t n = recvfrom(fd_, data, size, 0, reinterpret_cast<sockaddr*>(&from), &length);
  if (n < 0) return -1;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
  *senderIp = text;
  return static_cast<long>(n);
}

void PosixFlashChannel::Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

struct SilentListener::Worker {
  std::atomic<bool> stop{false};
  // Used by the thread alone until it is joined, so it needs no lock.
  std::vector<int> clients;
  std::thread thread;
};

SilentListener::SilentListener(std::string answer, unsigned trickleMs)
    : answer_(std::move(answer)), trickleMs_(trickleMs), worker_(std::make_unique<Worker>()) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local = Address("127.0.0.1", 0);
  bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
  listen(fd_, 4);
  socklen_t length = sizeof local;
  // The bind asked for port 0, so the port really given has to be read back before the thread
  // starts and Port() is used.
  getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
  port_ = ntohs(local.sin_port);
  worker_->thread = std::thread([this] {
    while (!worker_->stop) {
      if (trickleMs_ > 0) {
        // MSG_DONTWAIT keeps a client that doesn't read from stalling the loop, and with it the
        // check of the stop flag.
        for (int c : worker_->clients) send(c, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      }
      pollfd pfd{fd_, POLLIN, 0};
      // The wait paces the trickle; without one, 50 ms bounds how long the destructor waits for
      // the loop to see the stop flag.
      if (poll(&pfd, 1, trickleMs_ > 0 ? static_cast<int>(trickleMs_) : 50) <= 0) continue;
      const int client = accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      if (!answer_.empty()) send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
      worker_->clients.push_back(client);  // kept open and silent until the end
    }
  });
}

SilentListener::~SilentListener() {
  worker_->stop = true;
  worker_->thread.join();
  for (int c : worker_->clients) close(c);
  close(fd_);
}
