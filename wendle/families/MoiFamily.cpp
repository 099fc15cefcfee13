/*
 * Builds and reads binary packets made of a fixed header and a payload whose fields sit at fixed
 * offsets. Both builders clear the whole buffer first and then write just the fields that matter,
 * so the helpers rely on that clearing for their padding. The parser checks command and announced
 * length before it touches the payload, then fills the record. A set is not a difference: it
 * carries the new record's Mac, addresses and port together with the account, and the old record
 * plays no part.
 */
#include "wendle/families/MoiFamily.h"

#include <algorithm>
#include <cstring>

#include "wendle/families/AnsiText.h"
#include "wendle/families/DevConversions.h"

namespace {

constexpr std::uint16_t kCommandSearch = 0;
constexpr std::uint16_t kCommandSearchReply = 1;
constexpr std::uint16_t kCommandSetNetwork = 2;
// The set uses this width for Mac, user and password alike, which is why their offsets 4, 17 and
// 30 lie 13 apart and the addresses begin at 43.
constexpr std::size_t kIdSize = 13;
constexpr std::size_t kAliasSize = 21;
constexpr std::size_t kDdnsSize = 65;

// Offsets in a reply payload.
constexpr std::size_t kReplyAlias = 13;
constexpr std::size_t kReplyIp = 34;
constexpr std::size_t kReplyMask = 38;
constexpr std::size_t kReplyGateway = 42;
// Eight bytes lie between this offset and the next field; the parser reads one address, at the
// start of them.
constexpr std::size_t kReplyDns = 46;
constexpr std::size_t kReplySysver = 54;
constexpr std::size_t kReplyAppver = 58;
constexpr std::size_t kReplyPort = 62;
// Lies just past the end of a 64-byte payload. This field and the two behind it are read only in
// the 195-byte form, which the last one fills exactly: 130 + 65 = 195.
constexpr std::size_t kReplyDhcp = 64;
constexpr std::size_t kReplyDdnsHost = 65;
constexpr std::size_t kReplyDdnsUser = 130;

void PutLE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLE32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The top byte is cast before the shift because a promoted int shifted by 24 would reach the sign
// bit for values from 0x80 up; the lower three bytes cannot.
std::uint32_t GetLE32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Tag, command, zero scramble flag and key, payload length; the length copy stays 0.
void PutHeader(std::uint8_t* buffer, std::uint16_t command, std::uint32_t payloadLength) {
  // Writes bytes 0 to 5 and 15 to 18 only. The rest of the header is zero because the caller
  // cleared the buffer.
  std::memcpy(buffer, "MO_I", 4);
  PutLE16(buffer + 4, command);
  PutLE32(buffer + 15, payloadLength);
}

// A text cut to the field width and zero-padded: a text of the full width has no terminating zero.
void PutField(std::uint8_t* field, std::size_t width, const std::string& text) {
  // Nothing is written behind a shorter text; the padding is the caller's cleared buffer.
  std::memcpy(field, text.data(), std::min(text.size(), width));
}

std::string DottedVersion(const std::uint8_t* v) { return BytesToIp(v); }

bool IsMoiReply(const std::uint8_t* data, std::size_t size) { return HasPrefix(data, size, "MO_I"); }

bool SetMoiEntry(IDatagramSocket& socket, const SetRoute& route, const std::string& user,
                 const std::string& password, const TDevInfo& newRecord, const TDevInfo& oldRecord) {
  return SetMoi(socket, route.port, user, password, newRecord, oldRecord);
}

}  // namespace

std::size_t BuildMoiSearchPacket(std::uint8_t buffer[kMoiBufferSize]) {
  std::memset(buffer, 0, kMoiBufferSize);
  PutHeader(buffer, kCommandSearch, 4);
  buffer[kMoiHeaderSize + 3] = 1;  // lead word 0x01000000
  return kMoiSearchSize;
}

std::size_t BuildMoiSetPacket(const std::string& user, const std::string& password, const TDevInfo& n,
                              std::uint8_t buffer[kMoiBufferSize]) {
  std::memset(buffer, 0, kMoiBufferSize);
  // The header announces the payload alone: 84 - 23 = 61.
  PutHeader(buffer, kCommandSetNetwork, static_cast<std::uint32_t>(kMoiSetSize - kMoiHeaderSize));
  std::uint8_t* payload = buffer + kMoiHeaderSize;  // lead word stays 0
  PutField(payload + 4, kIdSize, n.Mac);
  PutField(payload + 17, kIdSize, user);
  PutField(payload + 30, kIdSize, password);
  // The first address that fails ends the chain and leaves the buffer half filled, so a result of
  // 0 means its content must not be used.
  if (!IpTextToBytes(n.IP, payload + 43) || !IpTextToBytes(n.Mask, payload + 47) ||
      !IpTextToBytes(n.Gateway, payload + 51) || !IpTextToBytes(n.Dns1, payload + 55)) {
    return 0;
  }
  // High byte first, unlike the header's numbers: 8080 is 0x1F90 and goes out as 1F 90.
  payload[59] = static_cast<std::uint8_t>(n.HttpPort >> 8);  // network order
  payload[60] = static_cast<std::uint8_t>(n.HttpPort);
  return kMoiSetSize;
}

