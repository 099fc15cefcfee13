#pragma once
// The two directions of a parameter block's field table. A block's fields are listed once, as a
// template over the I/O object (ParamBlocks.cpp); BlockFieldReader takes them from a received
// payload, BlockFieldWriter appends them to a packet being built.
#include <cstddef>
#include <cstdint>

#include "codec/PacketCodec.h"

enum class FieldNeed { Required, Optional };

class BlockFieldReader {
 public:
  explicit BlockFieldReader(CRecv_t& recv) : recv_(recv) {}

  void Bytes(void* field, std::int32_t width, FieldNeed need) { Take(field, width, need); }
  template <std::size_t N>
  void Text(char (&field)[N], FieldNeed need) {
    Take(field, static_cast<std::int32_t>(N), need);
  }
  void U8(std::uint8_t& v, FieldNeed need) { TakeValue(v, need); }
  void S8(std::int8_t& v, FieldNeed need) { TakeValue(v, need); }
  void U16(std::uint16_t& v, FieldNeed need) { TakeValue(v, need); }
  void U16BigEndian(std::uint16_t& v, FieldNeed need);
  void U32(std::uint32_t& v, FieldNeed need) { TakeValue(v, need); }
  void S32(std::int32_t& v, FieldNeed need) { TakeValue(v, need); }
  // One field made of count little-endian values: present only when all of them are.
  void U16Group(std::uint16_t* values, std::int32_t count, FieldNeed need);
  void U32Group(std::uint32_t* values, std::int32_t count, FieldNeed need);

  // A required field was missing: the reply must be dropped.
  bool MissingRequired() const { return missing_required_; }

 private:
  // Once one field is missing, every later field counts as missing too, even a shorter one that
  // the remaining bytes could hold: those bytes belong to the cut field.
  bool Take(void* field, std::int32_t width, FieldNeed need);
  template <class T>
  void TakeValue(T& v, FieldNeed need) {
    T value{};
    if (!ended_ && recv_.GetNext(&value)) {
      v = value;
      return;
    }
    Miss(need);
  }
  void Miss(FieldNeed need);

  CRecv_t& recv_;
  bool ended_ = false;
  bool missing_required_ = false;
};

class BlockFieldWriter {
 public:
  explicit BlockFieldWriter(CSend& send) : send_(send) {}

  void Bytes(const void* field, std::int32_t width, FieldNeed) { Put(field, width); }
  template <std::size_t N>
  void Text(const char (&field)[N], FieldNeed) {
    Put(field, static_cast<std::int32_t>(N));
  }
  void U8(const std::uint8_t& v, FieldNeed) { Put(&v, 1); }
  void S8(const std::int8_t& v, FieldNeed) { Put(&v, 1); }
  void U16(const std::uint16_t& v, FieldNeed);
  void U16BigEndian(const std::uint16_t& v, FieldNeed);
  void U32(const std::uint32_t& v, FieldNeed);
  void S32(const std::int32_t& v, FieldNeed need) { U32(static_cast<std::uint32_t>(v), need); }
  void U16Group(const std::uint16_t* values, std::int32_t count, FieldNeed need);
  void U32Group(const std::uint32_t* values, std::int32_t count, FieldNeed need);

  bool Ok() const { return ok_; }

 private:
  // After a failed append nothing more is added, so a packet never holds a field out of place.
  void Put(const void* data, std::int32_t count);

  CSend& send_;
  bool ok_ = true;
};
