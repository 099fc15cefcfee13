#pragma once
// The search burst sent once at show, on every timer tick and on Find, and the handling of one
// received datagram up to the record it produces.
#include <cstddef>
#include <cstdint>
#include <string>

#include "wendle/families/DatagramSocket.h"
#include "wendle/families/DevInfo.h"
#include "wendle/families/FamilyTable.h"
#include "wendle/families/HdsFamily.h"

namespace wendle::app {

constexpr const char* kMulticastGroup = kHdsGroup;
constexpr std::uint16_t kMulticastPort = kHdsPort;
constexpr std::uint16_t kTextQueryPort = 10000;
constexpr std::size_t kUdpReceiverBuffer = 1024;
constexpr std::size_t kMulticastReceiverBuffer = 8192;

class ISearchEndpoints : public IEndpointSockets {
 public:
  virtual void Sleep(unsigned milliseconds) = 0;
  virtual void LibrarySearch() = 0;
};

// The family-6 search text with the program's client id.
std::string HdsSearchText(const std::string& clientId);

// One burst. Every step is guarded on its own: a failed or raising step does not stop the next.
void SendSearchQueries(int tick, bool withLibrary, ISearchEndpoints& endpoints, const std::string& clientId);

// The answer to a datagram that is exactly "IPREPLY": "IPREPLY" + the sender's dotted address;
// empty for any other datagram.
std::string IpReplyAnswer(const std::uint8_t* data, std::size_t size, const std::string& senderIp);

// Dispatches a datagram to the family readers. A datagram longer than the receiver's buffer is
// dropped; the readers get it in a zero-filled buffer of the receiver's size, with its true length,
// so none reads behind what was received. True when a device record was produced.
bool ParseDatagram(const std::uint8_t* data, std::size_t size, std::size_t receiverBuffer, TDevInfo* record,
                   IEndpointSockets* sockets);

}  // namespace wendle::app
