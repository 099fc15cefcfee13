/*
 * Assembles outgoing packets and takes incoming ones apart. A sender calls Init, then AddNext per
 * field, then EncodeCommand, then a Send call. A receiver is given bytes, CheckCommand validates
 * the header and unscrambles the payload, and GetNext then reads the fields in order. Both
 * receivers trust the length at offset 15 and ignore the copy at 19. The global switch matters
 * only when sending, since receivers follow the flag in the packet itself.
 */
#include "codec/PacketCodec.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

int g_iDescryption = 0;

namespace {

constexpr std::int32_t kGrowStep = 100;
// Tag 4 + command 2 + flag 1 + key 8 = 15; the copy follows 4 bytes later, at 19.
constexpr std::size_t kPayloadLengthOffset = 15;
constexpr std::size_t kPayloadCopyOffset = 19;

// Shifting instead of copying memory gives the same bytes on any host: 300 is stored as 2C 01 00
// 00.
void StoreU32(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
  at[2] = static_cast<std::uint8_t>(v >> 16);
  at[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t LoadU32(const std::uint8_t* at) {
  // Each byte is widened before the shift, because at[3] << 24 as a plain int could run into the
  // sign bit.
  return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
         (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

std::uint16_t LoadU16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// Compares exactly four bytes, so both pointers need four readable bytes; a null tag matches
// nothing.
bool TagMatches(const std::uint8_t* bytes, const char* tag) {
  return tag && std::memcmp(bytes, tag, 4) == 0;
}

}  // namespace

void UnscramblePayload(std::uint8_t flag, const std::uint8_t key[8], std::uint8_t* payload, std::uint32_t length) {
  if (flag != 1) return;
  // Byte 8 uses key[0] again. Example: 0x41 with key byte 0x0F gives 0x4E, and a second pass gives
  // back 0x41.
  for (std::uint32_t i = 0; i < length; ++i) payload[i] ^= key[i % 8];
}

// ---------------------------------------------------------------- CSend

CSend::~CSend() { Clear(); }

// Resets every member, so after a failed Init the null buffer_ makes AddNext, EncodeCommand and
// the Send calls refuse to work.
void CSend::Clear() {
  delete[] buffer_;
  buffer_ = nullptr;
  write_ = nullptr;
  total_ = 0;
  capacity_ = 0;
}

bool CSend::Init(std::int16_t command, const char* tag) {
  // Any packet built earlier is discarded, so one object can build several packets in turn.
  Clear();
  buffer_ = new (std::nothrow) std::uint8_t[kGrowStep];
  if (!buffer_) return false;
  // The zeros are meaningful: flag 0 means a plain payload, both lengths start at 0, and a tag
  // shorter than four letters is padded.
  std::memset(buffer_, 0, kGrowStep);
  for (int i = 0; i < 4 && tag && tag[i] != '\0'; ++i) buffer_[i] = static_cast<std::uint8_t>(tag[i]);
  const std::uint16_t cmd = static_cast<std::uint16_t>(command);
  buffer_[4] = static_cast<std::uint8_t>(cmd);
  buffer_[5] = static_cast<std::uint8_t>(cmd >> 8);
  total_ = kMoHeaderSize;
  capacity_ = kGrowStep;
  write_ = buffer_ + total_;
  return true;
}

bool CSend::AddNext(const void* data, std::int32_t count) {
  // Tested before anything else, so an empty field succeeds even with a null pointer.
  if (count == 0) return true;
  if (!data || count < 0 || !buffer_) return false;
  // The packet length is a signed 32-bit count: refuse anything that would overflow it,
  // including the capacity rounded up to the next step.
  if (count > INT_MAX - kGrowStep - total_) return false;
  const std::int32_t needed = total_ + count;
  if (needed > capacity_) {
    // Example: 23 bytes used plus 90 new ones need 113, so the capacity goes from 100 to 200.
    std::int32_t grown = capacity_;
    while (grown < needed) grown += kGrowStep;
    // The old block is released only after the new one exists, so a failed allocation leaves the
    // packet as it was.
    std::uint8_t* bigger = new (std::nothrow) std::uint8_t[grown];
    if (!bigger) return false;
    std::memcpy(bigger, buffer_, static_cast<std::size_t>(total_));
    delete[] buffer_;
    buffer_ = bigger;
    capacity_ = grown;
    write_ = buffer_ + total_;
  }
  std::memcpy(write_, data, static_cast<std::size_t>(count));
  write_ += count;
  total_ += count;
  // Only the copy is kept current here. The field at offset 15 stays 0 until EncodeCommand, so a
  // packet sent without that call would announce no payload.
  StoreU32(buffer_ + kPayloadCopyOffset, static_cast<std::uint32_t>(total_ - kMoHeaderSize));
  return true;
}

bool CSend::AddNext(std::int8_t value) { return AddNext(&value, 1); }
bool CSend::AddNext(std::uint8_t value) { return AddNext(&value, 1); }
bool CSend::AddNext(std::int16_t value) { return AddNext(static_cast<std::uint16_t>(value)); }
bool CSend::AddNext(std::uint16_t value) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  return AddNext(b, 2);
}
bool CSend::AddNext(std::int32_t value) { return AddNext(static_cast<std::uint32_t>(value)); }
bool CSend::AddNext(std::uint32_t value) {
  std::uint8_t b[4];
  StoreU32(b, value);
  return AddNext(b, 4);
}

// Call it once, after the last field. With scrambling on, a second call would XOR the payload with
// a new key while the header keeps only that new key, and a field added later would travel plain
// under a set flag.
bool CSend::EncodeCommand() {
  if (!buffer_) return false;
  const std::uint32_t n = LoadU32(buffer_ + kPayloadCopyOffset);
  if (g_iDescryption == 1 && n != 0) {
    std::uint8_t* key = buffer_ + 7;
    // Each round fills two key bytes: k = 1 sets key[0] and key[1], k = 4 sets key[6] and key[7].
    for (std::uint32_t k = 1; k <= 4; ++k) {
      const std::uint32_t seed = static_cast<std::uint32_t>(std::time(nullptr)) *
                                 static_cast<std::uint32_t>(std::clock()) * k;
      std::srand(seed);
      const int r = std::rand();
      key[2 * k - 2] = static_cast<std::uint8_t>(r);
      key[2 * k - 1] = static_cast<std::uint8_t>(r >> 8);
    }
    // The flag tells the receiver to apply the key that travels in this same header.
    buffer_[6] = 1;
    UnscramblePayload(1, key, buffer_ + kMoHeaderSize, n);
  }
  // Runs for plain packets too, since this is the length that CheckCommand reads.
  std::memcpy(buffer_ + kPayloadLengthOffset, buffer_ + kPayloadCopyOffset, 4);
  return true;
}

std::int16_t CSend::Send_t(CodecSocket s) const {
  if (!buffer_) return -2;
  std::int32_t remaining = total_;
  std::int32_t offset = 0;
  // A stream send may take only part of the data, so the loop goes on from offset. A failure
  // midway returns -2 with part of the packet possibly already sent.
  while (remaining > 0) {
    const long sent = sockcompat::SendSome(s, buffer_ + offset, static_cast<std::size_t>(remaining));
    if (sent < 0) return -2;
    offset += static_cast<std::int32_t>(sent);
    remaining -= static_cast<std::int32_t>(sent);
  }
  return 0;
}

std::int16_t CSend::Send_u(CodecSocket s, const char* address, std::uint16_t portHost) const {
  std::uint32_t addressNet = 0;
  // A text that is not an address must not turn into 255.255.255.255 (INADDR_NONE).
  if (!sockcompat::ParseIPv4(address, &addressNet)) return -2;
  // Swaps the two bytes: 10000 is 0x2710 and becomes 0x1027, which a little-endian host stores as
  // 27 10.
  const std::uint16_t portNet = static_cast<std::uint16_t>(((portHost & 0xFF) << 8) | (portHost >> 8));
  return Send_u(s, addressNet, portNet);
}

std::int16_t CSend::Send_u(CodecSocket s, std::uint32_t addressNet, std::uint16_t portNet) const {
  if (!buffer_) return -2;
  const long sent = sockcompat::SendToV4(s, buffer_, static_cast<std::size_t>(total_), addressNet, portNet);
  // A datagram must go out whole, so any other byte count is a failure.
  return sent == total_ ? 0 : -2;
}

// ---------------------------------------------------------------- CRecv_u

void CRecv_u::Recv(unsigned char* data, std::int32_t length) {
  // Only the pointer is kept. The caller's buffer must outlive the parsing and be writable,
  // because CheckCommand unscrambles it in place.
  datagram_ = data;
  length_ = length;
  // A null cursor makes GetNext fail until CheckCommand has accepted this datagram.
  cursor_ = nullptr;
}

std::int16_t CRecv_u::Recv(CodecSocket s, std::uint32_t timeoutMs) {
  switch (sockcompat::WaitReadable(s, timeoutMs)) {
    case sockcompat::WaitResult::Expired: return -3;
    case sockcompat::WaitResult::Failed: return -2;
    case sockcompat::WaitResult::Ready: break;
  }
  const long n = sockcompat::RecvDatagram(s, own_, sizeof own_);
  // An empty datagram is reported as a failure as well, since it cannot hold a header.
  if (n <= 0) return -2;
  datagram_ = own_;
  length_ = static_cast<std::int32_t>(n);
  cursor_ = nullptr;
  return 0;
}

bool CRecv_u::CheckCommand(std::int16_t* command, const char* tag) {
  if (!datagram_ || length_ < kMoHeaderSize) return false;
  if (!TagMatches(datagram_, tag)) return false;
  // Written before the length test, so the value counts only when the call returns true.
  if (command) *command = static_cast<std::int16_t>(LoadU16(datagram_ + 4));
  const std::uint32_t n = LoadU32(datagram_ + kPayloadLengthOffset);
  // The announced length must fit the datagram exactly: 28 received bytes must announce 5. Adding
  // in 64 bits keeps a huge n from wrapping round to a match.
  if (static_cast<std::uint64_t>(n) + kMoHeaderSize != static_cast<std::uint64_t>(length_)) return false;
  cursor_ = datagram_ + kMoHeaderSize;
  // From here on length_ means the payload, not the datagram. GetNext relies on that, and a second
  // CheckCommand on the same datagram fails the length test.
  length_ = static_cast<std::int32_t>(n);
  UnscramblePayload(datagram_[6], datagram_ + 7, cursor_, n);
  return true;
}

bool CRecv_u::GetNext(void* destination, std::int32_t count) {
  if (!destination) return false;
  // A zero count still writes one zero byte, even when no packet has been accepted, so the
  // destination needs room for it.
  if (count == 0) *static_cast<unsigned char*>(destination) = 0;
  if (!cursor_ || count < 0) return false;
  // Measured from the end of the payload, so reads cannot run past it; a read that is too long
  // fails without moving the cursor.
  const std::int32_t left = static_cast<std::int32_t>(datagram_ + kMoHeaderSize + length_ - cursor_);
  if (left < count) return false;
  std::memcpy(destination, cursor_, static_cast<std::size_t>(count));
  cursor_ += count;
  return true;
}


// ---------------------------------------------------------------- CRecv_t

std::int16_t CRecv_t::Recv(CodecSocket s, std::uint32_t timeoutMs) {
  // Result codes: -3 means the wait expired, -6 the connection is over, -2 any other failure.
  switch (sockcompat::WaitReadable(s, timeoutMs)) {
    case sockcompat::WaitResult::Expired: return -3;
    case sockcompat::WaitResult::Failed:
      return sockcompat::IsAbortOrReset(sockcompat::LastError()) ? -6 : -2;
    case sockcompat::WaitResult::Ready: break;
  }
  const long n = sockcompat::RecvSome(s, receive_, sizeof receive_);
  if (n < 0) return sockcompat::IsAbortOrReset(sockcompat::LastError()) ? -6 : -2;
  // Zero bytes is an orderly close by the peer, reported like a reset because nothing more will
  // arrive.
  if (n == 0) return -6;
  // One call adds at most kReceiveSize bytes, so a large packet takes several calls before
  // CheckCommand succeeds.
  Append(receive_, static_cast<std::size_t>(n));
  return 0;
}

void CRecv_t::Append(const void* data, std::size_t count) {
  if (too_large_ || count == 0) return;
  // Drop consumed bytes before growing, so the buffer stays about as large as one packet.
  if (start_ > 0 && start_ >= stream_.size() / 2) {
    // Example: with 1000 bytes stored and start_ at 600, the 400 unread bytes move to the front;
    // with start_ at 400 nothing would move.
    stream_.erase(stream_.begin(), stream_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  stream_.insert(stream_.end(), bytes, bytes + count);
}

// Normally just advances start_; once everything is consumed the vector is emptied, so pointers
// into stream_ must not be used afterwards.
void CRecv_t::Consume(std::size_t count) {
  start_ += count;
  if (start_ >= stream_.size()) {
    stream_.clear();
    start_ = 0;
  }
}

// Takes at most one packet out of the stream per call. One receive can bring several, so call it
// until it returns false. False may just mean that more bytes are needed; PayloadTooLarge tells
// the fatal case apart.
bool CRecv_t::CheckCommand(std::int16_t* command, const char* tag) {
  if (too_large_ || !tag) return false;
  std::size_t length = StreamLength();
  if (length > 3) {
    const std::uint8_t* s = stream_.data() + start_;
    std::size_t i = 0;
    const std::size_t last = length - 4;
    while (i <= last && !TagMatches(s + i, tag)) ++i;
    if (i > last) i = length - 3;  // keep a tag that a read may have cut
    // Drops whatever precedes the tag. Example: 10 bytes without a tag give last = 6 and i = 7, so
    // 7 bytes go and 3 stay for the next receive.
    Consume(i);
    length = StreamLength();
  }
  if (length < static_cast<std::size_t>(kMoHeaderSize)) return false;
  const std::uint8_t* head = stream_.data() + start_;
  const std::uint32_t n = LoadU32(head + kPayloadLengthOffset);
  // Judged from the header alone, before any waiting for the payload, so an oversized announcement
  // is not buffered. The flag stays set, and Append then ignores further bytes.
  if (n > max_payload_) {
    too_large_ = true;
    stream_.clear();
    stream_.shrink_to_fit();
    start_ = 0;
    payload_.clear();
    has_payload_ = false;
    return false;
  }
  // The incomplete packet stays in the stream with its tag in front, and the next call tries
  // again.
  if (static_cast<std::uint64_t>(length) < static_cast<std::uint64_t>(kMoHeaderSize) + n) return false;
  if (command) *command = static_cast<std::int16_t>(LoadU16(head + 4));
  // The payload is copied out before Consume, so GetNext is unaffected by later receives.
  payload_.assign(head + kMoHeaderSize, head + kMoHeaderSize + n);
  UnscramblePayload(head[6], head + 7, payload_.data(), n);
  // With an empty payload GetNext returns false, even for a count of 0.
  has_payload_ = n > 0;
  cursor_ = 0;
  Consume(kMoHeaderSize + n);
  return true;
}

bool CRecv_t::GetNext(void* destination, std::int32_t count) {
  if (!has_payload_ || count < 0) return false;
  // cursor_ never exceeds the payload size, so this subtraction cannot wrap. A read that is too
  // long leaves the cursor where it was.
  if (payload_.size() - cursor_ < static_cast<std::size_t>(count)) return false;
  if (count == 0) return true;
  if (!destination) return false;
  std::memcpy(destination, payload_.data() + cursor_, static_cast<std::size_t>(count));
  cursor_ += static_cast<std::size_t>(count);
  return true;
}

