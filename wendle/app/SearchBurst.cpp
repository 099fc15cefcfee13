/*
 * Sends one round of search queries through the sockets of an ISearchEndpoints and handles
 * datagrams that come in. SendSearchQueries runs its steps in a fixed order, each inside Guarded,
 * so an exception ends only its own step. For incoming data, IpReplyAnswer recognises one fixed
 * text, while ParseDatagram passes a padded copy to ParseReply.
 */
#include "wendle/app/SearchBurst.h"

#include <cstring>
#include <vector>

#include "wendle/families/CommaTextFamilies.h"

namespace wendle::app {

namespace {

bool SendText(IDatagramSocket* socket, const std::string& host, std::uint16_t port, const std::string& text) {
  if (!socket) return false;
  return socket->SendTo(host, port, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

template <typename Step>
void Guarded(Step step) {
  try {
    step();
  } catch (...) {
    // A failed step is swallowed; the burst goes on.
  }
}

void FamilySearch(std::int32_t family, ISearchEndpoints& endpoints) {
  const FamilyEntry* entry = FindFamily(family);
  // A family without a table entry, a search function or an open socket is left out of the burst
  // silently.
  if (!entry || !entry->search) return;
  IDatagramSocket* socket = endpoints.Socket(entry->endpoint);
  if (socket) entry->search(entry->port, *socket);
}

}  // namespace

std::string HdsSearchText(const std::string& clientId) {
  return "SEARCH * HDS/1.0\r\nCSeq:1\r\nClient-ID:" + clientId + "\r\nAccept-Type:text/HDP\r\nContent-Length:0\r\n\r\n";
}

void SendSearchQueries(int tick, bool withLibrary, ISearchEndpoints& endpoints, const std::string& clientId) {
  IDatagramSocket* first = endpoints.Socket(WendleEndpoint::UdpServer1);
  // Runs on ticks 0, 3, 6 and so on; the second query goes out only when the first reports
  // success.
  if (tick % 3 == 0 && first) {
    Guarded([&] {
      if (SendImagiaQuery(kTextQueryPort, *first)) SendTolvaQuery(kTextQueryPort, *first);
    });
  }
  Guarded([&] {
    // SendText returns false for a null socket, so this return also protects the dereference of
    // first below.
    if (!SendText(first, kBroadcastAddress, kTextQueryPort, "IPQUERY")) return;
    endpoints.Sleep(1);
    SendTolvacamQuery(kTextQueryPort, *first);
  });
  for (std::int32_t family : {kFamilySq610, kFamilyMoi, kFamilyUicam, kFamilyCtp, kFamily1010})
    Guarded([&] { FamilySearch(family, endpoints); });
  Guarded([&] {
    SendText(endpoints.Socket(WendleEndpoint::MulticastSender), kMulticastGroup, kMulticastPort,
             HdsSearchText(clientId));
  });
  if (withLibrary) Guarded([&] { endpoints.LibrarySearch(); });
}

std::string IpReplyAnswer(const std::uint8_t* data, std::size_t size, const std::string& senderIp) {
  static const char kTag[] = "IPREPLY";
  // sizeof counts the terminating zero, so the datagram must be exactly 7 bytes long.
  if (size != sizeof(kTag) - 1 || std::memcmp(data, kTag, size) != 0) return {};
  return kTag + senderIp;
}

bool ParseDatagram(const std::uint8_t* data, std::size_t size, std::size_t receiverBuffer, TDevInfo* record,
                   IEndpointSockets* sockets) {
  // With a buffer of 1024, a datagram of 1024 bytes is still parsed, without padding, and one of
  // 1025 is dropped.
  if (size > receiverBuffer) return false;
  std::vector<std::uint8_t> padded(receiverBuffer, 0);
  if (size) std::memcpy(padded.data(), data, size);
  try {
    return ParseReply(padded.data(), size, record, sockets);
  } catch (...) {
    return false;  // an error inside a reader drops the datagram
  }
}

}  // namespace wendle::app
