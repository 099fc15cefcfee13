#pragma once
// Family 8: fixed-layout datagrams on UDP port 6801 that begin with an 8-byte header whose first two
// bytes are 0x10 0x10. Discovery takes two steps: the search draws a summary reply, which Wendle
// answers with a detail request; the detail reply carries the device's settings block. The set sends
// the old and the new settings block in one datagram.
#include <cstddef>
#include <cstdint>
#include <string>

#include "wendle/families/DatagramSocket.h"
#include "wendle/families/DevInfo.h"
#include "wendle/families/FamilyTable.h"

constexpr std::uint16_t k1010Port = 6801;
constexpr std::size_t k1010HeaderSize = 8;
constexpr std::size_t k1010BlockSize = 128;
constexpr std::size_t k1010SearchSize = 8;
// A summary reply must hold the 128 bytes from offset 12 that the detail request copies.
constexpr std::size_t k1010SummarySize = 140;
constexpr std::size_t k1010DetailRequestSize = 136;
// A detail reply must hold the header and the whole device block; the dynamic-DNS texts behind it
// are read as far as the datagram holds them.
constexpr std::size_t k1010DetailSize = k1010HeaderSize + k1010BlockSize;
constexpr std::size_t k1010SetSize = 264;

// Broadcasts 10 10 01 0F 00 00 00 00; a send error is swallowed. Always true.
bool Send1010Search(std::uint16_t port, IDatagramSocket& socket);

// The detail request answering a summary reply; false (nothing built) for any other datagram or a
// summary shorter than 140 bytes.
bool Build1010DetailRequest(const std::uint8_t* data, std::size_t size,
                            std::uint8_t request[k1010DetailRequestSize]);
// Broadcasts the detail request for a summary reply; true when the datagram was a summary and the
// request went out (a send error is swallowed).
bool Request1010Detail(const std::uint8_t* data, std::size_t size, std::uint16_t port, IDatagramSocket& socket);

// Reads a detail reply. Every text is bounded by its field and by the datagram.
bool Parse1010(const std::uint8_t* data, std::size_t size, TDevInfo* record);

// The 264-byte set: header, the old record's block, the new record's block. A name longer than 23
// characters is cut so that its field keeps its zero byte.
void Build1010Set(const TDevInfo& newRecord, const TDevInfo& oldRecord, std::uint8_t datagram[k1010SetSize]);
// Broadcasts the set; true when it went out.
bool Set1010(IDatagramSocket& socket, std::uint16_t port, const std::string& user, const std::string& password,
             const TDevInfo& newRecord, const TDevInfo& oldRecord);

extern const FamilyEntry k1010Family;
