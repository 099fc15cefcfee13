#pragma once
// Family 6: "HDS/1.0" text messages over IP multicast to group 239.255.255.250 port 8002. The search
// is part of the burst (it carries the program's client id); replies are "HDS/1.0 200 OK" with
// "Key=value" lines; a configuration is up to four "CMD * HDS/1.0" messages, one per changed group.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wendle/families/DatagramSocket.h"
#include "wendle/families/DevInfo.h"
#include "wendle/families/FamilyTable.h"

constexpr const char* kHdsGroup = "239.255.255.250";
constexpr std::uint16_t kHdsPort = 8002;

// The rest of the first line that begins with the key (letter case counts); false when none does.
bool FindHdsValue(const std::string& key, const std::vector<std::string>& lines, std::string* value);

// Reads an "HDS/1.0 200 OK" reply; always true (a reply without any known key gives a record of
// family 6 with empty fields, which the list does not take for lack of a Mac).
bool ParseHds(const std::uint8_t* data, std::size_t size, TDevInfo* record);

// The messages of the changed groups, in the order network, name, dynamic DNS, web port; empty when
// no group changed or a value is refused (*refusal then names the reason, else it is nullptr).
// Values go into the device's command lines: CR or LF, a blank or TAB followed by "-", or a leading
// "-" would add options of their own, and an address must be plain dotted numbers. An empty DNS server
// leaves its option out of the network command: no option is sent with an empty value.
std::vector<std::string> BuildHdsSets(const std::string& clientId, const std::string& user,
                                      const std::string& password, const TDevInfo& newRecord,
                                      const TDevInfo& oldRecord, const char** refusal);
const char* HdsSetCheck(const std::string& user, const std::string& password, const TDevInfo& newRecord,
                        const TDevInfo& oldRecord);

// Sends the messages to the group, without waits. False when nothing changed (nothing is sent), a value
// is refused, or a send failed (the messages after it are not sent).
bool SetHds(IDatagramSocket& socket, const std::string& clientId, const std::string& user,
            const std::string& password, const TDevInfo& newRecord, const TDevInfo& oldRecord);

extern const FamilyEntry kHdsFamily;
