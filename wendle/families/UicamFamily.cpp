/*
 * Finds and configures devices by UDP broadcast, using records of 520 bytes with fixed offsets and
 * a run of zero-ended strings behind them. A "uiv2" reply becomes a TDevInfo that also keeps the
 * padded raw bytes; a later set copies those bytes from the old record, puts the new values over
 * them and broadcasts the result as "uisp". A set therefore needs an old record that came through
 * ParseUiv2. BuildUispPacket holds all the checks and serves both the trial run before Apply and
 * the real send.
 */
#include "wendle/families/UicamFamily.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "wendle/families/DevConversions.h"

// UispSetCheck recognises this refusal by its address, so BuildUispPacket must return this very
// pointer and not another string with the same text.
const char* const kUispNoStoredReply = "no stored reply";

namespace {

constexpr std::size_t kStringCount = 7;
// Also the base of the string area: byte 52 counts from here and not from the start of the record,
// so a value of 54 puts the first string at offset 62.
constexpr std::size_t kMacOffset = 8;
constexpr std::size_t kPortOffset = 14;
constexpr std::size_t kAddressOffsets[5] = {16, 20, 24, 28, 32};  // IP, gateway, mask, DNS 1, DNS 2
constexpr std::size_t kMarkerOffset = 44;
constexpr std::size_t kStringOffsetByte = 52;
constexpr std::size_t kFlagsByte = 53;
constexpr std::size_t kModeByte = 54;
constexpr std::uint8_t kModeDhcpBit = 0x80;
constexpr std::uint8_t kModePppoeBit = 0x08;

// The buffer holds two digits and the closing zero; 0x0A gives "0A", so the version text built
// from two of these has a fixed width.
std::string Hex2(std::uint8_t b) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

// The value behind key up to the next "&" or the end; empty when the key does not occur.
std::string QueryValue(const std::string& text, const std::string& key) {
  // The keys passed in include their "=", so "username=" on "...?username=bob&userpwd=x&" starts
  // right at "bob" and stops before the next "&".
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size();
  const std::size_t to = text.find('&', from);
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Only the first colon splits: "a:b:c" gives "a" and "b:c". Without a colon the whole text is the
// head and the tail is empty.
void SplitAtColon(const std::string& text, std::string& head, std::string& tail) {
  const std::size_t colon = text.find(':');
  head = text.substr(0, colon);
  tail = colon == std::string::npos ? std::string() : text.substr(colon + 1);
}

// Example: received 0x93, new mode PPPoE, low bits 1. Masking keeps 0x10, the mode adds 0x08 and
// the low bits 0x01, which gives 0x19. A fixed address leaves both mode bits clear.
std::uint8_t ModeByte(std::uint8_t received, const TDevInfo& n) {
  std::uint8_t mode = 0;
  if (n.IpMode == kIpModeDhcp) mode = kModeDhcpBit;
  if (n.IpMode == kIpModePppoe) mode = kModePppoeBit;
  // Both mode bits and bits 0-2 are set anew; bits 4-6 stay as the device reported them.
  const std::uint8_t kept = received & static_cast<std::uint8_t>(~(kModeDhcpBit | kModePppoeBit | 0x07));
  return static_cast<std::uint8_t>(kept | mode | (n.UivByte54Low & 0x07));
}

std::uint8_t FlagsByte(std::uint8_t received, const TDevInfo& n) {
  std::uint8_t b = received;
  if (n.UivByte53Bit7 == 1) b |= 0x80;
  b |= static_cast<std::uint8_t>((n.UivByte53Bits45 & 0x03) << 4);
  b |= static_cast<std::uint8_t>(n.UivByte53Low & 0x0F);
  return b;
}

// Uses the same keys that ParseUiv2 looks up in string 4; the "&" behind each value is where
// QueryValue stops reading.
std::string DdnsRequest(const TDevInfo& n) {
  return "GET /api/userip.asp?username=" + n.DdnsUser + "&userpwd=" + n.DdnsPassword +
         "&tcpport=" + std::to_string(n.HttpPort) + "&lanip=" + n.IP + "&\r\n\r\n";
}

bool IsUiv2Reply(const std::uint8_t* data, std::size_t size) { return HasPrefix(data, size, "uiv2"); }

// Fits SetUisp to the signature of the family table. Of the route only the port matters, because
// the record is broadcast.
bool SetUispEntry(IDatagramSocket& socket, const SetRoute& route, const std::string& user,
                  const std::string& password, const TDevInfo& newRecord, const TDevInfo& oldRecord) {
  return SetUisp(socket, route.port, user, password, newRecord, oldRecord);
}

}  // namespace

bool SendUicamQuery(std::uint16_t port, IDatagramSocket& socket) {
  static const char kQuery[] = "uicam query";
  socket.SendTo(kBroadcastAddress, port, reinterpret_cast<const std::uint8_t*>(kQuery), sizeof kQuery - 1);
  return true;
}

void ReadUivStrings(const std::uint8_t* record, std::vector<std::string>& strings) {
  // Byte 52 is at most 255, so the first string starts at 263 or earlier, inside the record. Only
  // the later ones can run off its end.
  std::size_t at = kMacOffset + record[kStringOffsetByte];
  for (std::size_t i = 0; i < kStringCount; ++i) {
    // Empty strings fill up the count, so seven are appended in every case and callers may index
    // them without a size check.
    if (at >= kUivRecordSize) {
      strings.emplace_back();
      continue;
    }
    // The search is bounded by the record's end. A string without a zero byte takes the rest, and
    // the next start is then 521, which makes the remaining ones empty.
    const void* zero = std::memchr(record + at, 0, kUivRecordSize - at);
    const std::size_t end = zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - record)
                                 : kUivRecordSize;
    strings.emplace_back(reinterpret_cast<const char*>(record + at), end - at);
    at = end + 1;
  }
}

