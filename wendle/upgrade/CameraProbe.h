#pragma once
// The probe before a flash: one GET of the device's picture with the web account, to make sure the
// device answers as a device of the flash kind.
#include <cstdint>
#include <string>

#include "wendle/upgrade/TcpStream.h"

namespace wendle::upgrade {

enum ProbeResult { kProbeRightKind = 0, kProbeUnreachable = 1, kProbeRefused = 2 };

constexpr unsigned kProbeTimeoutMs = 3000;
constexpr std::size_t kProbeAnswerBytes = 1024;

// "GET /image.jpg HTTP/1.1", Keep-Alive, and Basic authorization whose Base64 text is followed by
// one more "=".
std::string ProbeRequest(const std::string& user, const std::string& password);

// kProbeRefused for a 401 answer or one without "vid=easy", else kProbeRightKind.
ProbeResult JudgeProbeAnswer(const std::string& answer);

struct ProbeOutcome {
  ProbeResult result = kProbeUnreachable;
  std::string error;  // for kProbeUnreachable: the error's text
};

// Connects (time-out 3 s), sends the request and reads up to 1024 bytes, until the device closes or
// 3 s have passed, then judges what arrived; nothing at all is kProbeUnreachable.
ProbeOutcome ProbeCamera(ITcpConnector& connector, const std::string& host, std::uint16_t port,
                         const std::string& user, const std::string& password, unsigned timeoutMs = kProbeTimeoutMs);

}  // namespace wendle::upgrade
