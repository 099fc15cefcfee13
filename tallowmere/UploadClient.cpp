/*
 * Builds a multipart upgrade request, sends it with a file over a TCP socket and turns the
 * camera's answer into a verdict and a message. ConnectWithBound prepares the socket by making it
 * non-blocking, and uploadFile relies on that: one poll loop reads the answer while a small state
 * machine writes the request piece by piece. The loop ends when the peer closes or the answer
 * buffer is full, and JudgeAnswer then decides. Errors inside the loop show their own message and
 * skip that judgement.
 */
#include "tallowmere/UploadClient.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <vector>

#include "tallowmere/Trace.h"
#include "tallowmere/language.h"

std::string UploadPartHeader() {
  // The delimiter is two dashes plus the boundary, so the line starts with six dashes. The empty
  // line at the end separates the part's headers from the file bytes.
  return std::string("--") + kUploadBoundary +
         "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"upgrade.bin\"\r\n"
         "Content-Type: application/x-macbinary\r\n\r\n";
}

// The leading CR LF belongs to the delimiter, not to the file, yet it counts in the content
// length.
std::string UploadTrailer() { return std::string("\r\n--") + kUploadBoundary + "--\r\n"; }

std::string UploadRequestHeader(const std::string& path, std::int64_t contentLength) {
  char length[32];
  std::snprintf(length, sizeof length, "%" PRId64, contentLength);
  return "POST " + path + " HTTP/1.1\r\nContent-Length: " + length +
         "\r\nContent-Type: multipart/form-data; boundary=" + kUploadBoundary + "\r\n\r\n";
}

std::string UploadPath(upgradefiles::UpgradeKind kind, const std::string& user, const std::string& password) {
  const char* cgi = kind == upgradefiles::UpgradeKind::SysWare ? upgradefiles::kSysWareCgi : upgradefiles::kAppWareCgi;
  return std::string(cgi) + "?user=" + user + "&pwd=" + password;
}

// For "HTTP/1.1 200 OK", CR LF, "Server: x", an empty line and "ok.\n", lineEnd is 15, the search
// starts at 17, blank is 26 and the body starts at 30.
AnswerVerdict JudgeAnswer(const std::string& answer) {
  if (answer.empty()) return {false, g_str_err_refused};
  const std::size_t lineEnd = answer.find("\r\n");
  if (lineEnd == std::string::npos) return {false, g_str_err_echo};
  const std::string first = answer.substr(0, lineEnd);
  if (first == "HTTP/1.1 401 Unauthorized") return {false, g_str_err_auth};
  if (first != "HTTP/1.1 200 OK") return {false, g_str_err_echo};
  // The blank line is sought behind the first line's CR LF.
  const std::size_t blank = answer.find("\r\n\r\n", lineEnd + 2);
  if (blank == std::string::npos) return {false, g_str_err_echo};
  const std::string body = answer.substr(blank + 4);
  // The match is exact, line feed included. Another body counts as a refusal and is itself the
  // message shown.
  if (body == "ok.\n") return {true, g_str_upgrade_ok};
  return {false, body};
}

SocketHandle::~SocketHandle() {
  if (s_ >= 0) ::close(s_);
}

SocketHandle& SocketHandle::operator=(SocketHandle&& other) noexcept {
  // Without this test, assigning a handle to itself would close the descriptor it goes on holding.
  if (this != &other) {
    if (s_ >= 0) ::close(s_);
    s_ = other.s_;
    other.s_ = -1;
  }
  return *this;
}

SocketHandle CreateTcpSocket(int* errorNumber) {
  const int s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s < 0 && errorNumber) *errorNumber = errno;
#ifdef SO_NOSIGPIPE
  // Where send() has no MSG_NOSIGNAL the socket itself is told not to raise SIGPIPE.
  const int on = 1;
  if (s >= 0) setsockopt(s, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
  return SocketHandle(s);
}

