/*
 * Turns a search reply into a SearchRecord and compares its subnet with the computer's interfaces.
 * The record is written only after the command and payload checks pass, so a rejected reply leaves
 * it untouched.
 */
#include "corvane/search/SearchRecords.h"

#include <cstring>

#include "codec/MoiPayloads.h"

namespace corvane {

bool ReadSearchRecord(CRecv_u& reply, SearchRecord& record) {
  std::int16_t command = -1;
  if (!reply.CheckCommand(&command, MOIP_INIT_FLAG) || command != MOIP_CMD_SEARCH_REPLY) return false;
  MoiSearchReply fields;
  if (!ReadMoiSearchReply(reply, &fields)) return false;
  static_assert(sizeof record.id == sizeof fields.id && sizeof record.alias == sizeof fields.alias,
                "the record keeps the reply's text fields whole");
  std::memcpy(record.id, fields.id, sizeof record.id);
  std::memcpy(record.alias, fields.alias, sizeof record.alias);
  record.ip = fields.ip;
  record.mask = fields.mask;
  record.gateway = fields.gateway;
  record.dns = fields.dns;
  // The port travels in network order; its two bytes were copied as they came.
  const auto* port = reinterpret_cast<const std::uint8_t*>(&fields.port);
  // High byte first, whatever the computer's byte order: bytes 0x27 0x10 give 10000.
  record.port = static_cast<std::uint16_t>((port[0] << 8) | port[1]);
  std::memcpy(&record.sysver, fields.sysver, 4);
  std::memcpy(&record.appver, fields.appver, 4);
  // Starting value; RunSearch sets it again once it has tried to read the interface table.
  record.same_subnet = 1;
  return true;
}

std::uint8_t SameSubnet(const SearchRecord& record, const std::vector<InterfaceAddress>& rows) {
  // Each side is masked with its own mask, and with both in network order no byte swapping is
  // needed.
  const std::uint32_t camera = record.ip & record.mask;
  for (const InterfaceAddress& row : rows)
    if ((row.address & row.mask) == camera) return 1;
  return 0;
}

}  // namespace corvane
