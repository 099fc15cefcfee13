#include "corvane/management/ManagementSession.h"

#include "corvane/core/ControlMessages.h"
#include "corvane/core/ParamBlocks.h"
#include "corvane/core/ResultCodes.h"
#include "corvane/session/StatusReport.h"

namespace corvane {

namespace {

// Requests without a block: the command each one sends once logged in.
struct GetRequest {
  unsigned message;
  std::int16_t command;
};
const GetRequest kGets[] = {
    {management_msg::kGetManagementParams, MOM_CMD_GET_PARAMS},
    {management_msg::kGetNet2Params, MOM_CMD_GET_NET2},
    {management_msg::kRestartDdns, MOM_CMD_RESTART_DDNS},
    {management_msg::kDdnsStatus, MOM_CMD_GET_DDNS_STATUS},
    {management_msg::kGetMail2Params, MOM_CMD_GET_MAIL2},
    {management_msg::kGetWLanParams, MOM_CMD_GET_WLAN},
    {management_msg::kGetFtp2Params, MOM_CMD_GET_FTP2},
    {management_msg::kGetDatetimeParams, MOM_CMD_GET_DATETIME},
    {management_msg::kUpnpStatus, MOM_CMD_GET_UPNP_STATUS},
    {management_msg::kGetOtherDevicesParams, MOM_CMD_GET_OTHER_DEVICES},
};

// Set requests and the block each one carries.
struct SetRequest {
  unsigned message;
  BlockKind kind;
};
const SetRequest kSets[] = {
    {management_msg::kSetManagementParams, BlockKind::Management},
    {management_msg::kSetNet2Params, BlockKind::Net2},
    {management_msg::kSetMail2Params, BlockKind::Mail2},
    {management_msg::kSetWLanParams, BlockKind::WLan},
    {management_msg::kSetFtp2Params, BlockKind::Ftp2},
    {management_msg::kSetDatetimeParams, BlockKind::Datetime},
    {management_msg::kSetOtherDevicesParams, BlockKind::OtherDevices},
};

// Block replies and the window message that hands each block to the control.
struct BlockReply {
  std::int16_t command;
  BlockKind kind;
  unsigned windowMessage;
};
const BlockReply kReplies[] = {
    {MOM_CMD_PARAMS, BlockKind::Management, window_msg::kManagementParams},
    {MOM_CMD_NET2, BlockKind::Net2, window_msg::kNet2Params},
    {MOM_CMD_DDNS_STATUS, BlockKind::DdnsStatusReply, window_msg::kDdnsStatus},
    {MOM_CMD_MAIL2, BlockKind::Mail2, window_msg::kMail2Params},
    {MOM_CMD_WLAN, BlockKind::WLan, window_msg::kWLanParams},
    {MOM_CMD_FTP2, BlockKind::Ftp2, window_msg::kFtp2Params},
    {MOM_CMD_DATETIME, BlockKind::Datetime, window_msg::kDatetimeParams},
    {MOM_CMD_OTHER_DEVICES, BlockKind::OtherDevices, window_msg::kOtherDevicesParams},
};

// The seven gets that follow a login, in the order they go out.
const unsigned kGetsAfterLogin[] = {
    management_msg::kGetManagementParams, management_msg::kGetNet2Params,     management_msg::kGetMail2Params,
    management_msg::kGetWLanParams,       management_msg::kGetFtp2Params,     management_msg::kGetDatetimeParams,
    management_msg::kGetOtherDevicesParams,
};

template <BlockKind K>
std::uint8_t* BytesIf(HeapObject* object) {
  auto* block = dynamic_cast<BlockObject<K>*>(object);
  return block ? block->block.bytes.data() : nullptr;
}

// The bytes of a block copy of the given kind; null when the object is not one.
std::uint8_t* BlockBytes(HeapObject* object, BlockKind kind) {
  switch (kind) {
    case BlockKind::Management: return BytesIf<BlockKind::Management>(object);
    case BlockKind::Net2: return BytesIf<BlockKind::Net2>(object);
    case BlockKind::Mail2: return BytesIf<BlockKind::Mail2>(object);
    case BlockKind::WLan: return BytesIf<BlockKind::WLan>(object);
    case BlockKind::Ftp2: return BytesIf<BlockKind::Ftp2>(object);
    case BlockKind::Datetime: return BytesIf<BlockKind::Datetime>(object);
    case BlockKind::OtherDevices: return BytesIf<BlockKind::OtherDevices>(object);
    case BlockKind::DdnsStatusReply: return BytesIf<BlockKind::DdnsStatusReply>(object);
    case BlockKind::UpnpStatusReply: return BytesIf<BlockKind::UpnpStatusReply>(object);
  }
  return nullptr;
}

HeapObjectPtr NewBlock(BlockKind kind) {
  switch (kind) {
    case BlockKind::Management: return std::make_unique<BlockObject<BlockKind::Management>>();
    case BlockKind::Net2: return std::make_unique<BlockObject<BlockKind::Net2>>();
    case BlockKind::Mail2: return std::make_unique<BlockObject<BlockKind::Mail2>>();
    case BlockKind::WLan: return std::make_unique<BlockObject<BlockKind::WLan>>();
    case BlockKind::Ftp2: return std::make_unique<BlockObject<BlockKind::Ftp2>>();
    case BlockKind::Datetime: return std::make_unique<BlockObject<BlockKind::Datetime>>();
    case BlockKind::OtherDevices: return std::make_unique<BlockObject<BlockKind::OtherDevices>>();
    case BlockKind::DdnsStatusReply: return std::make_unique<BlockObject<BlockKind::DdnsStatusReply>>();
    case BlockKind::UpnpStatusReply: return std::make_unique<BlockObject<BlockKind::UpnpStatusReply>>();
  }
  return nullptr;
}

std::intptr_t Signed(std::int16_t v) { return static_cast<std::intptr_t>(v); }

// Sends over the TCP link, each packet whole within the send bound; a quit ends a send that
// waits for the camera.
class LinkSender final : public SessionLink {
 public:
  LinkSender(TcpLink& link, CancelCheck quit) : link_(link), quit_(std::move(quit)) {}
  void SendPacket(const CSend& packet) override {
    if (status_ != LinkStatus::Ok) return;  // the link is already unusable
    status_ = link_.SendAll(packet.Data(), static_cast<std::size_t>(packet.Length()), kSendBoundMs, quit_);
  }
  bool Broken() const override { return status_ != LinkStatus::Ok && status_ != LinkStatus::Cancelled; }
  std::int16_t BrokenResult() const override {
    return status_ == LinkStatus::Closed ? kResultConnectionClosed : kResultSocketError;
  }
  bool Cancelled() const override { return status_ == LinkStatus::Cancelled; }