bool ConnectWithBound(int socket, std::uint32_t addressNet, std::uint16_t portNet, int seconds) {
  const int flags = fcntl(socket, F_GETFL, 0);
  if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = addressNet;
  address.sin_port = portNet;
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  if (errno != EINPROGRESS) return false;
  // Writable means only that the attempt has ended, well or badly. SO_ERROR below tells which: 0
  // for connected, otherwise the error number.
  pollfd p{socket, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, seconds * 1000);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  int error = 0;
  socklen_t length = sizeof error;
  return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

#ifndef MSG_NOSIGNAL
// Lets the send call compile where the flag does not exist; SO_NOSIGPIPE, where defined, does the
// job there.
#define MSG_NOSIGNAL 0
#endif

namespace {

// Except in Done, the state is acted on only when pending is empty. Header waits for the request
// header to drain, File refills pending chunk by chunk, Trailer loads the closing delimiter, and
// TrailerSent waits until that is gone.
enum class SendState { Header, File, Trailer, TrailerSent, Done };

void Show(const UploadHooks& hooks, const std::string& text) {
  if (hooks.showMessage) hooks.showMessage(text);
}

}  // namespace

bool uploadFile(int socket, std::FILE* file, std::int64_t size, const std::string& path, UploadProgress* progress,
                const UploadHooks& hooks) {
  const std::string partHeader = UploadPartHeader();
  const std::string trailer = UploadTrailer();
  const std::int64_t contentLength =
      static_cast<std::int64_t>(partHeader.size()) + size + static_cast<std::int64_t>(trailer.size());
  std::string pending = UploadRequestHeader(path, contentLength);
  // Progress counts the request header too, while Content-Length covers the body alone. With 512
  // of 2048 bytes sent, the value is 512 * 100 / 2048 = 25.
  const std::int64_t total = static_cast<std::int64_t>(pending.size()) + contentLength;
  std::int64_t sent = 0;
  std::int64_t fileLeft = size;
  SendState state = SendState::Header;
  std::vector<char> answer(kAnswerBuffer);
  std::size_t received = 0;
  std::vector<char> chunk(kUploadChunk);

  for (;;) {
    // Once all is sent, POLLOUT is left out: an idle socket is nearly always writable, and poll
    // would return at once instead of waiting for the answer.
    pollfd p{socket, static_cast<short>(POLLIN | (state != SendState::Done ? POLLOUT : 0)), 0};
    const int ready = ::poll(&p, 1, hooks.waitSeconds * 1000);
    if (ready < 0) {
      if (errno == EINTR) continue;
      Trace("select errno = %d", errno);
      Show(hooks, g_str_err_socket);
      return false;
    }
    if (ready == 0) {
      Trace("select() timeout");
      Show(hooks, g_str_err_timeout);
      return false;
    }
    // An invalid descriptor, or an event this loop does not wait for, would report again at once
    // for ever: it ends the upload.
    if ((p.revents & POLLNVAL) || !(p.revents & (POLLIN | POLLOUT | POLLHUP | POLLERR))) {
      Trace("select revents = %d", p.revents);
      Show(hooks, g_str_err_socket);
      return false;
    }
    // Reading comes before writing, so an answer sent early, such as a 401, is kept even if the
    // camera closes before the whole file has gone out.
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      // After 1000 bytes there is room for 23 more; at 1023 the requested length is 0.
      const ssize_t n = ::recv(socket, answer.data() + received, kAnswerBuffer - 1 - received, 0);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        Trace("recv errno = %d", errno);
        Show(hooks, g_str_err_socket);
        return false;
      }
      // 0: the camera closed the connection, or the answer buffer is full.
      if (n == 0) break;
      if (n > 0) received += static_cast<std::size_t>(n);
    }
    if (!(p.revents & POLLOUT) || state == SendState::Done) continue;
    if (!pending.empty()) {
      const ssize_t n = ::send(socket, pending.data(), pending.size(), MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        Trace("send errno = %d", errno);
        Show(hooks, g_str_err_socket);
        return false;
      }
      sent += n;
      // send may take only part of the data. The rest stays in front and goes out before the next
      // piece is loaded, which keeps the bytes in order.
      pending.erase(0, static_cast<std::size_t>(n));
      if (progress) {
        progress->setDoubleValue(static_cast<double>(sent * 100 / total));
        progress->displayIfNeeded();
      }
      if (!pending.empty()) continue;
    }
    switch (state) {
      case SendState::Header:
        pending = partHeader;
        state = SendState::File;
        break;
      case SendState::File:
        // A file of 2500 bytes goes out as 1024, 1024 and 452; the visit after that finds nothing
        // left and moves on.
        if (fileLeft > 0) {
          const std::size_t want =
              fileLeft < static_cast<std::int64_t>(kUploadChunk) ? static_cast<std::size_t>(fileLeft) : kUploadChunk;
          const std::size_t got = std::fread(chunk.data(), 1, want, file);
          if (got != want) {
            // The file shrank or failed to read: the announced length can no longer be kept.
            Show(hooks, g_str_err_file);
            return false;
          }
          pending.assign(chunk.data(), got);
          fileLeft -= static_cast<std::int64_t>(got);
        } else {
          // pending stays empty here, so the next writable round goes straight to the Trailer
          // case.
          state = SendState::Trailer;
        }
        break;
      case SendState::Trailer:
        pending = trailer;
        state = SendState::TrailerSent;
        break;
      case SendState::TrailerSent:
        state = SendState::Done;
        break;
      case SendState::Done:
        break;
    }
  }

  // Reached only through the break above. If the camera closed without sending a byte, the empty
  // answer gives the "refused" message.
  const AnswerVerdict verdict = JudgeAnswer(std::string(answer.data(), received));
  Show(hooks, verdict.message);
  return verdict.confirmed;
}
