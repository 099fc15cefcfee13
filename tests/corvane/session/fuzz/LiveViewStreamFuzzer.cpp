// Fuzzes the live-view session's handling of both links' byte streams: the input is cut into
// chunks, each for the control or the data link, that go through the stream parsers (with the
// links' caps) into the session, as the camera's bytes would. The first byte picks what state
// the session is in before the hostile bytes arrive (logged in, streams on).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "corvane/core/ControlMessages.h"
#include "corvane/session/LiveViewSession.h"
#include "corvane/session/LiveViewWire.h"

namespace {

using namespace corvane;

class FuzzIo final : public LiveViewIo {
 public:
  Tick now = 0xFFFFF000u;  // close to the tick's wrap
  std::atomic<std::int32_t> frames{0};
  Tick Now() override { return now; }
  void SendPacket(const CSend&) override {}
  std::int16_t OpenDataLink(const CSend&) override { return 0; }
  void CloseDataLink() override {}
  void PostWindow(unsigned, std::intptr_t, std::intptr_t, HeapObjectPtr) override {}
  bool PostMedia(unsigned, std::intptr_t, std::intptr_t, HeapObjectPtr) override { return true; }
  bool PostAudio(unsigned, std::intptr_t, std::intptr_t, HeapObjectPtr) override { return true; }
  std::atomic<std::int32_t>& FramesInFlight() override { return frames; }
  QueueBudget& MediaQueue() override { return media; }
  QueueBudget& AudioQueue() override { return audio; }
  QueueBudget media{kMediaQueueBytes};
  QueueBudget audio{kAudioQueueBytes};
};

void Feed(LiveViewSession& session, CRecv_t& parser, bool data, const std::uint8_t* bytes, std::size_t n) {
  parser.Append(bytes, n);
  std::int16_t command = 0;
  while (!session.Ending() && parser.CheckCommand(&command, data ? kLiveDataTag : kLiveControlTag)) {
    if (data)
      session.OnDataPacket(command, parser);
    else
      session.OnControlPacket(command, parser);
  }
}

// A canned control packet (login reply, login result, start replies).
void Canned(LiveViewSession& session, CRecv_t& parser, std::int16_t command, const std::uint8_t* payload,
            std::uint32_t n) {
  std::uint8_t packet[64] = {};
  std::memcpy(packet, "MO_O", 4);
  packet[4] = static_cast<std::uint8_t>(command);
  std::memcpy(packet + 15, &n, 4);  // little-endian host
  std::memcpy(packet + 23, payload, n);
  Feed(session, parser, false, packet, 23 + n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  FuzzIo io;
  LoginCredentials account;
  account.Set("admin", "pw");
  LiveViewSession session(io, std::move(account), static_cast<std::int16_t>(data[0] >> 5));
  CRecv_t control;
  CRecv_t dataLink;
  control.SetMaxPayloadLength(kControlLinkPayloadCap);
  dataLink.SetMaxPayloadLength(kDataLinkPayloadCap);
  session.Begin();
  const std::uint8_t setup = data[0];
  if (setup & 1) {
    const std::uint8_t reply[27] = {0, 0, 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    const std::uint8_t result[3] = {0, 0, 1};
    Canned(session, control, MO_CMD_LOGIN_REPLY, reply, sizeof reply);
    Canned(session, control, MO_CMD_LOGIN_RESULT, result, sizeof result);
    const std::uint8_t started[6] = {0, 0, 7, 0, 0, 0};
    const struct {
      std::uint8_t bit;
      unsigned message;
      std::int16_t reply;
    } streams[] = {{2, monitor_msg::kStartVideo, MOO_CMD_VIDEO_START_REPLY},
                   {4, monitor_msg::kStartAudio, MOO_CMD_AUDIO_START_REPLY},
                   {8, monitor_msg::kStartTalk, MOO_CMD_TALK_START_REPLY}};
    for (const auto& s : streams) {
      if (!(setup & s.bit)) continue;
      session.OnThreadMessage(s.message, 0, 0);
      Canned(session, control, s.reply, started, sizeof started);
    }
  }
  // Chunks: one byte (bit 7: data link, bits 0-6: length - 1), then that many bytes.
  std::size_t at = 1;
  while (at < size && !session.Ending()) {
    const bool toData = (data[at] & 0x80) != 0;
    std::size_t n = static_cast<std::size_t>(data[at] & 0x7F) + 1;
    ++at;
    if (n > size - at) n = size - at;
    CRecv_t& parser = toData ? dataLink : control;
    if (!toData || session.DataLinkOpen()) Feed(session, parser, toData, data + at, n);
    if (parser.PayloadTooLarge()) {
      if (toData) {
        session.OnDataLinkFailure();
        dataLink = CRecv_t();
        dataLink.SetMaxPayloadLength(kDataLinkPayloadCap);
      } else {
        session.EndWith(-2);
      }
    }
    at += n;
    io.now += 37;  // time moves on: the jitter buffer releases, time-outs come near
    session.OnControlReceived(io.now);
    session.StartTurn();
  }
  if (!session.Ending()) session.OnQuit();
  session.Finish();
  return 0;
}
