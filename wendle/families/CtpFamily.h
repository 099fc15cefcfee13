#pragma once
// Family 5: "CTP/1.0" text messages on UDP port 7999: the search, "REPLY" messages whose lines are a
// key beginning with "-", one separating character and a value, and the "CMD setip" configuration.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wendle/families/DatagramSocket.h"
#include "wendle/families/DevInfo.h"
#include "wendle/families/FamilyTable.h"

constexpr std::uint16_t kCtpPort = 7999;

// Broadcasts "SEARCH * CTP/1.0\r\nFrom:0.0.0.0\r\n\r\n"; a send error is swallowed. Always true.
bool SendCtpSearch(std::uint16_t port, IDatagramSocket& socket);

// The value of the first line that begins with the key: the rest behind the key and one further
// character. A line holding only the key, or the key and one character, gives the empty value.
// False when no line begins with the key.
bool FindCtpValue(const std::string& key, const std::vector<std::string>& lines, std::string* value);

// Reads a "REPLY" message (fixed address mode). A reply without a "-mac" value names no device:
// false, and the record is untouched.
bool ParseCtp(const std::uint8_t* data, std::size_t size, TDevInfo* record);

// The "CMD setip CTP/1.0" message; empty when a value holds CR or LF, which would end its line early
// and add lines of its own (CtpSetCheck names the reason).
std::string BuildCtpSet(const std::string& password, const TDevInfo& newRecord, const TDevInfo& oldRecord);
const char* CtpSetCheck(const std::string& user, const std::string& password, const TDevInfo& newRecord,
                        const TDevInfo& oldRecord);

// Broadcasts the message to the port; false (nothing sent) when a value is refused or the send failed.
// The account user is not sent.
bool SetCtp(IDatagramSocket& socket, std::uint16_t port, const std::string& user, const std::string& password,
            const TDevInfo& newRecord, const TDevInfo& oldRecord);

extern const FamilyEntry kCtpFamily;