 private:
  TcpLink& link_;
  CancelCheck quit_;
  LinkStatus status_ = LinkStatus::Ok;
};

// A report that the control's ManagementStatus follows (the login result 1035, the end 1036).
void PostStatus(ManagementPort& port, unsigned message, std::int16_t result) {
  PostUntilTaken([&] { return port.PostToWindow(message, Signed(result), 0); }, [&] { return port.WindowGone(); });
}

// Closing after a final command waits (bounded) for it to leave: the socket blocks again for the
// close. Any other end closes at once (a quit must not wait for a camera that stopped reading).
void CloseLink(TcpLink& link, bool linger) {
  if (!link.IsOpen()) return;
  if (!linger) return link.Close();
  link.SetLinger(kManagementLingerSeconds);
  link.MakeBlocking();
  link.Close();
}

}  // namespace

ManagementSession::ManagementSession(ManagementPort& port, SessionLink& link, LoginCredentials account)
    : port_(port),
      link_(link),
      login_(kMomTag, LoginVariant::Management, std::move(account), link),
      notices_([this](unsigned m, std::intptr_t w, std::intptr_t l, HeapObjectPtr o) {
        port_.PostToWindow(m, w, l, std::move(o));
      }) {
  parser_.SetMaxPayloadLength(kManagementPayloadCap);
}

void ManagementSession::Begin(Tick now) { login_.Begin(now); }

void ManagementSession::End(std::int16_t result) {
  if (ended_) return;
  ended_ = true;
  result_ = result;
  upload_.Close();
}

// A quit ends a session regularly after login; before it, the start counts as cancelled.
void ManagementSession::EndByQuit() { End(LoggedIn() ? kResultOk : kResultCancelled); }

unsigned ManagementSession::EndMessage() const {
  return LoggedIn() ? window_msg::kManagementDisconnected : window_msg::kManagementConnectResult;
}

void ManagementSession::PostEnd() {
  notices_.FlushAll();
  PostStatus(port_, EndMessage(), result_);
}

void ManagementSession::KeepAlive(Tick now) {
  // No keep-alive goes between the chunks of an upload.
  if (!ended_ && !Uploading()) login_.KeepAlive(now);
}

void ManagementSession::TakeOneMessage() {
  if (ended_) return;
  SessionMessage m;
  // While an upload runs only a quit is taken; other requests wait (and go with the session).
  if (port_.TakeMessage(m, Uploading())) HandleMessage(m);
}

void ManagementSession::HandleMessage(SessionMessage& m) {
  if (m.message == kQuitMessage) return EndByQuit();
  // Before login every request is dropped; what it carries is freed with m.
  if (!LoggedIn()) return;
  for (const GetRequest& g : kGets)
    if (g.message == m.message) return SendEmpty(g.command);
  for (const SetRequest& s : kSets) {
    if (s.message != m.message) continue;
    if (const std::uint8_t* bytes = BlockBytes(m.object.get(), s.kind)) {
      CSend packet;
      if (BuildSetPacket(packet, s.kind, bytes)) link_.SendPacket(packet);
    }
    return;
  }
  switch (m.message) {
    case management_msg::kUpgradeSysWare: return StartUpload(m, true);
    case management_msg::kUpgradeAppWare: return StartUpload(m, false);
    case management_msg::kReboot:
    case management_msg::kFactoryDefaults:
      SendEmpty(m.message == management_msg::kReboot ? MOM_CMD_REBOOT : MOM_CMD_SET_DEFAULTS);
      lingerOnClose_ = true;
      return End(kResultOk);
    default: return;  // not a request of this session
  }
}

void ManagementSession::StartUpload(SessionMessage& m, bool system) {
  auto* path = dynamic_cast<PathObject*>(m.object.get());
  if (!path || !upload_.Open(path->path)) {
    // A missing, unreadable or too small file: reported, and the session goes on.
    port_.PostToWindow(window_msg::kUpgradeProgress, Signed(kResultFileError), 0);
    return;
  }
  uploadSystem_ = system;
  lastPercent_ = -1;
}

void ManagementSession::UploadStep() {
  if (ended_ || !Uploading()) return;
  CSend packet;
  if (upload_.NextChunk(uploadSystem_, packet) == FirmwareUpload::Step::ReadError) {
    // The file yields fewer bytes than it held: nothing more goes out, no last chunk either.
    Progress(kResultFileError, true);
    return End(kResultFileError);
  }
  link_.SendPacket(packet);
  if (link_.Cancelled()) return EndByQuit();
  if (link_.Broken()) {
    Progress(kResultSocketError, true);  // the percent includes the failed chunk
    return End(kResultSocketError);
  }
  if (upload_.Done()) {
    Progress(kResultOk, true);
    lingerOnClose_ = true;
    return End(kResultOk);
  }
  Progress(kResultOk, false);
}

// Posts progress when the percent changed since the last post; the end of an upload always.
void ManagementSession::Progress(std::int16_t result, bool always) {
  const int percent = upload_.Percent();
  if (!always && percent == lastPercent_) return;
  lastPercent_ = percent;
  port_.PostToWindow(window_msg::kUpgradeProgress, Signed(result), percent);
}

void ManagementSession::SendEmpty(std::int16_t command) {
  CSend packet;
  if (packet.Init(command, kMomTag) && packet.EncodeCommand()) link_.SendPacket(packet);
}

void ManagementSession::Received(Tick now) {
  if (ended_) return;
  login_.Heard(now);
  std::int16_t command = 0;
  while (!ended_ && parser_.CheckCommand(&command, kMomTag)) HandlePacket(command);
  if (parser_.PayloadTooLarge()) End(kResultMalformed);
}

void ManagementSession::HandlePacket(std::int16_t command) {
  const LoginStep step = login_.Handle(command, parser_);
  switch (step.kind) {
    case LoginStep::Kind::Ended: return End(step.result);
    case LoginStep::Kind::LoggedIn:
      // The seven gets go out one a turn, in this order; the DDNS and UPnP status only on request.
      for (unsigned message : kGetsAfterLogin) port_.PostToSelf(message);
      PostStatus(port_, window_msg::kManagementConnectResult, kResultOk);
      return;
    case LoginStep::Kind::Waiting:
    case LoginStep::Kind::Skipped: return;
    case LoginStep::Kind::NotLogin: break;
  }
  if (!LoggedIn()) return;  // replies before login are skipped
  for (const BlockReply& r : kReplies) {
    if (r.command != command) continue;
    HeapObjectPtr block = NewBlock(r.kind);
    // A reply that lacks a required field is dropped without a report.
    if (ReadBlockReply(parser_, r.kind, BlockBytes(block.get(), r.kind)))
      notices_.Offer(port_.Now(), r.windowMessage, r.windowMessage, 0, 0, std::move(block));
    return;
  }
  if (command == MOM_CMD_UPNP_STATUS) {
    std::uint8_t status = 0;
    if (parser_.GetNext(&status)) notices_.Offer(port_.Now(), window_msg::kUpnpStatus, window_msg::kUpnpStatus, status, 0);
  }
  // Anything else (a reply to a set, an unknown command) is skipped.
}

void ManagementSession::CheckSilence(Tick now) {
  // An upload blocks the receive: the camera is not heard from until it ends the session.
  if (!ended_ && !Uploading() && login_.SilenceExpired(now)) End(kResultTimeout);
}

std::uint32_t ManagementSession::NextDueIn(Tick now) const {
  if (ended_ || Uploading()) return 0;
  return Sooner(login_.NextDueIn(now), notices_.NextFlushIn(now));
}

void ManagementSession::CheckLink() {
  if (ended_) return;
  if (link_.Cancelled()) EndByQuit();
  else if (link_.Broken()) End(link_.BrokenResult());
}

namespace {

std::int16_t RunSession(std::uint32_t addressNet, std::uint16_t portNet, LoginCredentials account,
                        ManagementPort& port) {
  TcpLink link;
  LinkSender sender(link, [&port] { return port.QuitPending(); });
  ManagementSession session(port, sender, std::move(account));
  // Nothing thrown on the session's thread leaves it: a failure (memory above all) ends the
  // session like a broken link, with its end reported as usual.
  try {
    if (!link.Create()) {
      session.End(kResultSocketError);
    } else {
      const LinkStatus connected =
          link.Connect(addressNet, portNet, kConnectBoundMs, [&port] { return port.QuitPending(); });
      if (connected == LinkStatus::Cancelled) session.End(kResultCancelled);
      else if (connected != LinkStatus::Ok) session.End(kResultConnectFailed);
      else session.Begin(port.Now());
    }
    while (!session.Ended()) {
      const Tick now = port.Now();
      session.KeepAlive(now);
      session.TakeOneMessage();
      session.UploadStep();
      // An upload sends its chunks back to back; otherwise the thread sleeps until the camera,
      // the queue or the next timed thing wakes it, and what it heard counts from then.
      Tick after = now;
      if (!session.Ended() && !session.Uploading()) {
        const LinkWait wait{&link, false};
        port.WaitForWork(&wait, 1, session.NextDueIn(port.Now()));
        after = port.Now();
        switch (link.ReceiveInto(session.Parser(), kManagementPayloadCap)) {
          case LinkStatus::Ok: session.Received(after); break;
          case LinkStatus::WouldBlock: break;
          case LinkStatus::Closed: session.End(kResultConnectionClosed); break;
          default: session.End(kResultSocketError); break;
        }
      }
      session.CheckLink();
      session.CheckSilence(after);
      session.FlushNotices(port.Now());
    }
  } catch (...) {
    session.End(kResultSocketError);
  }
  CloseLink(link, session.LingerOnClose());
  try {
    session.PostEnd();
  } catch (...) {
    // The end report is the last thing PostEnd posts: it did not go out.
    try {
      PostStatus(port, session.EndMessage(), kResultSocketError);
    } catch (...) {
    }
  }
  return session.Result();
}

}  // namespace

std::int16_t RunManagementSession(std::uint32_t addressNet, std::uint16_t portNet, LoginCredentials account,
                                  ManagementPort& port) {
  try {
    return RunSession(addressNet, portNet, std::move(account), port);
  } catch (...) {
    // The session could not even be made: it ends before its login.
    try {
      PostStatus(port, window_msg::kManagementConnectResult, kResultSocketError);
    } catch (...) {
    }
    return kResultSocketError;
  }
}

}  // namespace corvane
