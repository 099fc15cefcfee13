/*
 * Searches for, reads and configures devices through CRLF text messages in broadcast datagrams. A
 * reply is split into lines, each wanted key is looked up among them, and the values found go into
 * a record. A set takes the opposite path: one list of key and value pairs is checked for line
 * breaks, then joined into a message and sent. The check for the panel and the builder share that
 * list, so they judge the same values. No state is kept between calls.
 */
#include "wendle/families/CtpFamily.h"

#include "wendle/base/SplitString.h"
#include "wendle/families/DevConversions.h"

namespace {

const char kLineEnd[] = "\r\n";

bool SendText(IDatagramSocket& socket, std::uint16_t port, const std::string& text) {
  return socket.SendTo(kBroadcastAddress, port, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The values of the message, each behind its key, in the order they are sent.
std::vector<std::pair<const char*, std::string>> SetLines(const std::string& password, const TDevInfo& n,
                                                          const TDevInfo& o) {
  // Each key carries its own separating blank. Two differ from the reply's: the gateway is read
  // from -gw but sent as -defgw, and the port is read from -portctp but sent as -port.
  return {{"-sn ", n.DeviceId},
          {"-interface ", o.IP},  // the device's current address selects it
          {"-pswd ", password},
          {"-dhcpen ", n.IpMode == kIpModeDhcp ? "1" : "0"},
          {"-ip ", n.IP},
          {"-netmask ", n.Mask},
          {"-defgw ", n.Gateway},
          {"-name ", n.Name},
          {"-mdns ", n.Dns1},
          {"-sdns ", n.Dns2},
          {"-mac ", n.Mac},
          {"-port ", std::to_string(n.HttpPort)}};
}

const char* CheckLines(const std::vector<std::pair<const char*, std::string>>& lines) {
  for (const auto& line : lines) {
    if (line.second.find_first_of("\r\n") != std::string::npos) return kRefusedCharacter;
  }
  return nullptr;
}

bool IsCtpReply(const std::uint8_t* data, std::size_t size) { return HasPrefix(data, size, "REPLY"); }

bool SetCtpEntry(IDatagramSocket& socket, const SetRoute& route, const std::string& user,
                 const std::string& password, const TDevInfo& newRecord, const TDevInfo& oldRecord) {
  return SetCtp(socket, route.port, user, password, newRecord, oldRecord);
}

}  // namespace

bool SendCtpSearch(std::uint16_t port, IDatagramSocket& socket) {
  SendText(socket, port, "SEARCH * CTP/1.0\r\nFrom:0.0.0.0\r\n\r\n");  // a send error is swallowed
  return true;
}

bool FindCtpValue(const std::string& key, const std::vector<std::string>& lines, std::string* value) {
  for (const std::string& line : lines) {
    if (line.compare(0, key.size(), key) != 0) continue;
    *value = line.size() > key.size() + 1 ? line.substr(key.size() + 1) : std::string();
    return true;
  }
  return false;
}

bool ParseCtp(const std::uint8_t* data, std::size_t size, TDevInfo* record) {
  std::vector<std::string> lines;
  wendle::SplitString(std::string(reinterpret_cast<const char*>(data), size), kLineEnd, lines);
  std::string mac;
  // Tested before the first write to the record, so a refused reply changes nothing.
  if (!FindCtpValue("-mac", lines, &mac) || mac.empty()) return false;

  TDevInfo& d = *record;
  d.Family = kFamilyCtp;
  d.IpMode = kIpModeFixed;  // the reply carries no address mode
  std::string v;
  if (FindCtpValue("-sn", lines, &v)) d.DeviceId = v;
  if (FindCtpValue("-name", lines, &v)) d.Name = v;
  if (FindCtpValue("-ip", lines, &v)) d.IP = v;
  if (FindCtpValue("-netmask", lines, &v)) d.Mask = v;
  // A port line that holds no valid port gives 80; without the line, HttpPort keeps the value it
  // came with.
  if (FindCtpValue("-portctp", lines, &v)) d.HttpPort = PortFromText(v, 80);
  if (FindCtpValue("-mdns", lines, &v)) d.Dns1 = v;
  if (FindCtpValue("-sdns", lines, &v)) d.Dns2 = v;
  d.Mac = mac;
  d.MacNormalized = NormalizeMac(mac);
  if (FindCtpValue("-gw", lines, &v)) d.Gateway = v;
  if (FindCtpValue("-ddnsuser", lines, &v)) d.DdnsUser = v;
  if (FindCtpValue("-ddnspswd", lines, &v)) d.DdnsPassword = v;
  // Matched by beginning: "-ddns" also takes a "-ddnsuser" or "-ddnspswd" line that comes first.
  if (FindCtpValue("-ddns", lines, &v)) d.DdnsHost = v;
  return true;
}

std::string BuildCtpSet(const std::string& password, const TDevInfo& n, const TDevInfo& o) {
  const auto lines = SetLines(password, n, o);
  if (CheckLines(lines)) return {};
  std::string body = kLineEnd;  // the empty line between the header and the values
  for (const auto& line : lines) body += line.first + line.second + kLineEnd;
  body += kLineEnd;
  // The length counts the body from its leading CRLF to its closing one, so the empty line's two
  // bytes are included; a line "-dhcpen 1" adds 11.
  return "CMD setip CTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + kLineEnd + body;
}

const char* CtpSetCheck(const std::string&, const std::string& password, const TDevInfo& n, const TDevInfo& o) {
  return CheckLines(SetLines(password, n, o));
}

bool SetCtp(IDatagramSocket& socket, std::uint16_t port, const std::string&, const std::string& password,
            const TDevInfo& n, const TDevInfo& o) {
  const std::string message = BuildCtpSet(password, n, o);
  // A built message holds at least its header, so empty can only mean a refused value.
  if (message.empty()) return false;
  return SendText(socket, port, message);
}

const FamilyEntry kCtpFamily = {
    kFamilyCtp,     7,           SearchWhen::EveryBurst, WendleEndpoint::UdpServer4, kCtpPort,
    &SendCtpSearch, &IsCtpReply, nullptr,                &ParseCtp,                  nullptr,
    &SetCtpEntry,   AccountDialog::UserAndPasswordPreset, &CtpSetCheck,
};