bool ParseUiv2(const std::uint8_t* data, std::size_t size, TDevInfo* record) {
  // Both tests come before the record is touched, so a refused reply leaves it as it was.
  if (!IsUiv2Reply(data, size) || size < kUivFixedSize) return false;
  // The zero padding lets a short reply be read like a full one. With 60 bytes received and byte
  // 52 at 54, the strings start at 62, in the padding, and all come out empty.
  auto raw = std::make_shared<std::vector<std::uint8_t>>(kUivRecordSize, 0);
  std::uint8_t* b = raw->data();
  std::memcpy(b, data, size < kUivRecordSize ? size : kUivRecordSize);

  TDevInfo& d = *record;
  d.Family = kFamilyUicam;
  d.Version = Hex2(b[4]) + "-" + Hex2(b[5]);
  d.Mac = MacToHex(b + kMacOffset);
  d.MacNormalized = NormalizeMac(d.Mac);
  // The port is sent high byte first: 0x1F, 0x90 is 0x1F90, or 8080.
  d.HttpPort = static_cast<std::uint16_t>((b[kPortOffset] << 8) | b[kPortOffset + 1]);
  d.IP = BytesToIp(b + kAddressOffsets[0]);
  d.Gateway = BytesToIp(b + kAddressOffsets[1]);
  d.Mask = BytesToIp(b + kAddressOffsets[2]);
  d.Dns1 = BytesToIp(b + kAddressOffsets[3]);
  d.Dns2 = BytesToIp(b + kAddressOffsets[4]);
  const std::uint8_t flags = b[kFlagsByte];
  // Bit 6 goes into none of the three fields; it survives only in the raw reply.
  d.UivByte53Bit7 = flags >> 7;
  d.UivByte53Bits45 = (flags >> 4) & 0x03;
  d.UivByte53Low = flags & 0x0F;
  const std::uint8_t mode = b[kModeByte];
  // The DHCP bit wins when a device reports both mode bits.
  d.IpMode = (mode & kModeDhcpBit) ? kIpModeDhcp : (mode & kModePppoeBit) ? kIpModePppoe : kIpModeFixed;
  d.UivByte54Low = mode & 0x07;

  std::vector<std::string> strings;
  ReadUivStrings(b, strings);
  d.DdnsHost = strings[2];
  d.DdnsUser = QueryValue(strings[4], "username=");
  d.DdnsPassword = QueryValue(strings[4], "userpwd=");
  if (!strings[5].empty()) SplitAtColon(strings[5], d.UivExtraHead, d.UivExtraTail);
  d.RawReply = std::move(raw);
  return true;
}

