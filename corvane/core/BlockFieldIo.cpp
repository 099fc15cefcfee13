/*
 * Carries a block's fields between a packet and plain variables, one after another in wire order.
 * Reading has a latch: the first field that cannot be taken sets ended_, and from then on nothing
 * more is requested from the packet, so later fields keep the values their caller gave them.
 * Writing latches ok_ in the same way, so a caller can list all the fields and look at the result
 * once at the end.
 */
#include "corvane/core/BlockFieldIo.h"

namespace {
// The widest group field: the schedule's 7 days of three 32-bit words.
constexpr std::int32_t kMaxGroupBytes = 84;
}  // namespace

bool BlockFieldReader::Take(void* field, std::int32_t width, FieldNeed need) {
  if (!ended_ && recv_.GetNext(field, width)) return true;
  Miss(need);
  return false;
}

void BlockFieldReader::Miss(FieldNeed need) {
  ended_ = true;
  if (need == FieldNeed::Required) missing_required_ = true;
}

void BlockFieldReader::U16BigEndian(std::uint16_t& v, FieldNeed need) {
  std::uint8_t b[2];
  if (Take(b, 2, need)) v = static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

void BlockFieldReader::U16Group(std::uint16_t* values, std::int32_t count, FieldNeed need) {
  std::uint8_t raw[kMaxGroupBytes];
  // Up to 42 values fit the buffer; a count out of range is treated as a missing field and so ends
  // the reading too.
  if (count < 0 || count * 2 > kMaxGroupBytes) return Miss(need);
  if (!Take(raw, count * 2, need)) return;
  for (std::int32_t i = 0; i < count; ++i)
    values[i] = static_cast<std::uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
}

void BlockFieldReader::U32Group(std::uint32_t* values, std::int32_t count, FieldNeed need) {
  std::uint8_t raw[kMaxGroupBytes];
  if (count < 0 || count * 4 > kMaxGroupBytes) return Miss(need);
  if (!Take(raw, count * 4, need)) return;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t* p = raw + 4 * i;
    // Each byte is widened before its shift, since a byte of 128 or more shifted by 24 would not
    // fit a signed int.
    values[i] = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
}

void BlockFieldWriter::Put(const void* data, std::int32_t count) {
  if (ok_) ok_ = send_.AddNext(data, count);
}

void BlockFieldWriter::U16(const std::uint16_t& v, FieldNeed) {
  if (ok_) ok_ = send_.AddNext(v);
}

void BlockFieldWriter::U16BigEndian(const std::uint16_t& v, FieldNeed) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  Put(b, 2);
}

void BlockFieldWriter::U32(const std::uint32_t& v, FieldNeed) {
  if (ok_) ok_ = send_.AddNext(v);
}

void BlockFieldWriter::U16Group(const std::uint16_t* values, std::int32_t count, FieldNeed need) {
  for (std::int32_t i = 0; i < count; ++i) U16(values[i], need);
}

void BlockFieldWriter::U32Group(const std::uint32_t* values, std::int32_t count, FieldNeed need) {
  for (std::int32_t i = 0; i < count; ++i) U32(values[i], need);
}
