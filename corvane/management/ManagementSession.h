// The management session on the "MO_M" channel, without a platform: the login exchange, the seven
// parameter blocks fetched after login, block writes, DDNS and UPnP status, DDNS restart, reboot,
// default configuration, firmware and web UI upload in chunks, keep-alive and silence time-out.
// Requests arrive as thread messages through a ManagementPort; results leave as window messages
// through it. RunManagementSession is the whole life of the session thread on its TCP link.
#pragma once

#include <cstdint>
#include <memory>

#include "codec/PacketCodec.h"
#include "corvane/core/HeapObjects.h"
#include "corvane/management/FirmwareUpload.h"
#include "corvane/session/LoginExchange.h"
#include "corvane/session/NoticeGate.h"
#include "corvane/session/TcpLink.h"

namespace corvane {

// The system's quit message number (WM_QUIT): it ends the session.
constexpr unsigned kQuitMessage = 0x0012;
// The largest reply on "MO_M" is about 2.5 KB (ManagementParams); a packet announcing more than
// this ends the session as malformed instead of making the parser wait for it.
constexpr std::uint32_t kManagementPayloadCap = 4096;
// Closing after a reboot, a reset or the last chunk waits this long for it to leave.
constexpr int kManagementLingerSeconds = 10;

struct SessionMessage {
  unsigned message = 0;
  HeapObjectPtr object;  // the block copy or path that the message carries, owned from here on
};

// What the session needs from its thread and platform.
class ManagementPort {
 public:
  virtual ~ManagementPort() = default;
  virtual Tick Now() = 0;
  // Takes at most one queued message without waiting; with quitOnly only the quit message.
  virtual bool TakeMessage(SessionMessage& out, bool quitOnly) = 0;
  // Whether a quit message waits in the queue (it stays there).
  virtual bool QuitPending() = 0;
  // Sleeps until a message waits in the queue, one of the links is readable (or writable where
  // asked) or timeoutMs has passed (kWaitForever: no time-out). Returns at once when one of them
  // already holds.
  virtual void WaitForWork(const LinkWait* links, std::size_t count, std::uint32_t timeoutMs) = 0;
  virtual void PostToSelf(unsigned message) = 0;
  // Posts to the control window; false when the post failed (the window is gone or its queue is
  // full), and an object whose post failed is freed here.
  virtual bool PostToWindow(unsigned message, std::intptr_t wParam, std::intptr_t lParam,
                            HeapObjectPtr object = nullptr) = 0;
  // True once the window takes no posts any more (it was destroyed).
  virtual bool WindowGone() = 0;
};

// Where the session's packets go. A send that fails leaves the link broken; the session then
// ends at the end of its loop turn with the link's result (-6 closed by the camera, else -2). A
// send cut short by a quit leaves it cancelled: the session ends as the quit ends it.
class SessionLink : public PacketSender {
 public:
  virtual bool Broken() const = 0;
  virtual std::int16_t BrokenResult() const = 0;
  virtual bool Cancelled() const = 0;
};

class ManagementSession {
 public:
  ManagementSession(ManagementPort& port, SessionLink& link, LoginCredentials account);

  // Sends the login request; times start at `now`.
  void Begin(Tick now);
  // One loop turn after the connect, except the receive itself: keep-alive, one message, one
  // upload chunk, the packets that arrived, the silence check.
  void KeepAlive(Tick now);
  void TakeOneMessage();
  void UploadStep();
  void Received(Tick now);  // data arrived: handles every complete packet in Parser()
  void CheckSilence(Tick now);
  void CheckLink();
  // Posts the camera's replies that wait for the pace of the window's notices.
  void FlushNotices(Tick now) { notices_.Flush(now); }
  // Milliseconds from `now` until a turn has something to do on its own: the keep-alive, the
  // silence time-out, a paced reply; 0 while an upload runs or once the session ended.
  std::uint32_t NextDueIn(Tick now) const;

  CRecv_t& Parser() { return parser_; }
  bool LoggedIn() const { return login_.LoggedIn(); }
  bool Uploading() const { return upload_.IsOpen(); }
  bool Ended() const { return ended_; }
  // The session ended right after a command that must reach the camera (reboot, reset, the last
  // chunk): closing waits for it to leave.
  bool LingerOnClose() const { return lingerOnClose_; }
  std::int16_t Result() const { return result_; }
  // The first end holds; later ones change nothing.
  void End(std::int16_t result);
  // Posts the end to the control window: 1036 after login, else 1035, after every reply still
  // waiting, and again until the window takes it or is gone.
  void PostEnd();
  unsigned EndMessage() const;

 private:
  void HandleMessage(SessionMessage& m);
  void EndByQuit();
  void HandlePacket(std::int16_t command);
  void StartUpload(SessionMessage& m, bool system);
  void SendEmpty(std::int16_t command);
  void Progress(std::int16_t result, bool always);

  ManagementPort& port_;
  SessionLink& link_;
  LoginExchange login_;
  CRecv_t parser_;
  FirmwareUpload upload_;
  bool uploadSystem_ = true;
  int lastPercent_ = -1;
  bool ended_ = false;
  bool lingerOnClose_ = false;
  std::int16_t result_ = 0;
  NoticeGate notices_;
};

// The session thread's life: socket, bounded connect (a quit ends the wait), login request, the
// loop until the session ends, linger and close, the end message. Returns the session's result.
std::int16_t RunManagementSession(std::uint32_t addressNet, std::uint16_t portNet, LoginCredentials account,
                                  ManagementPort& port);

}  // namespace corvane
