// Search replies as a camera puts them on the wire, built byte by byte (independently of the
// codec): the 23-byte "MO_I" header and the camera description.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace corvane::test {

struct CameraReply {
  std::string id = "CAM000000001";
  std::string alias = "Door";          // bytes as they travel (at most 21 are sent)
  std::uint8_t ip[4] = {10, 77, 0, 20};
  std::uint8_t mask[4] = {255, 255, 255, 0};
  std::uint8_t gateway[4] = {10, 77, 0, 1};
  std::uint8_t dns[4] = {10, 77, 0, 53};
  std::uint8_t sysver[4] = {1, 2, 3, 4};
  std::uint8_t appver[4] = {0, 0, 0, 7};
  std::uint16_t port = 8080;
  std::size_t payloadSize = 64;       // 64, 65, 195, or shorter to make a cut reply
  std::uint16_t command = 1;
  const char* tag = "MO_I";
  std::uint8_t scrambleFlag = 0;
  std::uint8_t key[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  int extraBytes = 0;                 // bytes beyond the announced payload
};

// An IPv4 address in network order from its four numbers.
inline std::uint32_t Net(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  const std::uint8_t bytes[4] = {a, b, c, d};
  std::uint32_t v;
  std::memcpy(&v, bytes, 4);
  return v;
}

inline void PutLE(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline std::vector<std::uint8_t> ReplyBytes(const CameraReply& r) {
  std::vector<std::uint8_t> payload(195, 0);
  std::memcpy(payload.data(), r.id.data(), r.id.size() < 13 ? r.id.size() : 13);
  std::memcpy(payload.data() + 13, r.alias.data(), r.alias.size() < 21 ? r.alias.size() : 21);
  std::memcpy(payload.data() + 34, r.ip, 4);
  std::memcpy(payload.data() + 38, r.mask, 4);
  std::memcpy(payload.data() + 42, r.gateway, 4);
  std::memcpy(payload.data() + 46, r.dns, 4);
  std::memcpy(payload.data() + 50, "\xde\xad\xbe\xef", 4);
  std::memcpy(payload.data() + 54, r.sysver, 4);
  std::memcpy(payload.data() + 58, r.appver, 4);
  payload[62] = static_cast<std::uint8_t>(r.port >> 8);
  payload[63] = static_cast<std::uint8_t>(r.port & 0xFF);
  payload[64] = 1;
  payload.resize(r.payloadSize);
  if (r.scrambleFlag == 1)
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= r.key[i % 8];
  std::vector<std::uint8_t> out(r.tag, r.tag + 4);
  PutLE(out, r.command, 2);
  out.push_back(r.scrambleFlag);
  out.insert(out.end(), r.key, r.key + 8);
  PutLE(out, static_cast<std::uint32_t>(payload.size()), 4);
  PutLE(out, static_cast<std::uint32_t>(payload.size()), 4);
  out.insert(out.end(), payload.begin(), payload.end());
  out.resize(out.size() + static_cast<std::size_t>(r.extraBytes), 0);
  return out;
}

}  // namespace corvane::test
