// Where a session's protocol logic hands a finished packet (CSend after EncodeCommand). The link
// behind it sends with a bound; a send that fails or times out marks the link broken, and the
// session's loop ends the link at the end of the turn (the protocol logic does not examine sends).
#pragma once

#include "codec/PacketCodec.h"

namespace corvane {

class PacketSender {
 public:
  virtual ~PacketSender() = default;
  virtual void SendPacket(const CSend& packet) = 0;
};

}  // namespace corvane
