/*
 * Turns requests of this channel into packets and replies into structs, one field at a time in
 * wire order. The builders chain Init, AddNext and EncodeCommand with &&, so the first failure
 * ends the build with false. The readers need a datagram that CheckCommand has already accepted,
 * because GetNext has no cursor before that.
 */
#include "codec/MoiPayloads.h"

bool BuildMoiSearch(CSend& packet) {
  return packet.Init(MOIP_CMD_SEARCH, MOIP_INIT_FLAG) && packet.AddNext(kMoiLeadWord) && packet.EncodeCommand();
}

bool BuildMoiSetNetwork(CSend& packet, const MoiSetNetworkRequest& r) {
  return packet.Init(MOIP_CMD_SET_NETWORK, MOIP_INIT_FLAG) && packet.AddNext(r.lead_word) &&
         packet.AddNext(r.id, kMoiIdSize) && packet.AddNext(r.user, kMoiIdSize) &&
         packet.AddNext(r.pwd, kMoiIdSize) && packet.AddNext(&r.ip, 4) && packet.AddNext(&r.mask, 4) &&
         packet.AddNext(&r.gateway, 4) && packet.AddNext(&r.dns, 4) && packet.AddNext(&r.port, 2) &&
         packet.EncodeCommand();
}

bool ReadMoiSearchReply(CRecv_u& d, MoiSearchReply* out) {
  if (!out) return false;
  // Fields are read into a local first, so a reply that ends early leaves *out untouched.
  MoiSearchReply r;
  // Addresses and the port are copied as raw bytes so that they keep their network order on any host.
  if (!d.GetNext(r.id, kMoiIdSize) || !d.GetNext(r.alias, kMoiAliasSize)) return false;
  if (!d.GetNext(&r.ip, 4) || !d.GetNext(&r.mask, 4) || !d.GetNext(&r.gateway, 4) ||
      !d.GetNext(&r.dns, 4) || !d.GetNext(&r.reserved, 4))
    return false;
  if (!d.GetNext(r.sysver, 4) || !d.GetNext(r.appver, 4) || !d.GetNext(&r.port, 2)) return false;
  *out = r;
  return true;
}

bool ReadMoiSetResult(CRecv_u& d, MoiSetNetworkResult* out) {
  if (!out) return false;
  std::int16_t v;
  if (!d.GetNext(&v)) return false;
  out->result = v;
  return true;
}
