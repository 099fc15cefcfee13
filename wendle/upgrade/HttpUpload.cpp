/*
 * Sends a prepared request and a file over one connection and judges the answer by its status. The
 * parts go out strictly in order, since the length announced in the head covers the part header,
 * the file and the trailer together. After the last byte one deadline starts, which every later
 * wait is cut to. Bytes received beyond the answer's head are kept and counted as the beginning of
 * its body.
 */
#include "wendle/upgrade/HttpUpload.h"

#include <chrono>
#include <cstdlib>
#include <vector>

namespace wendle::upgrade {

namespace {

constexpr std::size_t kFileChunk = 64 * 1024;
constexpr std::size_t kHeaderLimit = 64 * 1024;

// The status stays 0 when no usable answer came, so a caller can tell a broken exchange from a
// refusal.
UploadOutcome Failed(const std::string& error, int status = 0) {
  UploadOutcome o;
  o.status = status;
  o.error = error;
  return o;
}

bool SendText(ITcpStream& stream, const std::string& text, std::string* error) {
  return stream.SendAll(text.data(), text.size(), error);
}

// The value of a header line in the head (name without regard to case), or empty.
std::string HeaderValue(const std::string& head, const std::string& name) {
  // The search starts at the first line break, which skips the status line. The head must
  // therefore keep the break after its last line, as PostUpgradeFile cuts it.
  std::size_t at = head.find("\r\n");
  while (at != std::string::npos && at + 2 < head.size()) {
    const std::size_t start = at + 2;
    const std::size_t end = head.find("\r\n", start);
    const std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::size_t colon = line.find(':');
    // Equal lengths are required first, so the loop below can index both texts and a longer name
    // with the same beginning does not match.
    if (colon == name.size()) {
      bool same = true;
      for (std::size_t i = 0; i < colon && same; ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        same = lower(line[i]) == lower(name[i]);
      }
      if (same) {
        const std::size_t first = line.find_first_not_of(" \t", colon + 1);
        return first == std::string::npos ? std::string() : line.substr(first);
      }
    }
    at = end;
  }
  return {};
}

// The time left until a deadline, for one wait: at most `perRead`, 0 once it has passed.
class AnswerDeadline {
 public:
  // The steady clock does not jump when the system time is set, so the limit holds.
  explicit AnswerDeadline(unsigned ms) : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
  unsigned Wait(unsigned perRead) const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now()).count();
    if (left <= 0) return 0;
    // With 119000 ms left and 60000 per read the wait is 60000; with 45000 left it is 45000. The
    // compare is done in the wide type, before the narrowing.
    return static_cast<unsigned long long>(left) < perRead ? static_cast<unsigned>(left) : perRead;
  }

 private:
  std::chrono::steady_clock::time_point end_;
};

const char kNoAnswerInTime[] = "The camera did not complete its answer in time.";

}  // namespace

int ParseStatusLine(const std::string& line) {
  if (line.compare(0, 5, "HTTP/") != 0) return 0;
  const std::size_t blank = line.find(' ');
  // Room for the blank and three digits. In "HTTP/1.0 200 OK" the blank is at 8, the digits at 9
  // to 11, and the character at 12 must end the number, so "2000" is refused.
  if (blank == std::string::npos || blank + 4 > line.size()) return 0;
  int code = 0;
  for (std::size_t i = blank + 1; i < blank + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    code = code * 10 + (line[i] - '0');
  }
  if (blank + 4 < line.size() && line[blank + 4] != ' ' && line[blank + 4] != '\r') return 0;
  return code;
}

