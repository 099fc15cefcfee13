// The control's cached parameter blocks, reached by kind, and which block field each block
// property reads and writes.
#pragma once

#include <cstdint>

#include "corvane/core/BlockLayout.h"
#include "corvane/core/ControlState.h"

namespace corvane {

// The control's copy of a block; null for the status replies, which are not cached.
inline std::uint8_t* CachedBlock(ControlState& s, BlockKind kind) {
  switch (kind) {
    case BlockKind::Management: return s.ManagementParams.bytes.data();
    case BlockKind::Net2: return s.Net2Params.bytes.data();
    case BlockKind::Mail2: return s.Mail2Params.bytes.data();
    case BlockKind::WLan: return s.WLanParams.bytes.data();
    case BlockKind::Ftp2: return s.Ftp2Params.bytes.data();
    case BlockKind::Datetime: return s.DatetimeParams.bytes.data();
    case BlockKind::OtherDevices: return s.OtherDevicesParams.bytes.data();
    case BlockKind::DdnsStatusReply:
    case BlockKind::UpnpStatusReply: break;
  }
  return nullptr;
}

// The block and field name (index 0) of a block property; null for any other dispid.
const char* BlockFieldOfProperty(int dispid, BlockKind& block);

}  // namespace corvane
