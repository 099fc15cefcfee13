#pragma once
// Helpers for the parameter-block tests: a reply goes through a real "MO_M" packet and the stream
// parser, a block comes back out as the payload bytes of a packet.
#include <cstdint>
#include <vector>

#include "codec/PacketCodec.h"
#include "corvane/core/ParamBlocks.h"

inline std::vector<std::uint8_t> PayloadOf(const CSend& send) {
  if (send.Length() < kMoHeaderSize) return {};
  return std::vector<std::uint8_t>(send.Data() + kMoHeaderSize, send.Data() + send.Length());
}

// Wraps the payload in a reply packet, feeds it to a stream parser and reads the block from it.
template <class Block>
bool ReadReply(const std::vector<std::uint8_t>& payload, Block& block) {
  CSend send;
  if (!send.Init(ParamBlockTraits<Block>::kReplyCommand, kMomTag)) return false;
  if (!send.AddNext(payload.data(), static_cast<std::int32_t>(payload.size()))) return false;
  if (!send.EncodeCommand()) return false;
  CRecv_t recv;
  recv.Append(send.Data(), static_cast<std::size_t>(send.Length()));
  std::int16_t command = -1;
  if (!recv.CheckCommand(&command, kMomTag) || command != ParamBlockTraits<Block>::kReplyCommand) return false;
  return ReadParamBlock(recv, block);
}

template <class Block>
std::vector<std::uint8_t> WireOf(const Block& block, BlockForm form) {
  CSend send;
  if (!send.Init(0, kMomTag) || !AppendParamBlock(send, block, form)) return {};
  return PayloadOf(send);
}

// Deterministic bytes 1..255 (never 0, so a field that was read differs from an empty one).
inline std::vector<std::uint8_t> NonZeroBytes(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> out(count);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(1 + x % 255);
  }
  return out;
}
