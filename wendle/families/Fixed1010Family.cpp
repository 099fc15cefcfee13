/*
 * Finds and configures devices through binary datagrams that start with 10 10 and carry a type in
 * the next two bytes. The exchange has two stages: the search asks for summaries, the pre-step
 * answers a summary by requesting details, and only the detail reply becomes a record. A set sends
 * two device blocks, the old values and then the new. Parse1010 and WriteBlock use the same block
 * offsets, so a layout change must suit both. Nothing is stored between the stages; the request is
 * built from the summary alone.
 */
#include "wendle/families/Fixed1010Family.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "wendle/families/DevConversions.h"

namespace {

// Offsets inside the device block.
constexpr std::size_t kIp = 0, kMask = 16, kGateway = 32, kDns1 = 48, kDns2 = 64, kAddressWidth = 16;
// The HTTP port takes three words at 80, 82 and 84, then come the data port at 86, six MAC bytes
// to 93, a word at 94, seven id bytes to 102 and the mode byte.
constexpr std::size_t kHttpPort = 80, kDataPort = 86, kMac = 88, kWord94 = 94, kDeviceId = 96, kMode = 103;
constexpr std::size_t kName = 104, kNameWidth = 24;
// Dynamic-DNS texts of a detail reply: offset from the datagram's start and field width.
constexpr std::size_t kDdnsHost = 136 + 6, kDdnsHostWidth = 130;
// The user field starts at 272, where the host field ends (142 + 130); the password follows at
// 336.
constexpr std::size_t kDdnsUser = 136 + 136, kDdnsUserWidth = 64;
constexpr std::size_t kDdnsPassword = 136 + 200, kDdnsPasswordWidth = 64;

bool IsType(const std::uint8_t* data, std::size_t size, std::uint8_t low, std::uint8_t high) {
  return size >= 4 && data[0] == 0x10 && data[1] == 0x10 && data[2] == low && data[3] == high;
}

std::uint16_t GetLE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void PutLE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// A text field of the datagram, bounded by its width and by the datagram's end.
std::string TextAt(const std::uint8_t* data, std::size_t size, std::size_t offset, std::size_t width) {
  // Must come before the subtraction below, which would wrap around for an offset past the end.
  if (offset >= size) return {};
  return FieldText(data + offset, std::min(width, size - offset));
}

// Cuts text at the width and writes no padding, so the field must be zeroed beforehand, as
// WriteBlock does.
void PutText(std::uint8_t* field, std::size_t width, const std::string& text) {
  std::memcpy(field, text.data(), std::min(text.size(), width));
}

void WriteBlock(const TDevInfo& d, std::uint8_t* block) {
  std::memset(block, 0, k1010BlockSize);
  PutText(block + kIp, kAddressWidth, d.IP);  // 16 characters fill the field without a zero byte
  PutText(block + kMask, kAddressWidth, d.Mask);
  PutText(block + kGateway, kAddressWidth, d.Gateway);
  PutText(block + kDns1, kAddressWidth, d.Dns1);
  PutText(block + kDns2, kAddressWidth, d.Dns2);
  // The same port goes into all three words; Parse1010 reads only the first.
  for (std::size_t at : {kHttpPort, kHttpPort + 2, kHttpPort + 4}) PutLE16(block + at, d.HttpPort);
  PutLE16(block + kDataPort, d.DataPort);
  HexToBytes(d.Mac, block + kMac, 6);
  PutLE16(block + kWord94, d.Word94);
  HexToBytes(d.DeviceId, block + kDeviceId, 7);
  // Only fixed mode gives 0; PPPoE is written as 1 like DHCP and would be read back as DHCP.
  block[kMode] = d.IpMode == kIpModeFixed ? 0 : 1;
  PutText(block + kName, kNameWidth - 1, d.Name);  // the field keeps its zero byte
}

// Looks at the first two bytes only, so summaries and details both match; the pre-step and the
// reader tell them apart.
bool Is1010Datagram(const std::uint8_t* data, std::size_t size) {
  return size > 2 && data[0] == 0x10 && data[1] == 0x10;
}

bool Request1010DetailStep(const std::uint8_t* data, std::size_t size, IEndpointSockets* sockets) {
  IDatagramSocket* socket = sockets ? sockets->Socket(WendleEndpoint::UdpServer5) : nullptr;
  if (!socket) return IsType(data, size, 0x01, 0x8F);  // a summary yields no device either way
  return Request1010Detail(data, size, k1010Port, *socket);
}

bool Set1010Entry(IDatagramSocket& socket, const SetRoute& route, const std::string& user,
                  const std::string& password, const TDevInfo& newRecord, const TDevInfo& oldRecord) {
  return Set1010(socket, route.port, user, password, newRecord, oldRecord);
}

}  // namespace

