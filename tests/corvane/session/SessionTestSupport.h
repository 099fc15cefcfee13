// Helpers for the session tests: camera packets built by hand (not with the codec's builder),
// a sender that records what a session sends, and little-endian payload builders.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/PacketCodec.h"
#include "corvane/session/PacketSender.h"

namespace corvane::test {

using Bytes = std::vector<std::uint8_t>;

// A whole packet: tag, command, no scrambling, the payload length twice, the payload.
inline Bytes Packet(const char* tag, std::uint16_t command, const Bytes& payload = {}) {
  Bytes p(23, 0);
  std::memcpy(p.data(), tag, 4);
  p[4] = static_cast<std::uint8_t>(command);
  p[5] = static_cast<std::uint8_t>(command >> 8);
  const auto n = static_cast<std::uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) {
    p[15 + i] = static_cast<std::uint8_t>(n >> (8 * i));
    p[19 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  }
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

// Payload builder: b.U8(1).U16(2).U32(3).Text("ab", 13).Raw(...)
struct Payload {
  Bytes bytes;
  Payload& U8(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Payload& U16(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  Payload& U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Payload& Text(const std::string& text, std::size_t width) {
    Bytes field(width, 0);
    std::memcpy(field.data(), text.data(), text.size() < width ? text.size() : width);
    bytes.insert(bytes.end(), field.begin(), field.end());
    return *this;
  }
  Payload& Raw(const Bytes& raw) {
    bytes.insert(bytes.end(), raw.begin(), raw.end());
    return *this;
  }
  operator Bytes() const { return bytes; }
};

struct SentPacket {
  std::string tag;
  std::int16_t command;
  Bytes payload;
};

// Splits sent bytes into packets with an independent reading of the header.
inline std::vector<SentPacket> SplitPackets(const Bytes& stream) {
  std::vector<SentPacket> out;
  std::size_t at = 0;
  while (stream.size() - at >= 23) {
    const std::uint8_t* h = stream.data() + at;
    const std::uint32_t n = h[15] | (h[16] << 8) | (h[17] << 16) | (static_cast<std::uint32_t>(h[18]) << 24);
    if (stream.size() - at < 23 + static_cast<std::size_t>(n)) break;
    out.push_back({std::string(reinterpret_cast<const char*>(h), 4), static_cast<std::int16_t>(h[4] | (h[5] << 8)),
                   Bytes(h + 23, h + 23 + n)});
    at += 23 + n;
  }
  return out;
}

class RecordingSender : public PacketSender {
 public:
  Bytes stream;
  void SendPacket(const CSend& packet) override {
    stream.insert(stream.end(), packet.Data(), packet.Data() + packet.Length());
  }
  std::vector<SentPacket> Packets() const { return SplitPackets(stream); }
  std::vector<std::int16_t> Commands() const {
    std::vector<std::int16_t> out;
    for (const SentPacket& p : Packets()) out.push_back(p.command);
    return out;
  }
  void Clear() { stream.clear(); }
};

// Appends a packet to a parser and takes it; returns its command (-1 when it was not taken).
inline std::int16_t Take(CRecv_t& parser, const Bytes& packet, const char* tag) {
  parser.Append(packet.data(), packet.size());
  std::int16_t command = -1;
  return parser.CheckCommand(&command, tag) ? command : -1;
}

}  // namespace corvane::test
