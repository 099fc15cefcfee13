/*
 * Runs the camera login as a small state machine driven by its caller. Begin sends the request and
 * starts both timers, Handle answers the camera's reply with the account and then takes the login
 * result, and the returned LoginStep tells the caller whether to go on or end. The logged-in flag
 * switches on keep-alives and lets received data push back the silence time-out.
 */
#include "corvane/session/LoginExchange.h"

#include <cstring>

#include "corvane/core/ResultCodes.h"

namespace corvane {

namespace {

LoginStep Ended(std::int16_t result) {
  LoginStep step;
  step.kind = LoginStep::Kind::Ended;
  step.result = result;
  return step;
}

LoginStep Waiting() {
  LoginStep step;
  step.kind = LoginStep::Kind::Waiting;
  return step;
}

}  // namespace

LoginExchange::LoginExchange(const char* tag, LoginVariant variant, LoginCredentials credentials,
                             PacketSender& sender)
    : variant_(variant), credentials_(std::move(credentials)), sender_(sender) {
  // Four characters at most are copied into the zeroed five-byte array, so the last byte stays as
  // the terminator.
  std::strncpy(tag_, tag, 4);
}

LoginExchange::~LoginExchange() { credentials_.Wipe(); }

void LoginExchange::SendEmpty(std::int16_t command) {
  CSend packet;
  if (packet.Init(command, tag_) && packet.EncodeCommand()) sender_.SendPacket(packet);
}

void LoginExchange::Begin(Tick now) {
  SendEmpty(MO_CMD_LOGIN_REQUEST);
  lastHeard_ = now;
  lastKeepAlive_ = now;
}

// Exactly 120000 ms is still in time; 120001 ms is not.
bool LoginExchange::SilenceExpired(Tick now) const { return ElapsedMs(now, lastHeard_) > kSilenceLimitMs; }

void LoginExchange::KeepAlive(Tick now) {
  // The interval counts from Begin until the first keep-alive goes out, so a login that took 10 s
  // is followed by one about 50 s later.
  if (!loggedIn_ || ElapsedMs(now, lastKeepAlive_) < kKeepAliveIntervalMs) return;
  SendEmpty(MO_CMD_KEEPALIVE);
  lastKeepAlive_ = now;
}

std::uint32_t LoginExchange::NextDueIn(Tick now) const {
  // The silence has expired once more than the limit has passed.
  std::uint32_t due = MsUntil(lastHeard_ + kSilenceLimitMs + 1, now);
  // No extra millisecond here, because KeepAlive already acts at exactly 60000 ms, while the
  // silence test needs more than its limit.
  if (loggedIn_) due = Sooner(due, MsUntil(lastKeepAlive_ + kKeepAliveIntervalMs, now));
  return due;
}

void LoginExchange::Heard(Tick now) {
  if (loggedIn_) lastHeard_ = now;
}

LoginStep LoginExchange::Handle(std::int16_t command, CRecv_t& packet) {
  if (command != MO_CMD_LOGIN_REPLY && command != MO_CMD_LOGIN_RESULT) return {};
  if (loggedIn_) {
    LoginStep step;
    step.kind = LoginStep::Kind::Skipped;
    return step;
  }
  return command == MO_CMD_LOGIN_REPLY ? OnLoginReply(packet) : OnLoginResult(packet);
}

LoginStep LoginExchange::OnLoginReply(CRecv_t& packet) {
  std::int16_t result = 0;
  if (!packet.GetNext(&result)) return Ended(kResultMalformed);
  if (result != 0) return Ended(result);
  char cameraId[13];
  std::uint32_t version = 0;
  std::uint32_t unused1 = 0;
  std::uint32_t unused2 = 0;
  // The id and the two last values are not used, but a reply too short to hold them counts as
  // malformed.
  if (!packet.GetNext(cameraId, sizeof cameraId) || !packet.GetNext(&version) || !packet.GetNext(&unused1) ||
      !packet.GetNext(&unused2))
    return Ended(kResultMalformed);
  // The newest version itself passes: 0x01000000 is accepted and 0x01000001 is refused.
  if (version > kNewestCameraVersion) return Ended(kResultVersionNotSupported);
  CSend login;
  // Both fields go out at their full 13 bytes, padding included, so the packet's length does not
  // depend on the account.
  if (login.Init(MO_CMD_LOGIN, tag_) &&
      login.AddNext(credentials_.UserField(), static_cast<std::int32_t>(LoginCredentials::kFieldWidth)) &&
      login.AddNext(credentials_.PasswordField(), static_cast<std::int32_t>(LoginCredentials::kFieldWidth)) &&
      login.EncodeCommand())
    sender_.SendPacket(login);
  // The packet's buffer held the password: overwrite it before it is freed.
  if (login.Length() > 0) WipeBytes(const_cast<std::uint8_t*>(login.Data()), static_cast<std::size_t>(login.Length()));
  return Waiting();
}

LoginStep LoginExchange::OnLoginResult(CRecv_t& packet) {
  std::int16_t result = 0;
  if (!packet.GetNext(&result)) return Ended(kResultMalformed);
  if (result != 0) return Ended(result);
  LoginStep step;
  // The privilege is read before any state changes, so a result cut short ends the exchange
  // without ever counting as logged in.
  if (variant_ == LoginVariant::LiveView && !packet.GetNext(&step.privilege)) return Ended(kResultMalformed);
  loggedIn_ = true;
  credentials_.Wipe();  // not needed once logged in
  step.kind = LoginStep::Kind::LoggedIn;
  return step;
}

}  // namespace corvane
