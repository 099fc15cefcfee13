#pragma once
// Family 3: the "uicam query" search on port 10139, "uiv2" replies of up to 520 bytes, and the
// "uisp" set record, which is the device's stored reply with the new values patched in, so that
// everything Wendle does not understand travels back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wendle/families/DatagramSocket.h"
#include "wendle/families/DevInfo.h"
#include "wendle/families/FamilyTable.h"

constexpr std::size_t kUivRecordSize = 520;
constexpr std::uint16_t kUicamPort = 10139;
// A reply must hold the fixed fields the reader interprets (bytes 0 to 54).
constexpr std::size_t kUivFixedSize = 55;
// The smallest byte 52 whose strings lie behind the whole fixed part (offset 62).
constexpr std::uint8_t kUivLeastStringOffset = 54;

// Broadcasts "uicam query" (11 bytes, no zero byte); a send error is swallowed. Always true.
bool SendUicamQuery(std::uint16_t port, IDatagramSocket& socket);

// Reads a "uiv2" reply into the record and keeps the reply, zero-padded to 520 bytes, as RawReply.
// The device's own account (string 1) stays in those raw bytes only: it is echoed by the set and
// never put into the record's texts.
bool ParseUiv2(const std::uint8_t* data, std::size_t size, TDevInfo* record);

// Appends the seven strings that begin at offset 8 + byte 52 of a 520-byte record, each ending at its
// zero byte or at the end of the record (the strings behind such a one are empty).
void ReadUivStrings(const std::uint8_t* record, std::vector<std::string>& strings);

// Builds the 520-byte set record from the old record's stored reply. Returns nullptr when it was
// built, otherwise the refusal (a stored reply whose byte 52 is below 54, strings that would not fit
// the record, an address text that is not dotted numbers); the packet is then unusable. An old record
// without a stored reply gives kUispNoStoredReply.
extern const char* const kUispNoStoredReply;
const char* BuildUispPacket(const TDevInfo& newRecord, const TDevInfo& oldRecord,
                            std::uint8_t packet[kUivRecordSize]);

// The refusal Apply shows before calling the writer (nullptr: the set can be built, or there is no
// stored reply, for which Apply shows nothing).
const char* UispSetCheck(const std::string& user, const std::string& password, const TDevInfo& newRecord,
                         const TDevInfo& oldRecord);

// Broadcasts the set record; false (nothing sent) when it cannot be built or the send failed.
bool SetUisp(IDatagramSocket& socket, std::uint16_t port, const std::string& user, const std::string& password,
             const TDevInfo& newRecord, const TDevInfo& oldRecord);

extern const FamilyEntry kUicamFamily;
