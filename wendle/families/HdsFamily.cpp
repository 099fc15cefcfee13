/*
 * Turns the difference between two device records into text commands for a multicast group, and
 * reads text replies back into a record. A set compares the new and old records group by group,
 * checks the values of each changed group, wraps each command in a message of its own and sends
 * the messages in order. The pre-check and the send run the same builder, so they refuse the same
 * input. The functions keep nothing between calls; the table entry at the end hands the reply
 * test, parser, check and set to the family table.
 */
#include "wendle/families/HdsFamily.h"

#include "wendle/base/IpText.h"
#include "wendle/base/SplitString.h"
#include "wendle/families/DevConversions.h"

namespace {

const char kLineEnd[] = "\r\n";

bool BreaksALine(const std::string& value) { return value.find_first_of("\r\n") != std::string::npos; }

// A value inside a command line: it must not end the line nor start an option of its own.
bool BreaksACommand(const std::string& value) {
  // Each value follows a blank in the command text, so a leading "-" already stands where the
  // device expects an option name.
  if (BreaksALine(value) || (!value.empty() && value[0] == '-')) return true;
  // Starts at 1 because each step looks at the byte before it; index 0 is settled above. "cam-1"
  // passes, "cam -1" is refused.
  for (std::size_t i = 1; i < value.size(); ++i) {
    if (value[i] == '-' && (value[i - 1] == ' ' || value[i - 1] == '\t')) return true;
  }
  return false;
}

// Addresses compare by the address they name: "192.168.001.010" as the device sent it and
// "192.168.1.10" as the panel gives it back are the same, and so are no address and 0.0.0.0.
bool SameAddress(const std::string& a, const std::string& b) {
  // Both start as zero bytes, which is how an empty text comes to equal a written 0.0.0.0.
  wendle::IpBytes x{}, y{};
  const bool ax = a.empty() ? true : wendle::TryIpStringToBytes(a, x);
  const bool by = b.empty() ? true : wendle::TryIpStringToBytes(b, y);
  // If either text does not convert, the plain texts are compared, so an unreadable address that
  // is the same in both records still counts as unchanged.
  return ax && by ? x == y : a == b;
}

// One difference is enough to send the whole group, because the network command is built from all
// of the new record's values and not just the changed ones.
bool NetworkChanged(const TDevInfo& n, const TDevInfo& o) {
  return !SameAddress(n.IP, o.IP) || !SameAddress(n.Mask, o.Mask) || !SameAddress(n.Gateway, o.Gateway) ||
         n.IpMode != o.IpMode || !SameAddress(n.Dns1, o.Dns1) || !SameAddress(n.Dns2, o.Dns2) ||
         n.DnsAuto != o.DnsAuto || n.Mac != o.Mac;
}

bool DdnsChanged(const TDevInfo& n, const TDevInfo& o) {
  return n.DdnsEnable != o.DdnsEnable || n.DdnsPort != o.DdnsPort || n.DdnsUser != o.DdnsUser ||
         n.DdnsPassword != o.DdnsPassword || n.DdnsHost != o.DdnsHost;
}

// The command texts of the changed groups, or a refusal.
const char* Commands(const TDevInfo& n, const TDevInfo& o, std::vector<std::string>* commands) {
  if (NetworkChanged(n, o)) {
    // All five addresses are checked even if only one changed, since the command repeats the
    // others too.
    for (const std::string* a : {&n.IP, &n.Mask, &n.Gateway, &n.Dns1, &n.Dns2}) {
      // Comparing pointers tells which field the loop is at: an empty text is let through for the
      // two DNS servers alone, while an empty IP, mask or gateway goes on to the dotted-decimal
      // test.
      const bool noDns = a->empty() && (a == &n.Dns1 || a == &n.Dns2);
      if (!noDns && !wendle::IsDottedDecimal(*a)) return kRefusedAddress;
    }
    if (BreaksACommand(n.Mac)) return kRefusedCharacter;
    // A DNS server the device has none of leaves its option out: a device that splits the command at
    // blanks would take the next option's name for an empty value.
    const std::string dns = (n.Dns1.empty() ? "" : " -fdnsip " + n.Dns1) + (n.Dns2.empty() ? "" : " -sdnsip " + n.Dns2);
    commands->push_back("netconf set -ipaddr " + n.IP + " -netmask " + n.Mask + " -gateway " + n.Gateway +
                        " -dhcp " + (n.IpMode == kIpModeDhcp ? "on" : "off") + dns + " -dnsstat " +
                        (n.DnsAuto ? "1" : "0") + " -hwaddr " + n.Mac);
  }
  if (n.Name != o.Name) {
    if (BreaksACommand(n.Name)) return kRefusedCharacter;
    commands->push_back("dnameset set -name " + n.Name);
  }
  if (DdnsChanged(n, o)) {
    // The enable flag and the port are formatted here from non-text values, so the three texts are
    // all that needs checking.
    for (const std::string* t : {&n.DdnsUser, &n.DdnsPassword, &n.DdnsHost}) {
      if (BreaksACommand(*t)) return kRefusedCharacter;
    }
    commands->push_back(std::string("ddnsset set -fenable ") + (n.DdnsEnable ? "on" : "off") +
                        " -fport " + std::to_string(n.DdnsPort) + " -fuser " + n.DdnsUser + " -fpasswd " +
                        n.DdnsPassword + " -fhost " + n.DdnsHost);
  }
  if (n.HttpPort != o.HttpPort) commands->push_back("httpport set -httpport " + std::to_string(n.HttpPort));
  // nullptr means no refusal, also when nothing changed; the caller tells the two apart by the
  // command list.
  return nullptr;
}

bool IsHdsReply(const std::uint8_t* data, std::size_t size) { return HasPrefix(data, size, "HDS/1.0 200 OK"); }

// Adapts the set to the table's signature: the client id comes from the route, while the route's
// port is not used because SetHds sends to kHdsPort.
bool SetHdsEntry(IDatagramSocket& socket, const SetRoute& route, const std::string& user,
                 const std::string& password, const TDevInfo& newRecord, const TDevInfo& oldRecord) {
  return SetHds(socket, route.clientId, user, password, newRecord, oldRecord);
}

}  // namespace