bool Send1010Search(std::uint16_t port, IDatagramSocket& socket) {
  const std::uint8_t search[k1010SearchSize] = {0x10, 0x10, 0x01, 0x0F, 0, 0, 0, 0};
  socket.SendTo(kBroadcastAddress, port, search, sizeof search);  // a send error is swallowed
  return true;
}

bool Build1010DetailRequest(const std::uint8_t* data, std::size_t size,
                            std::uint8_t request[k1010DetailRequestSize]) {
  // Both tests must pass before the copy below reads a block from offset 12, as the datagram can
  // have any length.
  if (!IsType(data, size, 0x01, 0x8F) || size < k1010SummarySize) return false;
  request[0] = data[0];
  request[1] = data[1];
  request[2] = 0x0F;
  request[3] = 0x0F;
  request[4] = data[4];
  request[5] = data[5];
  PutLE16(request + 6, k1010BlockSize);
  std::memcpy(request + k1010HeaderSize, data + 12, k1010BlockSize);
  return true;
}

bool Request1010Detail(const std::uint8_t* data, std::size_t size, std::uint16_t port, IDatagramSocket& socket) {
  std::uint8_t request[k1010DetailRequestSize];
  if (!Build1010DetailRequest(data, size, request)) return false;
  socket.SendTo(kBroadcastAddress, port, request, sizeof request);  // a send error is swallowed
  return true;
}

bool Parse1010(const std::uint8_t* data, std::size_t size, TDevInfo* record) {
  if (!IsType(data, size, 0x0F, 0x8F) || size < k1010DetailSize) return false;
  const std::uint8_t* b = data + k1010HeaderSize;
  TDevInfo& d = *record;
  d.SubType = 0;
  d.Family = kFamily1010;
  d.IP = FieldText(b + kIp, kAddressWidth);
  d.Mask = FieldText(b + kMask, kAddressWidth);
  d.Gateway = FieldText(b + kGateway, kAddressWidth);
  d.Dns1 = FieldText(b + kDns1, kAddressWidth);
  d.Dns2 = FieldText(b + kDns2, kAddressWidth);
  d.HttpPort = GetLE16(b + kHttpPort);
  d.DataPort = GetLE16(b + kDataPort);
  d.Mac = MacToHex(b + kMac);
  d.MacNormalized = NormalizeMac(d.Mac);
  d.Word94 = GetLE16(b + kWord94);
  d.DeviceId = IdToHex(b + kDeviceId);
  d.IpMode = b[kMode] == 0 ? kIpModeFixed : kIpModeDhcp;
  d.Name = FieldText(b + kName, kNameWidth);
  // These three go through TextAt because a reply may end before them; a field beyond the end
  // gives an empty text.
  d.DdnsHost = TextAt(data, size, kDdnsHost, kDdnsHostWidth);
  d.DdnsUser = TextAt(data, size, kDdnsUser, kDdnsUserWidth);
  d.DdnsPassword = TextAt(data, size, kDdnsPassword, kDdnsPasswordWidth);
  return true;
}

void Build1010Set(const TDevInfo& n, const TDevInfo& o, std::uint8_t datagram[k1010SetSize]) {
  const std::uint8_t header[k1010HeaderSize] = {0x10, 0x10, 0x02, 0x0F, 0, 0, 0x00, 0x01};
  std::memcpy(datagram, header, sizeof header);
  // Both blocks are rebuilt from the records, the old one first; swapping the calls would send the
  // new values in the old one's place.
  WriteBlock(o, datagram + k1010HeaderSize);
  WriteBlock(n, datagram + k1010HeaderSize + k1010BlockSize);
}

bool Set1010(IDatagramSocket& socket, std::uint16_t port, const std::string&, const std::string&,
             const TDevInfo& n, const TDevInfo& o) {
  std::uint8_t datagram[k1010SetSize];
  Build1010Set(n, o, datagram);
  return socket.SendTo(kBroadcastAddress, port, datagram, sizeof datagram);
}

const FamilyEntry k1010Family = {
    kFamily1010,     9,                SearchWhen::EveryBurst,  WendleEndpoint::UdpServer5, k1010Port,
    &Send1010Search, &Is1010Datagram,  &Request1010DetailStep,  &Parse1010,                 nullptr,
    &Set1010Entry,   AccountDialog::None, nullptr,
};
