#pragma once
// The camera's parameter blocks and status replies on the "MO_M" wire. A block travels as the
// packed sequence of its fields; both directions walk the block's one layout (BlockLayout.h), so
// the control's copy, the reader and the writer cannot disagree on where a field lies.
#include <cstdint>

#include "codec/PacketCodec.h"
#include "corvane/core/BlockLayout.h"
#include "corvane/core/MomCommands.h"

namespace corvane {

// The reply form comes from the camera; the set form goes to it. They differ only in that a
// ManagementParams set leaves out Model, SysVersion and AppVersion and that a WLanParams set
// carries WpaPSK with 65 bytes instead of 64.
enum class BlockForm { Reply, Set };

// Reads a reply from the payload of the packet that recv.CheckCommand last accepted, field by
// field, into `block` (the copy of that kind, BlockSize(kind) bytes). The copy is zero-filled
// first. Optional fields missing from the end of the payload stay zero; once a field is missing
// (the payload ends before it, or inside it) every later field counts as missing too. Returns
// false, with the copy zero-filled again, when a required field is missing: the reply is then
// dropped. Bytes after the last field are ignored.
bool ReadBlockReply(CRecv_t& recv, BlockKind kind, std::uint8_t* block);

// Appends every field of the given form to a packet started with CSend::Init. False when the
// packet could not grow (nothing is appended after the first failure).
bool AppendBlock(CSend& send, BlockKind kind, const std::uint8_t* block, BlockForm form);

// Builds the whole "MO_M" set packet of a block (Init with its set command, the set form,
// EncodeCommand), ready for CSend::Send_t. False for the status replies, which are never set.
bool BuildSetPacket(CSend& send, BlockKind kind, const std::uint8_t* block);

template <BlockKind K>
bool ReadBlockReply(CRecv_t& recv, BlockImage<K>& image) {
  return ReadBlockReply(recv, K, image.bytes.data());
}
template <BlockKind K>
bool AppendBlock(CSend& send, const BlockImage<K>& image, BlockForm form) {
  return AppendBlock(send, K, image.bytes.data(), form);
}
template <BlockKind K>
bool BuildSetPacket(CSend& send, const BlockImage<K>& image) {
  return BuildSetPacket(send, K, image.bytes.data());
}

}  // namespace corvane