bool SendMoiSearch(std::uint16_t port, IDatagramSocket& socket) {
  std::uint8_t buffer[kMoiBufferSize];
  const std::size_t size = BuildMoiSearchPacket(buffer);
  socket.SendTo(kBroadcastAddress, port, buffer, size);  // a send error is swallowed
  return true;
}

bool ParseMoi(const std::uint8_t* data, std::size_t size, TDevInfo* record) {
  // Command and length are read at offsets 4 and 15, so the whole header must be there first.
  if (size < kMoiHeaderSize) return false;
  const std::uint16_t command = static_cast<std::uint16_t>(data[4] | (data[5] << 8));
  const std::uint32_t payloadLength = GetLE32(data + 15);
  if (command != kCommandSearchReply) return false;
  // Even the shortest accepted payload covers the port at 62 and 63, so the common fields need no
  // checks of their own. The fixed choices also keep the sum below small.
  if (payloadLength != 64 && payloadLength != 65 && payloadLength != 195) return false;
  // Every field must be in the datagram; a reply cut short is dropped, trailing bytes are ignored.
  if (size < kMoiHeaderSize + payloadLength) return false;

  const std::uint8_t* p = data + kMoiHeaderSize;
  record->Family = kFamilyMoi;
  record->Mac = FieldText(p, kIdSize);
  record->MacNormalized = NormalizeMac(record->Mac);
  const std::string alias = FieldText(p + kReplyAlias, kAliasSize);
  // The alias is bounded by its field first and converted afterwards, so the conversion gets the
  // bounded text and not the raw field.
  record->Name = Utf8ToAnsi(reinterpret_cast<const std::uint8_t*>(alias.data()), alias.size());
  record->IP = BytesToIp(p + kReplyIp);
  record->Mask = BytesToIp(p + kReplyMask);
  record->Gateway = BytesToIp(p + kReplyGateway);
  record->Dns1 = BytesToIp(p + kReplyDns);
  // The system version must come first, because MoiVersionAccepted looks at the front of this
  // text.
  record->Version = DottedVersion(p + kReplySysver) + ":" + DottedVersion(p + kReplyAppver);
  record->HttpPort = static_cast<std::uint16_t>((p[kReplyPort] << 8) | p[kReplyPort + 1]);
  // The two shorter forms stay at fixed mode; for a 65-byte payload the byte at offset 64 is
  // present but not read.
  record->IpMode = kIpModeFixed;
  if (payloadLength == 195) {
    if (p[kReplyDhcp] == 1) record->IpMode = kIpModeDhcp;
    record->DdnsHost = FieldText(p + kReplyDdnsHost, kDdnsSize);
    record->DdnsUser = FieldText(p + kReplyDdnsUser, kDdnsSize);
  }
  return true;
}

bool MoiVersionAccepted(const TDevInfo& record) {
  const std::string& v = record.Version;
  if (v.size() <= 1) return false;
  return v[0] == '4' || v[0] == '0' || v.compare(0, 2, "32") == 0 || v.compare(0, 2, "21") == 0;
}

bool SetMoi(IDatagramSocket& socket, std::uint16_t port, const std::string& user, const std::string& password,
            const TDevInfo& newRecord, const TDevInfo& /*oldRecord*/) {
  std::uint8_t buffer[kMoiBufferSize];
  const std::size_t size = BuildMoiSetPacket(user, password, newRecord, buffer);
  if (size == 0) return false;
  // Unlike the search, the set reports a send error to its caller.
  return socket.SendTo(kBroadcastAddress, port, buffer, size);
}

const FamilyEntry kMoiFamily = {
    kFamilyMoi,      5,           SearchWhen::EveryBurst, WendleEndpoint::UdpServer2, kMoiWendlePort,
    &SendMoiSearch,  &IsMoiReply, nullptr,                &ParseMoi,                  &MoiVersionAccepted,
    &SetMoiEntry,    AccountDialog::UserPreset, nullptr,
};
