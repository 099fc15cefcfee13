// The login exchange, keep-alive and silence time-out that both camera sessions run on their
// control connection ("MO_O" for live view, "MO_M" for management):
//   control -> camera  MO_CMD_LOGIN_REQUEST (empty)
//   camera  -> control MO_CMD_LOGIN_REPLY   result, camera id, version, two further values
//   control -> camera  MO_CMD_LOGIN         user name and password, 13 bytes each
//   camera  -> control MO_CMD_LOGIN_RESULT  result (and, on "MO_O", the privilege byte)
// then a keep-alive every 60 s while logged in; more than 120 s without data ends the session.
#pragma once

#include <cstdint>

#include "codec/PacketCodec.h"
#include "corvane/session/LoginCredentials.h"
#include "corvane/session/PacketSender.h"
#include "corvane/session/SessionClock.h"

namespace corvane {

constexpr std::int16_t MO_CMD_LOGIN_REQUEST = 0;
constexpr std::int16_t MO_CMD_LOGIN_REPLY = 1;
constexpr std::int16_t MO_CMD_LOGIN = 2;
constexpr std::int16_t MO_CMD_LOGIN_RESULT = 3;
constexpr std::int16_t MO_CMD_KEEPALIVE = 255;

// Cameras whose login reply names a newer protocol version are refused.
constexpr std::uint32_t kNewestCameraVersion = 0x01000000;
constexpr std::uint32_t kKeepAliveIntervalMs = 60000;
constexpr std::uint32_t kSilenceLimitMs = 120000;

// The live-view login result carries the camera's privilege byte; the management one does not.
enum class LoginVariant { LiveView, Management };

struct LoginStep {
  enum class Kind {
    NotLogin,  // not a login command: the session handles it
    Skipped,   // a login command after login: ignored
    Waiting,   // handled, the exchange goes on
    LoggedIn,  // login result 0: the session is logged in
    Ended,     // the session ends with `result`
  };
  Kind kind = Kind::NotLogin;
  std::int16_t result = 0;
  std::uint8_t privilege = 0;
};

class LoginExchange {
 public:
  // `tag` is the link's four letters; the credentials are kept until login succeeds or the
  // exchange ends, and wiped then.
  LoginExchange(const char* tag, LoginVariant variant, LoginCredentials credentials, PacketSender& sender);
  ~LoginExchange();
  LoginExchange(const LoginExchange&) = delete;
  LoginExchange& operator=(const LoginExchange&) = delete;

  // Sends the login request; the silence and keep-alive times start at `now`.
  void Begin(Tick now);

  // Loop-turn checks. True when more than 120000 ms passed since the link was last heard (before
  // login: since the login request, however much data arrived); the session then ends with -3.
  bool SilenceExpired(Tick now) const;
  // Sends a keep-alive when logged in and 60000 ms or more passed since the last one.
  void KeepAlive(Tick now);
  // Milliseconds from `now` until the silence time-out or (logged in) the next keep-alive falls
  // due: how long the session's thread may sleep for them.
  std::uint32_t NextDueIn(Tick now) const;

  // A successful receive on the link at loop time `now`; counts only once logged in.
  void Heard(Tick now);

  // Handles MO_CMD_LOGIN_REPLY and MO_CMD_LOGIN_RESULT from the packet the parser last took.
  LoginStep Handle(std::int16_t command, CRecv_t& packet);

  bool LoggedIn() const { return loggedIn_; }
  Tick LastHeard() const { return lastHeard_; }
  // Overwrites the stored account (also done at login and by the destructor).
  void WipeCredentials() { credentials_.Wipe(); }
  // Whether the account is still held (not yet wiped).
  bool HoldsAccount() const { return !credentials_.Empty(); }

 private:
  LoginStep OnLoginReply(CRecv_t& packet);
  LoginStep OnLoginResult(CRecv_t& packet);
  void SendEmpty(std::int16_t command);

  char tag_[5] = {};
  LoginVariant variant_;
  LoginCredentials credentials_;
  PacketSender& sender_;
  bool loggedIn_ = false;
  Tick lastHeard_ = 0;
  Tick lastKeepAlive_ = 0;
};

}  // namespace corvane
