#pragma once
// The "MO_I" channel: search and network configuration over UDP port 10000.
#include <cstdint>

#include "codec/PacketCodec.h"

#define MOIP_INIT_FLAG "MO_I"
#define MOIP_INIT_IP "255.255.255.255"

constexpr std::uint16_t kMoiPort = 10000;
constexpr std::uint32_t kMoiLeadWord = 0x01000000;  // on the wire: 00 00 00 01

enum MoiCommand : std::int16_t {
  MOIP_CMD_SEARCH = 0,
  MOIP_CMD_SEARCH_REPLY = 1,
  MOIP_CMD_SET_NETWORK = 2,
  MOIP_CMD_SET_RESULT = 3,
};

constexpr int kMoiIdSize = 13;     // device id, user name, password
constexpr int kMoiAliasSize = 21;  // camera name, UTF-8 or an 8-bit code page
constexpr int kMoiDdnsSize = 65;

constexpr int kMoiSearchReplyMin = 64;
constexpr int kMoiSearchReplyFull = 195;
constexpr int kMoiSetNetworkSize = 61;

struct MoiSearchRequest {
  std::uint32_t lead_word = kMoiLeadWord;
};

// Addresses and the port stay in network order, exactly as they travel.
struct MoiSearchReply {
  char id[kMoiIdSize] = {};
  char alias[kMoiAliasSize] = {};
  std::uint32_t ip = 0;
  std::uint32_t mask = 0;
  std::uint32_t gateway = 0;
  std::uint32_t dns = 0;
  std::uint32_t reserved = 0;
  std::uint8_t sysver[4] = {};
  std::uint8_t appver[4] = {};
  std::uint16_t port = 0;
};

struct MoiSetNetworkRequest {
  std::uint32_t lead_word = kMoiLeadWord;
  char id[kMoiIdSize] = {};
  char user[kMoiIdSize] = {};
  char pwd[kMoiIdSize] = {};
  std::uint32_t ip = 0;
  std::uint32_t mask = 0;
  std::uint32_t gateway = 0;
  std::uint32_t dns = 0;
  std::uint16_t port = 0;  // network order
};

struct MoiSetNetworkResult {
  std::int16_t result = 0;
};

// Builds the 27-byte search packet.
bool BuildMoiSearch(CSend& packet);
// Builds the 84-byte set-network packet.
bool BuildMoiSetNetwork(CSend& packet, const MoiSetNetworkRequest& request);

// Reads the first 64 payload bytes of a reply whose header CheckCommand has accepted;
// any field that cannot be read drops the reply (false).
bool ReadMoiSearchReply(CRecv_u& datagram, MoiSearchReply* reply);
// Reads a set result; false when the payload is shorter than 2 bytes.
bool ReadMoiSetResult(CRecv_u& datagram, MoiSetNetworkResult* result);