bool FindHdsValue(const std::string& key, const std::vector<std::string>& lines, std::string* value) {
  for (const std::string& line : lines) {
    if (line.compare(0, key.size(), key) != 0) continue;
    *value = line.substr(key.size());
    return true;
  }
  return false;
}

// Each field is written only when its line is present; the others keep what the record held before
// the call.
bool ParseHds(const std::uint8_t* data, std::size_t size, TDevInfo* record) {
  std::vector<std::string> lines;
  wendle::SplitString(std::string(reinterpret_cast<const char*>(data), size), kLineEnd, lines);
  TDevInfo& d = *record;
  d.Family = kFamilyHds;
  // Shared by all lookups. A failed lookup leaves the previous value in it, so it may be read only
  // behind its own successful test.
  std::string v;
  if (FindHdsValue("Device-ID=", lines, &v)) d.DeviceId = v;
  if (FindHdsValue("Device-Name=", lines, &v)) d.Name = v;
  if (FindHdsValue("IP=", lines, &v)) d.IP = v;
  if (FindHdsValue("MASK=", lines, &v)) d.Mask = v;
  if (FindHdsValue("Http-Port=", lines, &v)) d.HttpPort = PortFromText(v, 80);
  if (FindHdsValue("Fdns=", lines, &v)) d.Dns1 = v;
  if (FindHdsValue("Sdns=", lines, &v)) d.Dns2 = v;
  if (FindHdsValue("MAC=", lines, &v)) {
    d.Mac = v;
    d.MacNormalized = NormalizeMac(v);
  }
  // Without a "Dhcp=" line the mode stays the record's initial 0 (PPPoE).
  if (FindHdsValue("Dhcp=", lines, &v)) d.IpMode = v == "0" ? kIpModeFixed : kIpModeDhcp;
  // This line sets DnsAuto, which the network command writes back as -dnsstat. The dynamic DNS
  // fields come from the "DDNS-" lines below, and the case-sensitive match keeps the two apart.
  if (FindHdsValue("Ddns=", lines, &v)) d.DnsAuto = v == "1";
  if (FindHdsValue("Gateway=", lines, &v)) d.Gateway = v;
  if (FindHdsValue("DDNS-Enable=", lines, &v)) d.DdnsEnable = v == "y";
  if (FindHdsValue("DDNS-User=", lines, &v)) d.DdnsUser = v;
  if (FindHdsValue("DDNS-Passwd=", lines, &v)) d.DdnsPassword = v;
  if (FindHdsValue("DDNS-Host=", lines, &v)) d.DdnsHost = v;
  if (FindHdsValue("DDNS-Port=", lines, &v)) d.DdnsPort = PortFromText(v, 808);
  if (FindHdsValue("Software-Version=", lines, &v)) d.Version = v;
  return true;
}

