#pragma once
// Family 0: "SQ610" datagrams of tag/length/value items, search and set on port 4000.
#include <cstddef>
#include <cstdint>

#include "wendle/families/DatagramSocket.h"
#include "wendle/families/DevInfo.h"
#include "wendle/families/FamilyTable.h"

constexpr std::size_t kSq610DatagramSize = 256;
constexpr std::uint16_t kSq610Port = 4000;

// Item tags.
enum : std::uint8_t {
  kSq610Mac = 0x10,
  kSq610Ip = 0x11,
  kSq610Mask = 0x12,
  kSq610Gateway = 0x13,
  kSq610HttpPort = 0x14,
  kSq610IpMode = 0x1F,
  kSq610Name = 0x20,
  kSq610Version = 0x21,
  kSq610DdnsUser = 0x22,
  kSq610DdnsPassword = 0x23,
  kSq610Dns1 = 0x24,
  kSq610DdnsHost = 0x25,
  kSq610PortInUrl = 0x26,
  kSq610Dns2 = 0x28,
};

// An item table entry: tag byte, length byte; the entry's n bytes are these two and L zero bytes.
struct Sq610Item {
  std::uint8_t tag;
  std::uint8_t length;
};

// Writes one item at the cursor: with no value the tag, the length and L zero bytes; with a value
// the tag, the length and L value bytes. The cursor advances by L + 2.
void AppendTlv(std::uint8_t*& cursor, const Sq610Item& entry, const std::uint8_t* value);

bool SendSq610Query(std::uint16_t port, IDatagramSocket& socket);

// Reads a reply. False when it does not start with "SQ610" or is malformed (an item's value running
// past the end, an item too short for the field it carries). A last byte that is a lone tag without
// its length byte simply ends the items.
bool ParseSq610(const std::uint8_t* data, std::size_t size, TDevInfo* record);

// Appends the changed items and the address-mode item behind the selector. True when anything is
// to be configured. *valid becomes false when a changed value cannot be written (an address text
// that is not dotted numbers, an HTTP port above 9999 that the 4-digit item cannot carry).
bool AppendSq610Changes(std::uint8_t*& cursor, const TDevInfo& newRecord, const TDevInfo& oldRecord,
                        bool* valid);

// Builds the whole configuration datagram; false when nothing is to be configured or a value
// cannot be written.
bool BuildSq610Set(const TDevInfo& newRecord, const TDevInfo& oldRecord,
                   std::uint8_t datagram[kSq610DatagramSize]);

// Sends the configuration after a 10 ms wait; true when it was sent.
bool SetSq610(IDatagramSocket& socket, std::uint16_t port, const TDevInfo& newRecord,
              const TDevInfo& oldRecord);

extern const FamilyEntry kSq610Family;
