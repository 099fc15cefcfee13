/*
 * Exchanges datagrams of one fixed size that hold a five-byte prefix followed by items of tag,
 * length and value. The query lists the whole item table with zeroed values; a reply is walked
 * item by item into a copy of the record, which replaces the caller's only when the walk succeeds.
 * A set names the device by its old Mac, appends the items that differ and ends with the IP mode.
 * The append helpers move one shared cursor, so the order of calls is the order on the wire.
 */
#include "wendle/families/Sq610Family.h"

#include <chrono>
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "wendle/families/DevConversions.h"

namespace {

// The query's items, in order; the configuration writer takes its items from the same table.
const Sq610Item kItems[] = {
    {kSq610Mac, 6},       {kSq610Name, 16},        {kSq610Version, 16}, {kSq610Ip, 4},
    {kSq610Mask, 4},      {kSq610Gateway, 4},      {kSq610HttpPort, 4}, {kSq610IpMode, 4},
    {kSq610DdnsUser, 16}, {kSq610DdnsPassword, 16}, {kSq610Dns1, 4},    {kSq610Dns2, 4},
    {kSq610DdnsHost, 30}, {kSq610PortInUrl, 1},
};

// Looking items up by tag keeps each length in one place, so query and set cannot disagree about
// the width of an item.
const Sq610Item& Item(std::uint8_t tag) {
  for (const Sq610Item& item : kItems) {
    if (item.tag == tag) return item;
  }
  return kItems[0];  // not reached: every tag used below is in the table
}

const char kPrefix[] = "SQ610";
// Leaves out the terminating zero of the array, which is six bytes long. A zero byte there would
// read as the end of the items.
constexpr std::size_t kPrefixSize = 5;

// A longer text is cut and a shorter one zero-padded to the item's length: a 20-character name
// loses its last 4 characters in a 16-byte item. The buffer holds any length that one byte can
// state.
void AppendText(std::uint8_t*& cursor, std::uint8_t tag, const std::string& text) {
  const Sq610Item& item = Item(tag);
  std::uint8_t value[255] = {};
  std::memcpy(value, text.data(), std::min<std::size_t>(text.size(), item.length));
  AppendTlv(cursor, item, value);
}

// Converts before appending, so a text that is no address leaves cursor and datagram untouched.
bool AppendAddress(std::uint8_t*& cursor, std::uint8_t tag, const std::string& text) {
  std::uint8_t value[4];
  if (!IpTextToBytes(text, value)) return false;
  AppendTlv(cursor, Item(tag), value);
  return true;
}

// Two byte pairs carry the mode: PPPoE is 01 01 FF FF, DHCP is FF FF 01 01, and any other mode
// stays FF FF FF FF.
void AppendIpMode(std::uint8_t*& cursor, std::uint8_t mode) {
  std::uint8_t value[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  if (mode == kIpModePppoe) {
    value[0] = value[1] = 1;
  } else if (mode == kIpModeDhcp) {
    value[2] = value[3] = 1;
  }
  AppendTlv(cursor, Item(kSq610IpMode), value);
}

// Looks at the first byte of each pair. PPPoE wins if both are 1, and anything else counts as
// fixed.
std::uint8_t ReadIpMode(const std::uint8_t* value) {
  if (value[0] == 1) return kIpModePppoe;
  if (value[2] == 1) return kIpModeDhcp;
  return kIpModeFixed;
}

// Bytes an item of the tag must carry for the reader to decode it.
std::size_t NeededLength(std::uint8_t tag) {
  switch (tag) {
    case kSq610Mac: return 6;
    case kSq610Ip: case kSq610Mask: case kSq610Gateway: case kSq610Dns1: case kSq610Dns2: return 4;
    case kSq610HttpPort: return 2;
    // ReadIpMode looks no further than the third byte, so an item one byte short of the table's
    // length is still accepted.
    case kSq610IpMode: return 3;
    case kSq610PortInUrl: return 1;
    default: return 0;  // texts read what the item holds; unknown tags are skipped
  }
}

// Reads the binary values without looking at the length, so the caller must first have checked it
// against NeededLength and the end of the datagram.
void DecodeItem(std::uint8_t tag, const std::uint8_t* value, std::size_t length, TDevInfo* record) {
  // Bounded by the item's own length as well as the field width, so a short item does not pull in
  // bytes of the next one.
  auto text = [&](std::size_t width) { return FieldText(value, std::min(length, width)); };
  switch (tag) {
    case kSq610Mac:
      record->Mac = MacToHex(value);
      record->MacNormalized = NormalizeMac(record->Mac);
      break;
    case kSq610Name: record->Name = text(16); break;
    case kSq610Version: record->Version = text(16); break;
    case kSq610Ip: record->IP = BytesToIp(value); break;
    case kSq610Mask: record->Mask = BytesToIp(value); break;
    case kSq610Gateway: record->Gateway = BytesToIp(value); break;
    // Replies carry the port as a little-endian number, 8080 as 90 1F, whereas the set writes it
    // as decimal digits.
    case kSq610HttpPort: record->HttpPort = static_cast<std::uint16_t>(value[0] | (value[1] << 8)); break;
    case kSq610IpMode: record->IpMode = ReadIpMode(value); break;
    case kSq610DdnsUser: record->DdnsUser = text(16); break;
    case kSq610DdnsPassword: record->DdnsPassword = text(16); break;
    case kSq610Dns1: record->Dns1 = BytesToIp(value); break;
    case kSq610Dns2: record->Dns2 = BytesToIp(value); break;
    case kSq610DdnsHost: record->DdnsHost = text(30); break;
    case kSq610PortInUrl: record->PortInUrl = value[0]; break;
    default: break;
  }
}

// Sends the full fixed size whatever was filled in, so the buffer must be that long and its unused
// tail cleared beforehand.
bool SendDatagram(IDatagramSocket& socket, std::uint16_t port, const std::uint8_t* datagram) {
  return socket.SendTo(kBroadcastAddress, port, datagram, kSq610DatagramSize);
}

// The account is ignored: the set datagram has no place for it, and the table entry asks for none.
bool SetSq610Entry(IDatagramSocket& socket, const SetRoute& route, const std::string&, const std::string&,
                   const TDevInfo& newRecord, const TDevInfo& oldRecord) {
  return SetSq610(socket, route.port, newRecord, oldRecord);
}

bool IsSq610Reply(const std::uint8_t* data, std::size_t size) { return HasPrefix(data, size, kPrefix); }

}  // namespace

// Does not know where the buffer ends, so the caller must provide room. The query needs the most:
// 5 prefix bytes, 14 items with 2 bytes of tag and length each, and 129 value bytes make 162. A
// new table item adds to that sum.
void AppendTlv(std::uint8_t*& cursor, const Sq610Item& entry, const std::uint8_t* value) {
  cursor[0] = entry.tag;
  cursor[1] = entry.length;
  if (value) {
    std::memcpy(cursor + 2, value, entry.length);
  } else {
    std::memset(cursor + 2, 0, entry.length);
  }
  cursor += entry.length + 2;
}

bool SendSq610Query(std::uint16_t port, IDatagramSocket& socket) {
  std::uint8_t datagram[kSq610DatagramSize] = {};
  std::memcpy(datagram, kPrefix, kPrefixSize);
  std::uint8_t* cursor = datagram + kPrefixSize;
  for (const Sq610Item& item : kItems) AppendTlv(cursor, item, nullptr);
  return SendDatagram(socket, port, datagram);  // a send error is swallowed: only the result says so
}

bool ParseSq610(const std::uint8_t* data, std::size_t size, TDevInfo* record) {
  if (!HasPrefix(data, size, kPrefix)) return false;
  // Decoding into a copy leaves the caller's record untouched when a later item turns out to be
  // bad. Fields without an item keep the values they came with.
  TDevInfo read = *record;
  read.Family = kFamilySq610;
  std::size_t t = kPrefixSize;
  // Ends at a zero tag, which is the padding behind the last item, or when fewer than two bytes
  // remain for tag and length.
  while (t + 1 < size && data[t] != 0) {
    const std::uint8_t tag = data[t];
    const std::size_t length = data[t + 1];
    // An item of length 4 at offset 5 needs a datagram of at least 5 + 2 + 4 = 11 bytes.
    if (t + 2 + length > size) return false;  // the value runs past the end
    if (length < NeededLength(tag)) return false;
    DecodeItem(tag, data + t + 2, length, &read);
    // Moves on by the stated length, which also steps over tags that DecodeItem does not know.
    t += length + 2;
  }
  *record = read;
  return true;
}

// Reports two things separately: the result says whether anything changed, and *valid whether all
// changed values could be written. The datagram may be sent only if both are true.
bool AppendSq610Changes(std::uint8_t*& cursor, const TDevInfo& n, const TDevInfo& o, bool* valid) {
  bool any = false;
  bool ok = true;
  auto address = [&](std::uint8_t tag, const std::string& newText, const std::string& oldText) {
    if (SameTextIgnoringCase(newText, oldText)) return;
    if (AppendAddress(cursor, tag, newText)) {
      any = true;
    } else {
      // The walk goes on after a bad address; BuildSq610Set then refuses the datagram as a whole.
      ok = false;
    }
  };
  auto text = [&](std::uint8_t tag, const std::string& newText, const std::string& oldText) {
    if (SameTextIgnoringCase(newText, oldText)) return;
    AppendText(cursor, tag, newText);
    any = true;
  };

  if (n.Mac != o.Mac && n.Mac.size() >= 6) {
    std::uint8_t mac[6];
    HexToBytes(n.Mac, mac, 6);
    AppendTlv(cursor, Item(kSq610Mac), mac);
    any = true;
  }
  text(kSq610Name, n.Name, o.Name);
  address(kSq610Ip, n.IP, o.IP);
  address(kSq610Mask, n.Mask, o.Mask);
  address(kSq610Gateway, n.Gateway, o.Gateway);
  if (n.HttpPort != o.HttpPort) {
    if (n.HttpPort > 9999) {
      ok = false;  // four decimal digits is all the item holds; a cut port would configure another one
    } else {
      // The port goes in as text: "8080" fills the item, "80" is followed by two zero bytes.
      AppendText(cursor, kSq610HttpPort, std::to_string(n.HttpPort));
      any = true;
    }
  }
  text(kSq610DdnsUser, n.DdnsUser, o.DdnsUser);
  text(kSq610DdnsHost, n.DdnsHost, o.DdnsHost);
  if (n.PortInUrl != o.PortInUrl) {
    const std::uint8_t value = static_cast<std::uint8_t>(n.PortInUrl & 0xFF);
    AppendTlv(cursor, Item(kSq610PortInUrl), &value);
    any = true;
  }
  text(kSq610DdnsPassword, n.DdnsPassword, o.DdnsPassword);
  address(kSq610Dns1, n.Dns1, o.Dns1);
  address(kSq610Dns2, n.Dns2, o.Dns2);
  // The mode item is appended even when the mode is unchanged, but only a change of mode counts as
  // something to send.
  if (n.IpMode != o.IpMode) any = true;
  AppendIpMode(cursor, n.IpMode);
  if (valid) *valid = ok;
  return any;
}

bool BuildSq610Set(const TDevInfo& newRecord, const TDevInfo& oldRecord,
                   std::uint8_t datagram[kSq610DatagramSize]) {
  std::memset(datagram, 0, kSq610DatagramSize);
  std::memcpy(datagram, kPrefix, kPrefixSize);
  std::uint8_t* cursor = datagram + kPrefixSize;
  std::uint8_t mac[6];
  // The old Mac comes first so that the device is named by the address it has now; a changed Mac
  // follows as a second item with the same tag.
  HexToBytes(oldRecord.Mac, mac, 6);
  AppendTlv(cursor, Item(kSq610Mac), mac);
  bool valid = true;
  const bool any = AppendSq610Changes(cursor, newRecord, oldRecord, &valid);
  // The leading Mac and the mode item are there regardless, so a filled datagram alone does not
  // mean there is something to set.
  return any && valid;
}

bool SetSq610(IDatagramSocket& socket, std::uint16_t port, const TDevInfo& newRecord,
              const TDevInfo& oldRecord) {
  std::uint8_t datagram[kSq610DatagramSize];
  if (!BuildSq610Set(newRecord, oldRecord, datagram)) return false;
  // Blocks the calling thread, but only once there is a valid datagram to send.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return SendDatagram(socket, port, datagram);  // a send error is swallowed into false
}

const FamilyEntry kSq610Family = {
    kFamilySq610,       1,  SearchWhen::EveryBurst, WendleEndpoint::UdpServer1, kSq610Port,
    &SendSq610Query,    &IsSq610Reply, nullptr,     &ParseSq610,                nullptr,
    &SetSq610Entry,     AccountDialog::None, nullptr,
};