std::vector<std::string> BuildHdsSets(const std::string& clientId, const std::string& user,
                                      const std::string& password, const TDevInfo& n, const TDevInfo& o,
                                      const char** refusal) {
  std::vector<std::string> commands;
  *refusal = Commands(n, o, &commands);
  // The account travels as plain text in a header line, as the devices read it.
  if (!*refusal && (BreaksALine(user) || BreaksALine(password) || BreaksALine(n.DeviceId))) {
    *refusal = kRefusedCharacter;
  }
  // The list may already hold commands of earlier groups here. Returning an empty result drops
  // them, so a refused set never goes out in part.
  if (*refusal) return {};
  std::vector<std::string> messages;
  for (const std::string& command : commands) {
    // Content-Length counts the command alone, not the line ends behind it: "httpport set
    // -httpport 8080" gives 27.
    messages.push_back(std::string("CMD * HDS/1.0\r\nCSeq:2\r\nClient-ID:") + clientId + kLineEnd +
                       "Accept-Type:text/HDP\r\nAuthorization:Basic " + user + ":" + password + kLineEnd +
                       "Device-ID:" + n.DeviceId + kLineEnd + "Content-Length:" + std::to_string(command.size()) +
                       kLineEnd + kLineEnd + command + "\r\n\r\n");
  }
  return messages;
}

// Builds the messages and throws them away, so its verdict cannot drift from that of the set. The
// client id plays no part in a refusal. An unchanged record also gives nullptr.
const char* HdsSetCheck(const std::string& user, const std::string& password, const TDevInfo& n,
                        const TDevInfo& o) {
  const char* refusal = nullptr;
  BuildHdsSets("", user, password, n, o, &refusal);
  return refusal;
}

bool SetHds(IDatagramSocket& socket, const std::string& clientId, const std::string& user,
            const std::string& password, const TDevInfo& n, const TDevInfo& o) {
  // Needed for the builder's signature; here a refusal shows as an empty list, and its reason is
  // available from HdsSetCheck.
  const char* refusal = nullptr;
  const std::vector<std::string> messages = BuildHdsSets(clientId, user, password, n, o, &refusal);
  if (messages.empty()) return false;  // nothing changed is no success: the entry stays
  for (const std::string& m : messages) {
    // Messages sent before a failure are not taken back: if the second of three fails, the first
    // has already gone out.
    if (!socket.SendTo(kHdsGroup, kHdsPort, reinterpret_cast<const std::uint8_t*>(m.data()), m.size())) return false;
  }
  return true;
}

// The search needs the client id, so the burst sends it itself.
const FamilyEntry kHdsFamily = {
    kFamilyHds,   8,           SearchWhen::EveryBurst, WendleEndpoint::MulticastSender, kHdsPort,
    nullptr,      &IsHdsReply, nullptr,                &ParseHds,                       nullptr,
    &SetHdsEntry, AccountDialog::UserAndPasswordPreset, &HdsSetCheck,
};
