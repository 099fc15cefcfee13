/*
 * Turns received video and audio payloads into heap frames, and a talk-back frame into an outgoing
 * packet. Both readers take the head fields in wire order and test the announced length against
 * the payload before sizing a buffer from it. Audio then goes through the ADPCM decoder, whose
 * state the caller keeps between frames.
 */
#include "corvane/session/LiveViewWire.h"

#include <vector>

#include "corvane/core/Adpcm.h"

namespace corvane {

namespace {

// The field widths added up: 4 + 4 + 1 + 4 bytes here, and four more for the serial in the audio
// head.
constexpr std::uint32_t kVideoFrameHead = 13;  // time stamp, time, flag, length
constexpr std::uint32_t kAudioFrameHead = 17;  // time stamp, serial, time, flag, length

// Whether n bytes follow a head of `head` bytes in the current payload.
bool Fits(const CRecv_t& packet, std::uint32_t head, std::uint32_t n) {
  const auto payload = static_cast<std::uint32_t>(packet.PayloadLength());
  // Testing the head first keeps the subtraction from wrapping. With a payload of 113 and a head
  // of 13, n = 100 fits and n = 101 does not.
  return payload >= head && n <= payload - head;
}

}  // namespace

std::unique_ptr<VideoFrame> ReadVideoFrame(CRecv_t& packet) {
  std::uint32_t timeStamp = 0;
  std::uint32_t time = 0;
  std::uint8_t flag = 0;
  std::uint32_t n = 0;
  if (!packet.GetNext(&timeStamp) || !packet.GetNext(&time) || !packet.GetNext(&flag) || !packet.GetNext(&n))
    return nullptr;
  if (!Fits(packet, kVideoFrameHead, n)) return nullptr;
  auto frame = std::make_unique<VideoFrame>();
  frame->time_stamp = timeStamp;
  frame->time = time;
  frame->data.resize(n);
  if (!packet.GetNext(frame->data.data(), static_cast<std::int32_t>(n))) return nullptr;
  return frame;
}

std::unique_ptr<AudioFrame> ReadAudioFrame(CRecv_t& packet, std::int32_t* predicted, std::int32_t* stepIndex) {
  auto frame = std::make_unique<AudioFrame>();
  std::uint32_t n = 0;
  if (!packet.GetNext(&frame->time_stamp) || !packet.GetNext(&frame->serial) || !packet.GetNext(&frame->time) ||
      !packet.GetNext(&frame->flag) || !packet.GetNext(&n))
    return nullptr;
  if (!Fits(packet, kAudioFrameHead, n)) return nullptr;
  std::vector<std::uint8_t> adpcm(n);
  if (!packet.GetNext(adpcm.data(), static_cast<std::int32_t>(n))) return nullptr;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(n) * 2);
  // Decoding starts from the state the previous frame left, so frames must come through here once
  // each and in order.
  AdpcmDecode(adpcm.data(), static_cast<std::int32_t>(n), samples.data(), predicted, stepIndex);
  frame->data.resize(samples.size() * 2);  // little-endian 16-bit PCM, as the sound devices take it
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The unsigned copy keeps the bit pattern: sample -2 is 0xFFFE and is stored as FE, FF.
    const auto v = static_cast<std::uint16_t>(samples[i]);
    frame->data[2 * i] = static_cast<std::uint8_t>(v);
    frame->data[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  return frame;
}

// The data is added as it stands, so it must already be ADPCM, unlike the PCM that ReadAudioFrame
// leaves in the same type. The chain stops at the first failing step, so after false the packet is
// unfinished.
bool BuildTalkFramePacket(CSend& packet, const AudioFrame& frame) {
  return packet.Init(MOV_CMD_TALK_FRAME, kLiveDataTag) && packet.AddNext(frame.time_stamp) &&
         packet.AddNext(frame.serial) && packet.AddNext(frame.time) && packet.AddNext(frame.flag) &&
         packet.AddNext(static_cast<std::uint32_t>(frame.data.size())) &&
         packet.AddNext(frame.data.data(), static_cast<std::int32_t>(frame.data.size())) && packet.EncodeCommand();
}

}  // namespace corvane
