#pragma once
// The upgrade upload: one multipart POST over a plain TCP connection to the camera's upgrade CGI,
// written and read in one loop, then the judgement of the camera's answer.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "common/UpgradeFiles.h"

constexpr char kUploadBoundary[] = "----ipcamera";
constexpr std::size_t kUploadChunk = 1024;       // file bytes per send buffer
constexpr std::size_t kAnswerBuffer = 1024;      // holds at most 1023 answer bytes
constexpr int kUploadWaitSeconds = 60;           // per wait, renewed for every wait
constexpr int kConnectWaitSeconds = 10;          // the connect's own bound

class UploadProgress {
 public:
  virtual ~UploadProgress() = default;
  virtual void setDoubleValue(double value) = 0;
  virtual void displayIfNeeded() = 0;
};

struct UploadHooks {
  // Shows one message (an English message text, or the camera's answer taken literally).
  std::function<void(const std::string& text)> showMessage;
  int waitSeconds = kUploadWaitSeconds;
};

std::string UploadPartHeader();
std::string UploadTrailer();
std::string UploadRequestHeader(const std::string& path, std::int64_t contentLength);
// "/upgrade_firmware.cgi?user=..&pwd=.." or "/upgrade_htmls.cgi?..", values already encoded.
std::string UploadPath(upgradefiles::UpgradeKind kind, const std::string& user, const std::string& password);

struct AnswerVerdict {
  bool confirmed = false;
  std::string message;  // what is shown
};
AnswerVerdict JudgeAnswer(const std::string& answer);

// A socket owned for its scope; closed on every path.
class SocketHandle {
 public:
  SocketHandle() = default;
  explicit SocketHandle(int s) : s_(s) {}
  ~SocketHandle();
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  SocketHandle(SocketHandle&& other) noexcept : s_(other.s_) { other.s_ = -1; }
  SocketHandle& operator=(SocketHandle&& other) noexcept;
  int get() const { return s_; }
  bool valid() const { return s_ >= 0; }

 private:
  int s_ = -1;
};

// Creates a TCP socket (invalid handle on failure: errorNumber set).
SocketHandle CreateTcpSocket(int* errorNumber);
// Connects without blocking longer than seconds; the socket stays non-blocking afterwards.
bool ConnectWithBound(int socket, std::uint32_t addressNet, std::uint16_t portNet, int seconds);

// Sends size bytes of file from its current position to path; shows the outcome; true when the
// camera confirmed the upgrade.
bool uploadFile(int socket, std::FILE* file, std::int64_t size, const std::string& path, UploadProgress* progress,
                const UploadHooks& hooks);
