#pragma once
// A datagram socket that records what the family codecs send, and can be told to fail.
#include <cstdint>
#include <string>
#include <vector>

#include "wendle/families/DatagramSocket.h"

struct SentDatagram {
  std::string host;
  std::uint16_t port;
  std::vector<std::uint8_t> bytes;
};

class RecordingSocket : public IDatagramSocket {
 public:
  bool SendTo(const std::string& host, std::uint16_t port, const std::uint8_t* data, std::size_t size) override {
    sent.push_back({host, port, std::vector<std::uint8_t>(data, data + size)});
    return !fail;
  }
  std::vector<SentDatagram> sent;
  bool fail = false;
};
