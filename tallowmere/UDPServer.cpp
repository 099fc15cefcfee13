/*
 * Opens a bound UDP socket and passes what arrives to a delegate, one datagram per read event. The
 * socket source calls the callback, which checks the descriptor and lets the server read into its
 * one reused buffer. The delegate gets byte arrays holding the data and the sender's raw socket
 * address, or a message text when reading fails. It is held by plain pointer and must outlive the
 * server's reading.
 */
#include "tallowmere/UDPServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tallowmere/RunLoopGate.h"
#include "tallowmere/language.h"

namespace {
// Above the 65507 bytes an IPv4 UDP datagram can carry, so none is cut off.
constexpr std::size_t kDatagramMax = 65536;
constexpr std::size_t kAddressMax = 128;
}  // namespace

UDPServer::UDPServer(UDPServerDelegate* delegate) : _delegate(delegate) {}

UDPServer::~UDPServer() { stop(); }

std::unique_ptr<UDPServer> UDPServer::init(UDPServerDelegate* delegate, std::uint32_t bindAddressNet,
                                           std::uint16_t bindPortHost, int* error) {
  // Nothing is written to *error in this case.
  if (!delegate) return nullptr;
  std::unique_ptr<UDPServer> server(new UDPServer(delegate));
  if (!server->_initSocket(bindAddressNet, bindPortHost, error)) return nullptr;
  return server;
}

bool UDPServer::_initSocket(std::uint32_t bindAddressNet, std::uint16_t bindPortHost, int* error) {
  const int s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s < 0) {
    if (error) *error = errno;
    return false;
  }
  const int on = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = bindAddressNet;
  address.sin_port = htons(bindPortHost);
  const int flags = fcntl(s, F_GETFL, 0);
  if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
      ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || flags < 0 ||
      fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) {
    // Saved before close, which may change errno.
    if (error) *error = errno;
    ::close(s);
    return false;
  }
  // Set only after the whole setup succeeded. On the failure path it stays -1, so the destructor
  // does not close the descriptor a second time.
  socket_ = s;
  buffer_.resize(kDatagramMax);
  _cfSocket = std::make_unique<DefaultModeSocketSource>(s, [this](int readySocket) {
    SocketReadCallback(this, readySocket);
  });
  return true;
}

std::uint16_t UDPServer::localPort() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (socket_ < 0 || getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

void UDPServer::stop() {
  if (_cfSocket) {
    // The notifier goes before the descriptor, or it would watch a closed number that the system
    // may give to another file.
    _cfSocket->invalidate();
    _cfSocket.reset();
  }
  if (socket_ >= 0) {
    ::close(socket_);
    socket_ = -1;
  }
}

void UDPServer::_readData() {
  if (socket_ < 0) return;
  sockaddr_storage from{};
  socklen_t fromLength = kAddressMax < sizeof from ? kAddressMax : sizeof from;
  errno = 0;
  const ssize_t n = ::recvfrom(socket_, buffer_.data(), buffer_.size(), 0, reinterpret_cast<sockaddr*>(&from),
                               &fromLength);
  if (n > 0) {
    _delegate->processDataFromAddress(QByteArray(buffer_.data(), static_cast<int>(n)),
                                      QByteArray(reinterpret_cast<const char*>(&from), static_cast<int>(fromLength)));
    return;
  }
  if (n == 0) {
    _delegate->AfxMessageBox(QString::fromUtf8(g_str_err_socket));
    return;
  }
  // A read event whose datagram is gone (for example dropped for a bad checksum) is no error.
  if (errno == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
  _delegate->AfxMessageBox(QString::fromUtf8(g_str_err_socket));
}

void SocketReadCallback(UDPServer* server, int socket) {
  if (server && socket == server->getSocket()) server->_readData();
}
