#include "corvane/core/ParamBlocks.h"

#include <cstring>

namespace corvane {

bool ReadBlockReply(CRecv_t& recv, BlockKind kind, std::uint8_t* block) {
  const BlockLayout& layout = LayoutOf(kind);
  std::memset(block, 0, layout.size);
  bool ended = false;
  for (const BlockField& f : layout.fields) {
    // Once one field is missing, every later one counts as missing too, even a shorter one that
    // the remaining bytes could hold: those bytes belong to the cut field.
    if (!ended && recv.GetNext(block + f.offset, static_cast<std::int32_t>(f.replyWidth))) continue;
    ended = true;
    if (f.need == FieldNeed::Required) {
      std::memset(block, 0, layout.size);
      return false;
    }
  }
  return true;
}

bool AppendBlock(CSend& send, BlockKind kind, const std::uint8_t* block, BlockForm form) {
  for (const BlockField& f : LayoutOf(kind).fields) {
    const std::size_t width = form == BlockForm::Reply ? f.replyWidth : f.setWidth;
    if (width == 0) continue;  // read-only: never sent back
    if (!send.AddNext(block + f.offset, static_cast<std::int32_t>(width))) return false;
  }
  return true;
}

bool BuildSetPacket(CSend& send, BlockKind kind, const std::uint8_t* block) {
  const BlockLayout& layout = LayoutOf(kind);
  if (layout.setCommand == 0) return false;
  return send.Init(layout.setCommand, kMomTag) && AppendBlock(send, kind, block, BlockForm::Set) &&
         send.EncodeCommand();
}

}  // namespace corvane
