// libFuzzer entry: any bytes as the camera's side of a management session, fed to the session in
// pieces of any size, before or after a login; requests from the control come in between. The
// sanitizers report every fault; a block handed to the window must be the one its message names.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "corvane/core/ControlMessages.h"
#include "corvane/management/ManagementSession.h"

namespace {

using namespace corvane;

class FuzzPort : public ManagementPort {
 public:
  std::vector<SessionMessage> queue;
  Tick now = 1000;

  Tick Now() override { return now; }
  bool TakeMessage(SessionMessage& out, bool quitOnly) override {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      if (quitOnly && it->message != kQuitMessage) continue;
      out = std::move(*it);
      queue.erase(it);
      return true;
    }
    return false;
  }
  bool QuitPending() override { return false; }
  void WaitForWork(const LinkWait*, std::size_t, std::uint32_t) override {}  // the fuzzer runs no loop
  void PostToSelf(unsigned message) override { queue.push_back({message, nullptr}); }
  bool WindowGone() override { return false; }
  bool PostToWindow(unsigned message, std::intptr_t, std::intptr_t, HeapObjectPtr object) override {
    HeapObject* o = object.get();
    bool right = true;
    switch (message) {
      case window_msg::kManagementParams: right = dynamic_cast<BlockObject<BlockKind::Management>*>(o); break;
      case window_msg::kNet2Params: right = dynamic_cast<BlockObject<BlockKind::Net2>*>(o); break;
      case window_msg::kDdnsStatus: right = dynamic_cast<BlockObject<BlockKind::DdnsStatusReply>*>(o); break;
      case window_msg::kMail2Params: right = dynamic_cast<BlockObject<BlockKind::Mail2>*>(o); break;
      case window_msg::kWLanParams: right = dynamic_cast<BlockObject<BlockKind::WLan>*>(o); break;
      case window_msg::kFtp2Params: right = dynamic_cast<BlockObject<BlockKind::Ftp2>*>(o); break;
      case window_msg::kDatetimeParams: right = dynamic_cast<BlockObject<BlockKind::Datetime>*>(o); break;
      case window_msg::kOtherDevicesParams: right = dynamic_cast<BlockObject<BlockKind::OtherDevices>*>(o); break;
      default: right = o == nullptr; break;
    }
    if (!right) __builtin_trap();
    return true;
  }
};

class NullLink : public SessionLink {
 public:
  void SendPacket(const CSend& packet) override {
    if (packet.Length() < kMoHeaderSize) __builtin_trap();  // a session sends whole packets only
  }
  bool Broken() const override { return false; }
  std::int16_t BrokenResult() const override { return -2; }
  bool Cancelled() const override { return false; }
};

void Feed(ManagementSession& session, const std::uint8_t* data, std::size_t size, Tick now) {
  session.Parser().Append(data, size);
  session.Received(now);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  FuzzPort port;
  NullLink link;
  LoginCredentials account;
  account.Set("admin", "pw");
  ManagementSession session(port, link, std::move(account));
  session.Begin(port.now);
  const std::uint8_t flags = data[0];
  std::size_t at = 1;
  if (flags & 1) {
    // A login the session accepts: reply (result 0, id, version, two values), then result 0.
    static const std::uint8_t login[] = {
        'M', 'O', '_', 'M', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 27, 0, 0, 0, 27, 0, 0, 0,
        0, 0, 'C', 'A', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
        'M', 'O', '_', 'M', 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0};
    Feed(session, login, sizeof login, port.now);
    if (!session.LoggedIn()) __builtin_trap();
  }
  while (at < size && !session.Ended()) {
    // A piece: its length byte, then up to that many bytes of the stream.
    std::size_t piece = data[at++];
    if (piece > size - at) piece = size - at;
    Feed(session, data + at, piece, port.now);
    at += piece;
    port.now += 1000;
    if (flags & 2) {
      // The control's requests between the pieces: the seven gets and a set.
      session.TakeOneMessage();
      auto set = std::make_unique<BlockObject<BlockKind::WLan>>();
      port.queue.push_back({management_msg::kSetWLanParams, std::move(set)});
    }
    session.CheckSilence(port.now);
  }
  // An announced payload beyond the cap ends the session instead of waiting for it.
  if (session.Parser().PayloadTooLarge() && !session.Ended()) __builtin_trap();
  return 0;
}
