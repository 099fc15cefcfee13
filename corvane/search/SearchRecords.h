// A camera's search reply as the control keeps it (SearchRecord), and the test that tells whether
// the camera lies in the subnet of one of the computer's interfaces.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/PacketCodec.h"
#include "corvane/core/HeapObjects.h"

namespace corvane {

// One row of the computer's IPv4 address table, both values in network order.
struct InterfaceAddress {
  std::uint32_t address;
  std::uint32_t mask;
};

// Reads the datagram attached to `reply` (CRecv_u::Recv(data, length)): it must be a whole "MO_I"
// packet with command 1 whose payload holds the 64 bytes of a camera description; longer payloads
// are read up to those 64 bytes. False drops the datagram; `record` is then left as it was.
bool ReadSearchRecord(CRecv_u& reply, SearchRecord& record);

// 1 when some row has (row address AND row mask) equal to (camera ip AND camera mask), else 0.
std::uint8_t SameSubnet(const SearchRecord& record, const std::vector<InterfaceAddress>& rows);

}  // namespace corvane
