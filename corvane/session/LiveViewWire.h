// The live view's two links: "MO_O" (control) and "MO_V" (data). Command numbers, the link caps,
// and the readers and builders of the frame payloads.
#pragma once

#include <cstdint>
#include <memory>

#include "codec/PacketCodec.h"
#include "corvane/core/HeapObjects.h"

namespace corvane {

constexpr char kLiveControlTag[] = "MO_O";
constexpr char kLiveDataTag[] = "MO_V";

// Control link.
constexpr std::int16_t MOO_CMD_VIDEO_START = 4;
constexpr std::int16_t MOO_CMD_VIDEO_START_REPLY = 5;
constexpr std::int16_t MOO_CMD_VIDEO_STOP = 6;
constexpr std::int16_t MOO_CMD_VIDEO_RATE = 7;
constexpr std::int16_t MOO_CMD_AUDIO_START = 8;
constexpr std::int16_t MOO_CMD_AUDIO_START_REPLY = 9;
constexpr std::int16_t MOO_CMD_AUDIO_STOP = 10;
constexpr std::int16_t MOO_CMD_TALK_START = 11;
constexpr std::int16_t MOO_CMD_TALK_START_REPLY = 12;
constexpr std::int16_t MOO_CMD_TALK_STOP = 13;
constexpr std::int16_t MOO_CMD_DECODER_CONTROL = 14;
constexpr std::int16_t MOO_CMD_COMM_WRITE = 15;
constexpr std::int16_t MOO_CMD_GET_IMAGE_PARAMS = 16;
constexpr std::int16_t MOO_CMD_IMAGE_PARAMS = 17;
constexpr std::int16_t MOO_CMD_IMAGE_PARAM_CHANGED = 18;
constexpr std::int16_t MOO_CMD_SET_IMAGE_PARAM = 19;
constexpr std::int16_t MOO_CMD_ALARM = 25;
constexpr std::int16_t MOO_CMD_OTHER_DEVICES = 28;
constexpr std::int16_t MOO_CMD_TALK_BUFFER_TIME = 29;

// Data link.
constexpr std::int16_t MOV_CMD_CONNECT = 0;
constexpr std::int16_t MOV_CMD_VIDEO_FRAME = 1;
constexpr std::int16_t MOV_CMD_AUDIO_FRAME = 2;
constexpr std::int16_t MOV_CMD_TALK_FRAME = 3;

// The largest payload each link accepts; a larger announced length ends the link as a failure
// before anything is allocated for it. The control link's packets are small (the largest, the
// other-devices table, is 1152 bytes); the data link carries one JPEG picture a packet.
constexpr std::uint32_t kControlLinkPayloadCap = 16u * 1024u;
constexpr std::uint32_t kDataLinkPayloadCap = 1024u * 1024u;

constexpr int kDataLinkReceiveBuffer = 65536;
// Whole talk-back packets waiting for the data link: their total stays below this.
constexpr std::size_t kTalkQueueLimit = 2500;

// Reads a MoVideoFrame from the packet the parser last took: time stamp, time, flag, length n
// and n JPEG bytes. Null when a field is missing or n is larger than the rest of the payload
// (checked before anything is allocated).
std::unique_ptr<VideoFrame> ReadVideoFrame(CRecv_t& packet);

// Reads a MoAudioFrame and decodes its n ADPCM bytes into 2n 16-bit samples (4n bytes),
// continuing the decoder state. Null as above; the state is then unchanged.
std::unique_ptr<AudioFrame> ReadAudioFrame(CRecv_t& packet, std::int32_t* predicted, std::int32_t* stepIndex);

// Builds the MOV_CMD_TALK_FRAME packet of a talk-back frame (time stamp, serial, time, flag,
// length, ADPCM bytes), finished with EncodeCommand.
bool BuildTalkFramePacket(CSend& packet, const AudioFrame& frame);

}  // namespace corvane
