#pragma once
// The one layout of each of the camera's parameter blocks and status replies. The control keeps a
// block as a byte image in the reply form (the fields packed in wire order, numbers in their wire
// byte order; WLanParams with the set form's 65-byte WpaPSK), so that the wire codec
// (ParamBlocks.h), the properties and the table methods all find a field through this table:
// its offset, width, encoding and whether a reply may leave it out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

enum class BlockKind {
  Management,
  Net2,
  Mail2,
  WLan,
  Ftp2,
  Datetime,
  OtherDevices,
  DdnsStatusReply,
  UpnpStatusReply,
};

// The size of the control's copy of a block. BlockLayout.cpp checks that the fields add up to it.
constexpr std::size_t BlockSize(BlockKind kind) {
  switch (kind) {
    case BlockKind::Management: return 2507;
    case BlockKind::Net2: return 192;
    case BlockKind::Mail2: return 125;
    case BlockKind::WLan: return 237;
    case BlockKind::Ftp2: return 268;
    case BlockKind::Datetime: return 76;
    case BlockKind::OtherDevices: return 1152;
    case BlockKind::DdnsStatusReply: return 202;
    case BlockKind::UpnpStatusReply: return 1;
  }
  return 0;
}

template <BlockKind K>
struct BlockImage {
  static constexpr BlockKind kind = K;
  std::array<std::uint8_t, BlockSize(K)> bytes{};
};

enum class FieldType : std::uint8_t {
  Byte,          // unsigned bytes
  SignedByte,    // bytes read sign-extended
  U16,           // 16-bit little-endian values
  U16BigEndian,  // a 16-bit value in network order (the camera's web port)
  U32,           // 32-bit little-endian values
  S32,           // signed 32-bit little-endian values
  Address,       // an IPv4 address, four bytes in network order
  Version,       // four bytes shown dotted, byte 0 first
  Text,          // NUL-terminated text in a field of fixed width
};

enum class FieldNeed : std::uint8_t { Required, Optional };

struct BlockField {
  const char* name;
  int index;               // entry of a repeated field (user, other device, part of a name), else 0
  std::size_t offset;      // in the control's copy, which is the reply form
  std::size_t width;       // in the copy; a number field wider than its type is an array
  FieldType type;
  FieldNeed need;
  std::size_t replyWidth;  // bytes a reply carries
  std::size_t setWidth;    // bytes a set carries; 0 for the read-only fields
};

struct BlockLayout {
  BlockKind kind;
  const char* name;
  std::int16_t replyCommand;
  std::int16_t setCommand;  // 0: never set
  std::size_t size;
  std::size_t replySize;
  std::size_t setSize;
  std::vector<BlockField> fields;  // in wire order

  const BlockField* Find(const char* fieldName, int index = 0) const;
};

const BlockLayout& LayoutOf(BlockKind kind);
// A field that the program names; a name that the layout does not hold is a programming error and
// stops the program.
const BlockField& FieldOf(BlockKind kind, const char* name, int index = 0);

// Width in bytes of one value of a number field.
std::size_t ElementWidth(FieldType type);

// Element `element` of a number field, widened: unsigned types zero-extended, signed ones
// sign-extended, byte order by the field's type. False when the element is outside the field.
bool ReadFieldNumber(const BlockField& field, const std::uint8_t* block, std::uint32_t& value,
                     std::size_t element = 0);
// Stores the low bits of `value` that the element holds, in the field's byte order.
bool WriteFieldNumber(const BlockField& field, std::uint8_t* block, std::uint32_t value, std::size_t element = 0);

// The text of a text field: up to its first NUL, or the whole field when it holds none.
std::string ReadFieldText(const BlockField& field, const std::uint8_t* block);
// Zero-fills the field and copies the text in (so no tail of an older, longer text stays). False,
// with the field unchanged, when the text and its NUL do not fit.
bool WriteFieldText(const BlockField& field, std::uint8_t* block, const std::string& text);

// An address or version field as dotted decimal text, its bytes in memory order.
std::string DottedField(const BlockField& field, const std::uint8_t* block);

}  // namespace corvane
