/*
 * Asks a device for its picture over one connection and judges from the raw text of the answer
 * whether it is of the right kind. An outcome starts as unreachable, so the early returns only
 * need an error text; the result changes only once some bytes have arrived and JudgeProbeAnswer
 * has looked at them.
 */
#include "wendle/upgrade/CameraProbe.h"

#include <chrono>

#include "wendle/base/Base64.h"

namespace wendle::upgrade {

std::string ProbeRequest(const std::string& user, const std::string& password) {
  return "GET /image.jpg HTTP/1.1\r\nConnection: Keep-Alive\r\nAuthorization: Basic " +
         EncodeBase64(user + ":" + password) + "=\r\n\r\n";
}

ProbeResult JudgeProbeAnswer(const std::string& answer) {
  if (answer.find("HTTP/1.1 401 Unauthorized") != std::string::npos ||
      answer.find("HTTP/1.0 401 Authorization Required") != std::string::npos)
    return kProbeRefused;
  return answer.find("vid=easy") == std::string::npos ? kProbeRefused : kProbeRightKind;
}

ProbeOutcome ProbeCamera(ITcpConnector& connector, const std::string& host, std::uint16_t port,
                         const std::string& user, const std::string& password, unsigned timeoutMs) {
  ProbeOutcome outcome;
  auto stream = connector.Connect(host, port, timeoutMs, timeoutMs, &outcome.error);
  if (!stream) return outcome;
  const std::string request = ProbeRequest(user, password);
  if (!stream->SendAll(request.data(), request.size(), &outcome.error)) return outcome;

  // One deadline for the whole read, so that a device sending a byte now and then cannot hold it.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string answer;
  std::string error;
  char buffer[kProbeAnswerBytes];
  while (answer.size() < kProbeAnswerBytes) {
    const auto now = Clock::now();
    if (now >= deadline) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    // Asking only for the room left keeps the answer within 1024 bytes: after 300 bytes the next
    // read takes at most 724.
    const long n = stream->Receive(buffer, kProbeAnswerBytes - answer.size(), static_cast<unsigned>(left), &error);
    if (n <= 0) {
      // A device that keeps the connection open ends the loop by time-out; with bytes already in
      // hand that is no failure, and they are judged.
      if (n < 0 && answer.empty()) outcome.error = error;
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  if (answer.empty()) {
    if (outcome.error.empty()) outcome.error = "The device closed the connection without an answer.";
    return outcome;
  }
  outcome.error.clear();
  outcome.result = JudgeProbeAnswer(answer);
  return outcome;
}

}  // namespace wendle::upgrade