UploadOutcome PostUpgradeFile(ITcpConnector& connector, const HttpTarget& target, const UploadRequest& request,
                              std::FILE* file, std::uint64_t fileSize, const UploadTimeouts& timeouts) {
  std::string error;
  // The read time-out also serves as the limit for sends that make no progress.
  auto stream = connector.Connect(target.host, target.port, timeouts.connectMs, timeouts.readMs, &error);
  if (!stream) return Failed(error);

  if (!SendText(*stream, request.head, &error) || !SendText(*stream, request.partHeader, &error)) return Failed(error);
  std::vector<char> chunk(kFileChunk);
  std::uint64_t left = fileSize;
  while (left > 0) {
    const std::size_t want = left < chunk.size() ? static_cast<std::size_t>(left) : chunk.size();
    const std::size_t got = std::fread(chunk.data(), 1, want, file);
    // The announced length has already been sent, so a file that has become shorter cannot be
    // completed and the upload ends here. Bytes beyond fileSize are not read.
    if (got != want) return Failed("The file could not be read.");
    if (!stream->SendAll(chunk.data(), got, &error)) return Failed(error);
    left -= got;
  }
  if (!SendText(*stream, request.trailer, &error)) return Failed(error);

  // The answer's head; interim 1xx answers are passed over.
  const AnswerDeadline deadline(timeouts.answerMs);
  std::string received;
  std::string head;
  int status = 0;
  char buffer[4096];
  for (;;) {
    // The buffer is searched before each receive, because an interim answer and the final one can
    // arrive in the same read.
    const std::size_t end = received.find("\r\n\r\n");
    if (end != std::string::npos) {
      // One line break stays with the head for HeaderValue; the empty line is dropped, and what is
      // left in the buffer is body.
      head = received.substr(0, end + 2);
      received.erase(0, end + 4);
      status = ParseStatusLine(head.substr(0, head.find("\r\n")));
      if (status >= 100 && status < 200) continue;
      break;
    }
    if (received.size() > kHeaderLimit) return Failed("The answer's header is too long.");
    const unsigned wait = deadline.Wait(timeouts.readMs);
    if (wait == 0) return Failed(kNoAnswerInTime);
    const long n = stream->Receive(buffer, sizeof buffer, wait, &error);
    // A failed wait that ran up to the deadline is reported as the answer's lateness; an earlier
    // failure keeps the stream's own text.
    if (n < 0 && deadline.Wait(timeouts.readMs) == 0) return Failed(kNoAnswerInTime);
    if (n <= 0) {
      // A head cut short by the camera closing still counts when its status line is whole.
      const std::size_t line = received.find("\r\n");
      if (n == 0 && line != std::string::npos) {
        head = received.substr(0, line + 2);
        received.clear();
        status = ParseStatusLine(head.substr(0, line));
        break;
      }
      return Failed(n == 0 ? "The camera closed the connection without an answer." : error);
    }
    received.append(buffer, static_cast<std::size_t>(n));
  }
  // A first line that is no status line gave 0 and ends here too.
  if (status < 200 || status > 299) return Failed("The camera answered: " + head.substr(0, head.find("\r\n")), status);

  // The body is read and ignored: up to its announced length, or until the camera closes; a failure
  // while reading it does not change the verdict, but a body still coming at the deadline does.
  const std::string length = HeaderValue(head, "Content-Length");
  // Without a length the body runs until the camera closes. A length that does not start with a
  // number reads as 0, so no body is waited for.
  std::uint64_t remaining = length.empty() ? UINT64_MAX : std::strtoull(length.c_str(), nullptr, 10);
  // Takes off what came along with the head: 500 announced and 120 already here leaves 380. The
  // compare keeps the unsigned difference from wrapping.
  remaining = received.size() >= remaining ? 0 : remaining - received.size();
  while (remaining > 0) {
    const unsigned wait = deadline.Wait(timeouts.readMs);
    if (wait == 0) return Failed(kNoAnswerInTime, status);
    const long n = stream->Receive(buffer, sizeof buffer, wait, &error);
    if (n < 0 && deadline.Wait(timeouts.readMs) == 0) return Failed(kNoAnswerInTime, status);
    if (n <= 0) break;
    remaining = static_cast<std::uint64_t>(n) >= remaining ? 0 : remaining - static_cast<std::uint64_t>(n);
  }
  UploadOutcome ok;
  ok.success = true;
  ok.status = status;
  return ok;
}

}  // namespace wendle::upgrade
