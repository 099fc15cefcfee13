/*
 * Speaks the comma-separated text messages of three device families: it broadcasts queries, reads
 * replies into TDevInfo and sends configuration lines. A reply is split, checked for field count
 * and first word, and written to the caller's record only when accepted. A configuration line
 * takes its field order from SetFields, is refused by CheckFields when a value would break it, and
 * is joined and broadcast by SendLine. The Build and Check functions use the same steps without
 * sending. The tables at the end tie these functions to their families.
 */
#include "wendle/families/CommaTextFamilies.h"

#include <chrono>
#include <thread>
#include <vector>

#include "wendle/base/SplitString.h"
#include "wendle/families/DevConversions.h"

namespace {

using Fields = std::vector<std::string>;

bool SendText(IDatagramSocket& socket, std::uint16_t port, const std::string& text) {
  return socket.SendTo(kBroadcastAddress, port, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

Fields Split(const std::uint8_t* data, std::size_t size) {
  Fields fields;
  // The length comes from `size`, so the data needs no closing zero. An empty datagram gives one
  // empty field, which the parsers' count checks turn away.
  wendle::SplitString(std::string(reinterpret_cast<const char*>(data), size), ",", fields);
  return fields;
}

// Fields 2 to 10, which all three families carry in the same places.
void ReadCommonFields(const Fields& f, TDevInfo& d) {
  // Needs at least 11 fields; both parsers check their larger minimum before calling.
  d.Mac = f[2];
  d.MacNormalized = NormalizeMac(d.Mac);
  d.IP = f[3];
  d.HttpPort = PortFromText(f[4], 80);
  d.Mask = f[5];
  d.Gateway = f[6];
  d.Name = f[7];
  d.DdnsHost = f[8];
  d.DdnsUser = f[9];
  d.DdnsPassword = f[10];
}

// Fixed unless a flag field is exactly "1"; PPPoE wins over DHCP.
std::uint8_t ModeOf(const std::string& pppoeFlag, const std::string& dhcpFlag) {
  if (pppoeFlag == "1") return kIpModePppoe;
  if (dhcpFlag == "1") return kIpModeDhcp;
  return kIpModeFixed;
}

// Families 1 and 7: the same reply under two words; the minimum count differs when DNS is automatic.
bool ParseImagiaLike(const std::uint8_t* data, std::size_t size, TDevInfo* record, const char* word,
                     std::int32_t family, std::size_t fieldsWithAutoDns) {
  const Fields f = Split(data, size);
  // The minimum is 18 or 19, so field 17 can be read below.
  if (f.size() < fieldsWithAutoDns) return false;
  const bool autoDns = f[17] == "1";
  // Fields 18 and 19 are read only when DNS is not automatic, and then both must be there.
  if (!autoDns && f.size() < 20) return false;
  if (f[0] != word) return false;

  // Works on a copy of the caller's record, so members that the reply does not carry keep their
  // values.
  TDevInfo d = *record;
  d.SubType = 0;
  d.Family = family;
  ReadCommonFields(f, d);
  d.PortInUrl = DecimalFromText(f[11], 0);
  d.Version = f[12] + "." + f[13] + "." + f[14];
  d.IpMode = ModeOf(f[15], f[16]);
  d.DnsAuto = autoDns;
  d.Dns1 = autoDns ? std::string() : f[18];
  d.Dns2 = autoDns ? std::string() : f[19];
  // The two extra fields are taken together or not at all: a reply of 21 fields leaves
  // ImagiaField20 alone and SubType at 0.
  if (f.size() > 21) {
    d.ImagiaField20 = f[20];
    d.SubType = DecimalFromText(f[21], 0);
  }
  *record = d;
  return true;
}

const char* Flag(bool on) { return on ? "1" : "0"; }

// The fields both configuration lines carry behind "<word>,1", in order; family 1 adds the name
// after the gateway.
Fields SetFields(const char* word, bool withName, const std::string& user, const std::string& password,
                 const TDevInfo& n, const TDevInfo& o) {
  // The old record gives only its MAC, placed before the new one; all other device values come
  // from the new record.
  Fields f = {word, "1", o.Mac, n.Mac, n.IP, std::to_string(n.HttpPort), n.Mask, n.Gateway};
  if (withName) f.push_back(n.Name);
  // The mode travels as two flags, the reverse of ModeOf: PPPoE gives "1,0", DHCP "0,1" and any
  // other mode "0,0".
  const Fields rest = {n.DdnsHost,
                       n.DdnsUser,
                       n.DdnsPassword,
                       Flag(n.IpMode == kIpModePppoe),
                       Flag(n.IpMode == kIpModeDhcp),
                       Flag(n.DnsAuto),
                       n.Dns1,
                       n.Dns2,
                       user,
                       password};
  f.insert(f.end(), rest.begin(), rest.end());
  return f;
}

// Values are joined without quoting, so a comma inside one would shift each field after it, and CR
// or LF would split the line.
bool BreaksTheLine(const std::string& value) { return value.find_first_of(",\r\n") != std::string::npos; }

// Returns nullptr when the line can be sent, otherwise the refusal constant; a non-null result
// means failure.
const char* CheckFields(const Fields& f) {
  for (const std::string& value : f) {
    if (BreaksTheLine(value)) return kRefusedCharacter;
  }
  return nullptr;
}

std::string Join(const Fields& f) {
  std::string line;
  for (std::size_t i = 0; i < f.size(); ++i) {
    // Empty values keep their place: "a", "" and "b" give "a,,b".
    if (i) line += ',';
    line += f[i];
  }
  return line;
}

bool SendLine(IDatagramSocket& socket, std::uint16_t port, const Fields& f) {
  // Checked before the pause, so a refused line returns at once and nothing is sent.
  if (CheckFields(f)) return false;
  // Blocks the calling thread; queries and command 3 go out without this wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return SendText(socket, port, Join(f));
}

// These tests look only at the start of the datagram; the parsers then compare the whole first
// field. None of the three words is the beginning of another.
bool IsImagiaReply(const std::uint8_t* data, std::size_t size) { return HasPrefix(data, size, "IMAGIAREPLY"); }
bool IsTolvaReply(const std::uint8_t* data, std::size_t size) { return HasPrefix(data, size, "TOLVAREPLY"); }
bool IsTolvacamReply(const std::uint8_t* data, std::size_t size) { return HasPrefix(data, size, "TOLVACAMREPLY"); }

bool SetImagiaEntry(IDatagramSocket& socket, const SetRoute& route, const std::string& user,
                    const std::string& password, const TDevInfo& newRecord, const TDevInfo& oldRecord) {
  // Fits SetImagia to the signature the family table needs; of the route only the port is handed
  // on.
  return SetImagia(socket, route.port, user, password, newRecord, oldRecord);
}

bool SetTolvacamEntry(IDatagramSocket& socket, const SetRoute& route, const std::string& user,
                      const std::string& password, const TDevInfo& newRecord, const TDevInfo& oldRecord) {
  return SetTolvacam(socket, route.port, user, password, newRecord, oldRecord);
}

}  // namespace

bool SendImagiaQuery(std::uint16_t port, IDatagramSocket& socket) { return SendText(socket, port, "IMAGIAQUERY,0"); }
bool SendTolvaQuery(std::uint16_t port, IDatagramSocket& socket) { return SendText(socket, port, "TOLVAQUERY,0"); }
bool SendTolvacamQuery(std::uint16_t port, IDatagramSocket& socket) {
  return SendText(socket, port, "TOLVACAMQUERY,0");
}

bool ParseImagia(const std::uint8_t* data, std::size_t size, TDevInfo* record) {
  // 19 fields suffice with automatic DNS, one more than for family 7; without it both need 20.
  return ParseImagiaLike(data, size, record, "IMAGIAREPLY", kFamilyImagia, 19);
}

bool ParseTolva(const std::uint8_t* data, std::size_t size, TDevInfo* record) {
  return ParseImagiaLike(data, size, record, "TOLVAREPLY", kFamilyTolva, 18);
}

bool ParseTolvacam(const std::uint8_t* data, std::size_t size, TDevInfo* record) {
  const Fields f = Split(data, size);
  // The count is tested first: 17 fields make f[16], the highest index used below, valid.
  if (f.size() < 17 || f[0] != "TOLVACAMREPLY") return false;
  TDevInfo d = *record;
  d.SubType = 0;
  d.Family = kFamilyTolvacam;
  ReadCommonFields(f, d);
  d.IpMode = ModeOf(f[11], f[12]);
  d.DnsAuto = f[13] == "1";
  d.Dns1 = f[14];  // read whatever the DNS mode
  d.Dns2 = f[15];
  d.Version = f[16];
  *record = d;
  return true;
}

std::string BuildImagiaLine(const std::string& user, const std::string& password, const TDevInfo& n,
                            const TDevInfo& o) {
  const Fields f = SetFields("IMAGIAQUERY", true, user, password, n, o);
  // An empty text stands for a refused line; an accepted one is never empty, as it begins with the
  // word.
  return CheckFields(f) ? std::string() : Join(f);
}

std::string BuildTolvacamLine(const std::string& user, const std::string& password, const TDevInfo& n,
                              const TDevInfo& o) {
  const Fields f = SetFields("TOLVACAMQUERY", false, user, password, n, o);
  return CheckFields(f) ? std::string() : Join(f);
}

const char* ImagiaSetCheck(const std::string& user, const std::string& password, const TDevInfo& n,
                           const TDevInfo& o) {
  // Checks the same field list that SetImagia sends, user and password included, so both refuse
  // the same input. Keep the two calls alike.
  return CheckFields(SetFields("IMAGIAQUERY", true, user, password, n, o));
}

const char* TolvacamSetCheck(const std::string& user, const std::string& password, const TDevInfo& n,
                             const TDevInfo& o) {
  return CheckFields(SetFields("TOLVACAMQUERY", false, user, password, n, o));
}

bool SetImagia(IDatagramSocket& socket, std::uint16_t /*port*/, const std::string& user, const std::string& password,
               const TDevInfo& n, const TDevInfo& o) {
  // The port argument is ignored: this family's line goes to kCommaTextPort whatever the caller
  // passes, while SetTolvacam uses the port it is given.
  return SendLine(socket, kCommaTextPort, SetFields("IMAGIAQUERY", true, user, password, n, o));
}

bool SetTolvacam(IDatagramSocket& socket, std::uint16_t port, const std::string& user, const std::string& password,
                 const TDevInfo& n, const TDevInfo& o) {
  return SendLine(socket, port, SetFields("TOLVACAMQUERY", false, user, password, n, o));
}

bool SendImagiaCommand3(IDatagramSocket& socket, const std::string& mac) {
  // This message bypasses SendLine and its check, so the one variable field is tested here.
  if (BreaksTheLine(mac)) return false;
  return SendText(socket, kCommaTextPort, "IMAGIAQUERY,3," + mac);
}

// The initialisers are positional and must follow the member order of FamilyEntry. The check
// listed here must belong to the same line as the set function, or input would be judged by
// another field list.
const FamilyEntry kImagiaFamily = {
    kFamilyImagia,    2,              SearchWhen::TickMultipleOf3, WendleEndpoint::UdpServer1, kCommaTextPort,
    &SendImagiaQuery, &IsImagiaReply, nullptr,                     &ParseImagia,               nullptr,
    &SetImagiaEntry,  AccountDialog::UserPreset,                   &ImagiaSetCheck,
};

// Family 7 has no configuration message: Apply sends nothing for it.
const FamilyEntry kTolvaFamily = {
    kFamilyTolva,    3,             SearchWhen::TickMultipleOf3, WendleEndpoint::UdpServer1, kCommaTextPort,
    &SendTolvaQuery, &IsTolvaReply, nullptr,                     &ParseTolva,                nullptr,
    nullptr,         AccountDialog::None,                        nullptr,
};

// Here the port in the set route matters, since SetTolvacamEntry passes it on and SetTolvacam
// sends to it.
const FamilyEntry kTolvacamFamily = {
    kFamilyTolvacam,    4,                SearchWhen::EveryBurst, WendleEndpoint::UdpServer1, kCommaTextPort,
    &SendTolvacamQuery, &IsTolvacamReply, nullptr,                &ParseTolvacam,             nullptr,
    &SetTolvacamEntry,  AccountDialog::UserPreset,                &TolvacamSetCheck,
};