const char* BuildUispPacket(const TDevInfo& n, const TDevInfo& o, std::uint8_t packet[kUivRecordSize]) {
  // The fixed offsets below are read without further checks, so a stored reply of another size is
  // treated like none at all.
  if (!o.RawReply || o.RawReply->size() != kUivRecordSize) return kUispNoStoredReply;
  const std::uint8_t* raw = o.RawReply->data();
  const std::uint8_t stringOffset = raw[kStringOffsetByte];
  // Strings written below offset 62 would overwrite the fixed part.
  if (stringOffset < kUivLeastStringOffset) return kRefusedRecord;

  // The echoed strings come from the reply as received, before any byte is patched.
  std::vector<std::string> strings;
  ReadUivStrings(raw, strings);
  strings[1].clear();
  strings[2] = n.DdnsHost;
  strings[4] = DdnsRequest(n);
  const std::size_t start = kMacOffset + stringOffset;
  std::size_t length = 0;
  // Each string costs its length plus one zero byte. With byte 52 at 54 the strings start at 62
  // and may take 458 bytes together.
  for (const std::string& s : strings) length += s.size() + 1;
  if (start + length > kUivRecordSize) return kRefusedRecord;  // never a partial or overrunning record

  // The order must match kAddressOffsets, which pairs with it by index: gateway before mask.
  const std::string* addresses[5] = {&n.IP, &n.Gateway, &n.Mask, &n.Dns1, &n.Dns2};
  std::uint8_t bytes[5][4];
  for (int i = 0; i < 5; ++i) {
    // All addresses are converted before the first write, so a bad one is refused without a
    // half-patched packet.
    if (!IpTextToBytes(*addresses[i], bytes[i])) return kRefusedAddress;
  }

  // The whole reply is copied first; every later write patches it, so this must stay in front.
  std::memcpy(packet, raw, kUivRecordSize);
  std::memcpy(packet, "uisp", 4);
  HexToBytes(n.Mac, packet + kMacOffset, 6);
  packet[kPortOffset] = static_cast<std::uint8_t>(n.HttpPort >> 8);
  packet[kPortOffset + 1] = static_cast<std::uint8_t>(n.HttpPort);
  for (int i = 0; i < 5; ++i) std::memcpy(packet + kAddressOffsets[i], bytes[i], 4);
  packet[kMarkerOffset] = 0x80;
  packet[kFlagsByte] = FlagsByte(raw[kFlagsByte], n);
  packet[kModeByte] = ModeByte(raw[kModeByte], n);
  std::size_t at = start;
  for (const std::string& s : strings) {
    std::memcpy(packet + at, s.data(), s.size());
    at += s.size();
    packet[at++] = 0;
  }
  return nullptr;
}

// A trial build into a local packet that is thrown away. A missing stored reply is reported as no
// refusal here, though SetUisp will still return false for it.
const char* UispSetCheck(const std::string&, const std::string&, const TDevInfo& n, const TDevInfo& o) {
  std::uint8_t packet[kUivRecordSize];
  const char* refusal = BuildUispPacket(n, o, packet);
  return refusal == kUispNoStoredReply ? nullptr : refusal;
}

bool SetUisp(IDatagramSocket& socket, std::uint16_t port, const std::string&, const std::string&,
             const TDevInfo& n, const TDevInfo& o) {
  // The packet is built anew, so the checks hold even for a caller that did not ask UispSetCheck
  // first. The account arguments are not used.
  std::uint8_t packet[kUivRecordSize];
  if (BuildUispPacket(n, o, packet)) return false;
  return socket.SendTo(kBroadcastAddress, port, packet, kUivRecordSize);
}

// The set ignores user and password, which is why no account dialog is asked for this family.
const FamilyEntry kUicamFamily = {
    kFamilyUicam,    6,            SearchWhen::EveryBurst, WendleEndpoint::UdpServer3, kUicamPort,
    &SendUicamQuery, &IsUiv2Reply, nullptr,                &ParseUiv2,                 nullptr,
    &SetUispEntry,   AccountDialog::None,                  &UispSetCheck,
};
