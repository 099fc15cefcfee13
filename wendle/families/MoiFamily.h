#pragma once
// Family 2: "MO_I" camera packets as Wendle builds and reads them with its own fixed buffers
// (23-byte little-endian header; payload_length_copy left 0; payloads never scrambled).
#include <cstddef>
#include <cstdint>
#include <string>

#include "wendle/families/DatagramSocket.h"
#include "wendle/families/DevInfo.h"
#include "wendle/families/FamilyTable.h"

constexpr std::size_t kMoiBufferSize = 279;
constexpr std::size_t kMoiHeaderSize = 23;
constexpr std::size_t kMoiSearchSize = 27;  // header + lead word
constexpr std::size_t kMoiSetSize = 84;     // header + 61-byte set-network payload
constexpr std::uint16_t kMoiWendlePort = 10000;

// Builds the 27-byte search request into the buffer; returns its length.
std::size_t BuildMoiSearchPacket(std::uint8_t buffer[kMoiBufferSize]);

// Builds the 84-byte set-network request; returns its length, or 0 when an address text of the new
// record is not dotted numbers (nothing may then be sent).
std::size_t BuildMoiSetPacket(const std::string& user, const std::string& password, const TDevInfo& newRecord,
                              std::uint8_t buffer[kMoiBufferSize]);

// Broadcasts the search to the port; a send error is swallowed. Always true.
bool SendMoiSearch(std::uint16_t port, IDatagramSocket& socket);

// Reads a search reply (command 1, payload length 64, 65 or 195). The datagram must hold the whole
// announced payload; bytes behind it are ignored.
bool ParseMoi(const std::uint8_t* data, std::size_t size, TDevInfo* record);

// The version filter of the family: Version longer than one character and beginning with "4", "32",
// "0" or "21".
bool MoiVersionAccepted(const TDevInfo& record);

// Broadcasts the set-network request to the port without waiting for an answer. True when it was
// sent; false when an address does not convert or the send failed.
bool SetMoi(IDatagramSocket& socket, std::uint16_t port, const std::string& user, const std::string& password,
            const TDevInfo& newRecord, const TDevInfo& oldRecord);

extern const FamilyEntry kMoiFamily;
