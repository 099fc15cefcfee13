#pragma once
// Helpers for the parameter-block tests: a reply goes through a real "MO_M" packet and the stream
// parser, a block comes back out as the payload bytes of a packet, and fields are set and read by
// their names in the block's layout.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/PacketCodec.h"
#include "corvane/core/ParamBlocks.h"

namespace corvane::test {

inline std::vector<std::uint8_t> PayloadOf(const CSend& send) {
  if (send.Length() < kMoHeaderSize) return {};
  return std::vector<std::uint8_t>(send.Data() + kMoHeaderSize, send.Data() + send.Length());
}

// Wraps the payload in a reply packet, feeds it to a stream parser and reads the block from it.
template <BlockKind K>
bool ReadReply(const std::vector<std::uint8_t>& payload, BlockImage<K>& block) {
  CSend send;
  const std::int16_t reply = LayoutOf(K).replyCommand;
  if (!send.Init(reply, kMomTag)) return false;
  if (!send.AddNext(payload.data(), static_cast<std::int32_t>(payload.size()))) return false;
  if (!send.EncodeCommand()) return false;
  CRecv_t recv;
  recv.Append(send.Data(), static_cast<std::size_t>(send.Length()));
  std::int16_t command = -1;
  if (!recv.CheckCommand(&command, kMomTag) || command != reply) return false;
  return ReadBlockReply(recv, block);
}

template <BlockKind K>
std::vector<std::uint8_t> WireOf(const BlockImage<K>& block, BlockForm form) {
  CSend send;
  if (!send.Init(0, kMomTag) || !AppendBlock(send, block, form)) return {};
  return PayloadOf(send);
}

// Sets and reads fields by name, through the layout.
template <BlockKind K>
struct Fields {
  BlockImage<K> image;

  Fields& Num(const char* name, std::uint32_t value, int index = 0, std::size_t element = 0) {
    WriteFieldNumber(FieldOf(K, name, index), image.bytes.data(), value, element);
    return *this;
  }
  Fields& Text(const char* name, const std::string& text, int index = 0) {
    WriteFieldText(FieldOf(K, name, index), image.bytes.data(), text);
    return *this;
  }
  // Raw bytes at a field's start (texts without a NUL, bytes after a terminator).
  Fields& Raw(const char* name, const std::vector<std::uint8_t>& bytes, int index = 0, std::size_t at = 0) {
    const BlockField& f = FieldOf(K, name, index);
    for (std::size_t i = 0; i < bytes.size() && at + i < f.width; ++i) image.bytes[f.offset + at + i] = bytes[i];
    return *this;
  }
};

template <BlockKind K>
std::uint32_t NumOf(const BlockImage<K>& block, const char* name, int index = 0, std::size_t element = 0) {
  std::uint32_t v = 0;
  ReadFieldNumber(FieldOf(K, name, index), block.bytes.data(), v, element);
  return v;
}
template <BlockKind K>
std::int32_t SignedOf(const BlockImage<K>& block, const char* name, int index = 0) {
  return static_cast<std::int32_t>(NumOf(block, name, index));
}
template <BlockKind K>
std::string TextOf(const BlockImage<K>& block, const char* name, int index = 0) {
  return ReadFieldText(FieldOf(K, name, index), block.bytes.data());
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

using ManagementBlock = BlockImage<BlockKind::Management>;
using Net2Block = BlockImage<BlockKind::Net2>;
using Mail2Block = BlockImage<BlockKind::Mail2>;
using WLanBlock = BlockImage<BlockKind::WLan>;
using Ftp2Block = BlockImage<BlockKind::Ftp2>;
using DatetimeBlock = BlockImage<BlockKind::Datetime>;
using OtherDevicesBlock = BlockImage<BlockKind::OtherDevices>;
using DdnsBlock = BlockImage<BlockKind::DdnsStatusReply>;
using UpnpBlock = BlockImage<BlockKind::UpnpStatusReply>;

// Every block kind as a type, for typed tests over all blocks and replies.
template <BlockKind K>
struct KindTag {
  static constexpr BlockKind kind = K;
};
using AllBlockKinds =
    ::testing::Types<KindTag<BlockKind::Management>, KindTag<BlockKind::Net2>, KindTag<BlockKind::Mail2>,
                     KindTag<BlockKind::WLan>, KindTag<BlockKind::Ftp2>, KindTag<BlockKind::Datetime>,
                     KindTag<BlockKind::OtherDevices>, KindTag<BlockKind::DdnsStatusReply>,
                     KindTag<BlockKind::UpnpStatusReply>>;

}  // namespace corvane::test
