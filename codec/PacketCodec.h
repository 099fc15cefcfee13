#pragma once
// Camera packets: a 23-byte header (four-letter channel tag, command, scramble flag and key,
// payload length and its copy, little-endian) followed by the payload.
// CSend builds and sends one packet; CRecv_u parses one datagram; CRecv_t parses a TCP stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/SocketCompat.h"

#pragma pack(push, 1)
struct MoPacketHeader {
  char tag[4];
  std::uint16_t command;
  std::uint8_t scramble_flag;
  std::uint8_t scramble_key[8];
  std::uint32_t payload_length;
  std::uint32_t payload_length_copy;
};
#pragma pack(pop)
static_assert(sizeof(MoPacketHeader) == 23, "the camera header is 23 bytes on the wire");

constexpr std::int32_t kMoHeaderSize = 23;

// Process-wide scrambling switch: 1 scrambles outgoing payloads, anything else sends them plain.
// Every program leaves it at 0; tests set it.
extern int g_iDescryption;

// Builds one packet in a buffer that grows in steps of 100 bytes.
class CSend {
 public:
  CSend() = default;
  ~CSend();
  CSend(const CSend&) = delete;
  CSend& operator=(const CSend&) = delete;

  bool Init(std::int16_t command, const char* tag);

  bool AddNext(const void* data, std::int32_t count);
  bool AddNext(const char* text, std::int32_t count) { return AddNext(static_cast<const void*>(text), count); }
  bool AddNext(const unsigned char* bytes, std::int32_t count) { return AddNext(static_cast<const void*>(bytes), count); }
  bool AddNext(std::int8_t value);
  bool AddNext(std::uint8_t value);
  bool AddNext(std::int16_t value);
  bool AddNext(std::uint16_t value);
  bool AddNext(std::int32_t value);
  bool AddNext(std::uint32_t value);

  bool EncodeCommand();

  std::int16_t Send_t(CodecSocket s) const;
  std::int16_t Send_u(CodecSocket s, const char* address, std::uint16_t portHost) const;
  std::int16_t Send_u(CodecSocket s, std::uint32_t addressNet, std::uint16_t portNet) const;

  // The packet as built so far (for tests and for callers that send it their own way).
  const std::uint8_t* Data() const { return buffer_; }
  std::int32_t Length() const { return total_; }
  std::int32_t Capacity() const { return capacity_; }

 private:
  void Clear();

  std::uint8_t* buffer_ = nullptr;
  std::uint8_t* write_ = nullptr;
  std::int32_t total_ = 0;
  std::int32_t capacity_ = 0;
};

// XORs a payload with the 8-byte key when the flag is exactly 1 (the scrambling is its own inverse).
void UnscramblePayload(std::uint8_t flag, const std::uint8_t key[8], std::uint8_t* payload, std::uint32_t length);

// The typed forms of GetNext that both parsers share: raw text and byte arrays, and 1-, 2- and
// 4-byte little-endian integers, each on top of the parser's own GetNext(destination, count).
template <class Parser>
class TypedFieldReader {
 public:
  bool GetNext(char* text, std::int32_t count) { return Self().GetNext(static_cast<void*>(text), count); }
  bool GetNext(unsigned char* bytes, std::int32_t count) { return Self().GetNext(static_cast<void*>(bytes), count); }
  bool GetNext(std::int8_t* value) { return Self().GetNext(static_cast<void*>(value), 1); }
  bool GetNext(std::uint8_t* value) { return Self().GetNext(static_cast<void*>(value), 1); }
  bool GetNext(std::int16_t* value) { return ReadLittleEndian(value); }
  bool GetNext(std::uint16_t* value) { return ReadLittleEndian(value); }
  bool GetNext(std::int32_t* value) { return ReadLittleEndian(value); }
  bool GetNext(std::uint32_t* value) { return ReadLittleEndian(value); }

 private:
  Parser& Self() { return static_cast<Parser&>(*this); }

  template <class Int>
  bool ReadLittleEndian(Int* value) {
    std::uint8_t b[sizeof(Int)];
    if (!value || !Self().GetNext(static_cast<void*>(b), static_cast<std::int32_t>(sizeof(Int)))) return false;
    std::uint32_t v = 0;
    for (std::size_t i = sizeof(Int); i-- > 0;) v = (v << 8) | b[i];
    *value = static_cast<Int>(v);
    return true;
  }
};

// Parses one datagram holding exactly one packet.
class CRecv_u : public TypedFieldReader<CRecv_u> {
 public:
  static constexpr std::int32_t kBufferSize = 102400;

  CRecv_u() = default;

  void Recv(unsigned char* data, std::int32_t length);          // attach a datagram the caller received
  std::int16_t Recv(CodecSocket s, std::uint32_t timeoutMs);    // receive one into the own buffer

  bool CheckCommand(std::int16_t* command, const char* tag);

  using TypedFieldReader::GetNext;
  bool GetNext(void* destination, std::int32_t count);

  std::int32_t Length() const { return length_; }

 private:
  unsigned char* cursor_ = nullptr;
  unsigned char* datagram_ = nullptr;
  std::int32_t length_ = 0;
  unsigned char own_[kBufferSize];
};

// Parses packets out of a TCP byte stream.
class CRecv_t : public TypedFieldReader<CRecv_t> {
 public:
  // No camera frame comes near this; a larger announced payload ends the connection. A link may
  // set a lower cap of its own (SetMaxPayloadLength).
  static constexpr std::uint32_t kMaxPayloadLength = 8u * 1024u * 1024u;
  static constexpr std::int32_t kReceiveSize = 1024;

  CRecv_t() = default;

  std::int16_t Recv(CodecSocket s, std::uint32_t timeoutMs);
  // Appends bytes as if received (used by Recv, and by callers that read the socket themselves).
  void Append(const void* data, std::size_t count);

  bool CheckCommand(std::int16_t* command, const char* tag);

  // Lowers (or restores) the largest payload this parser accepts; at most kMaxPayloadLength.
  void SetMaxPayloadLength(std::uint32_t cap) { max_payload_ = cap < kMaxPayloadLength ? cap : kMaxPayloadLength; }
  std::uint32_t MaxPayloadLength() const { return max_payload_; }

  // True once a header announced a payload above the cap (kMaxPayloadLength unless set lower). The stream is discarded and
  // CheckCommand keeps returning false: the caller must end the connection.
  bool PayloadTooLarge() const { return too_large_; }

  using TypedFieldReader::GetNext;
  bool GetNext(void* destination, std::int32_t count);

  std::int32_t PayloadLength() const { return static_cast<std::int32_t>(payload_.size()); }
  std::size_t StreamLength() const { return stream_.size() - start_; }
  // The current packet's payload (empty when it has none).
  const std::vector<std::uint8_t>& Payload() const { return payload_; }

 private:
  void Consume(std::size_t count);

  std::size_t cursor_ = 0;
  bool has_payload_ = false;
  std::vector<std::uint8_t> payload_;
  // Received bytes not yet consumed live in stream_[start_ .. end); consumed bytes are dropped
  // lazily so that a receive does not copy the whole stream.
  std::vector<std::uint8_t> stream_;
  std::size_t start_ = 0;
  bool too_large_ = false;
  std::uint32_t max_payload_ = kMaxPayloadLength;
  unsigned char receive_[kReceiveSize];
};
