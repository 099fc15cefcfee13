#pragma once
// The family table: for each device family, how it is searched, how its replies are recognised and
// read, and how a device is configured. The main form and the panel reach every family only
// through these entries. A family registers itself with one line in FamilyTable.cpp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wendle/families/DatagramSocket.h"
#include "wendle/families/DevInfo.h"

// The main form's network endpoints that families send from.
enum class WendleEndpoint {
  UdpServer1,
  UdpServer2,
  UdpServer3,
  UdpServer4,
  UdpServer5,
  MulticastSender,
  Library,
};

// When a family's search goes out.
enum class SearchWhen { EveryBurst, TickMultipleOf3, FindOnly };

// What the panel asks before configuring a device of the family.
enum class AccountDialog { None, UserPreset, UserAndPasswordPreset };

// The main form's sockets by endpoint, for families whose reply handling sends (nullptr: none).
class IEndpointSockets {
 public:
  virtual ~IEndpointSockets() = default;
  virtual IDatagramSocket* Socket(WendleEndpoint endpoint) = 0;
};

// Where a set message goes: a port, or for the multicast family the client id.
struct SetRoute {
  std::uint16_t port = 0;
  std::string clientId;
};

using SearchSender = bool (*)(std::uint16_t port, IDatagramSocket& socket);
using ReplyTest = bool (*)(const std::uint8_t* data, std::size_t size);
using ReplyReader = bool (*)(const std::uint8_t* data, std::size_t size, TDevInfo* record);
// Runs before the reader; true when it handled the datagram itself (no record is then made).
using ReplyPreStep = bool (*)(const std::uint8_t* data, std::size_t size, IEndpointSockets* sockets);
// Applied to a record the reader produced; false drops it.
using ReplyFilter = bool (*)(const TDevInfo& record);
using SetWriter = bool (*)(IDatagramSocket& socket, const SetRoute& route, const std::string& user,
                           const std::string& password, const TDevInfo& newRecord,
                           const TDevInfo& oldRecord);
// Whether the family's set message can carry these values: nullptr when it can, otherwise the id of
// the message that tells the user why nothing is sent. The writer refuses the same values itself.
using SetCheck = const char* (*)(const std::string& user, const std::string& password,
                                 const TDevInfo& newRecord, const TDevInfo& oldRecord);

// Reasons a set is refused whole.
constexpr const char* kRefusedCharacter = "IDS_BADCHAR";  // a value would break the message's fields
constexpr const char* kRefusedAddress = "IDS_BADADDRESS"; // an address text is not dotted numbers
constexpr const char* kRefusedRecord = "IDS_CANNOTSET";   // the device's stored record cannot take it

struct FamilyEntry {
  std::int32_t family;
  int replyOrder;           // position of the reply test in the dispatch order, from 1
  SearchWhen searchWhen;
  WendleEndpoint endpoint;  // socket of the search, the set and the replies
  std::uint16_t port;       // destination port of the search and the set
  SearchSender search;      // nullptr: the main form searches for the family itself
  ReplyTest test;
  ReplyPreStep preStep;     // nullptr: none
  ReplyReader read;
  ReplyFilter filter;       // nullptr: none
  SetWriter set;            // nullptr: Apply sends nothing for the family
  AccountDialog account;
  SetCheck check;           // nullptr: every value the panel gives can be sent
};

// Every registered family, in reply dispatch order.
const std::vector<const FamilyEntry*>& FamilyTable();
// The entry of a family code, or nullptr.
const FamilyEntry* FindFamily(std::int32_t family);

// True when the datagram's first bytes are the tag's characters (a shorter datagram, or a NUL among
// those bytes, does not match).
bool HasPrefix(const std::uint8_t* data, std::size_t size, const char* tag);

// Hands a received datagram to the first family whose reply test matches; the later tests are not
// made whatever that family's reader returns. True when a device record was produced (and passed
// the family's filter). The record must arrive zeroed.
bool ParseReply(const std::uint8_t* data, std::size_t size, TDevInfo* record,
                IEndpointSockets* sockets = nullptr);
// The same dispatch through the given entries, in their order.
bool ParseReplyThrough(const std::vector<const FamilyEntry*>& entries, const std::uint8_t* data, std::size_t size,
                       TDevInfo* record, IEndpointSockets* sockets = nullptr);
