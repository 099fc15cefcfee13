// Properties that read and write fields of the cached parameter blocks. A get reads the cache in
// any state; a set needs a management session (except four Net2Params fields) and a text that
// fits, and otherwise changes nothing.
#include <cstring>

#include "corvane/control/CorvaneCore.h"
#include "corvane/control/ResultCodes.h"

namespace corvane {

namespace {

enum class Enc {
  Bool,          // byte; set 1/0, get non-zero
  ByteUnsigned,  // byte from the low 8 bits, read back 0-255
  ByteSigned,    // byte from the low 8 bits, read back -128-127
  U16,           // 16-bit little-endian, stored unchanged
  U16Clamped,    // 16-bit, values above 30000 stored as 30000
  U32,           // 32-bit little-endian (long property)
  U32Low16,      // 32-bit from a sign-extended short, read back its low 16 bits
  PortNetOrder,  // 16-bit big-endian
  Address,       // 4 bytes network order, dotted text
  Version,       // 4 bytes, dotted text, read-only
  Text,          // text field of `width` bytes, at most width-1
  ModeFlag,      // byte, non-zero stored as 1, read back signed
  CameraName,    // UTF-8 camera name
};

struct FieldInfo {
  int dispid;
  BlockKind block;
  std::size_t offset;
  std::size_t width;
  Enc enc;
  bool anyState;
};

constexpr BlockKind M = BlockKind::Management, N = BlockKind::Net2, ML = BlockKind::Mail2,
                    W = BlockKind::WLan, F = BlockKind::Ftp2, D = BlockKind::Datetime;

const FieldInfo kFields[] = {
    {17, M, 30, 21, Enc::CameraName, false},   {18, M, 12, 4, Enc::Address, false},
    {19, M, 16, 4, Enc::Address, false},       {20, M, 20, 4, Enc::Address, false},
    {21, M, 24, 4, Enc::Address, false},       {22, M, 28, 2, Enc::PortNetOrder, false},
    {23, M, 0, 4, Enc::Version, false},        {24, M, 4, 4, Enc::Version, false},
    {25, M, 8, 4, Enc::Version, false},        {26, M, 289, 1, Enc::Bool, false},
    {27, M, 290, 4, Enc::U32Low16, false},     {28, M, 302, 1, Enc::Bool, false},
    {29, M, 303, 1, Enc::Bool, false},         {30, M, 304, 21, Enc::Text, false},
    {31, M, 325, 21, Enc::Text, false},        {32, M, 346, 21, Enc::Text, false},
    {33, M, 367, 1, Enc::Bool, false},         {34, M, 471, 21, Enc::Text, false},
    {35, M, 492, 21, Enc::Text, false},        {37, M, 535, 4, Enc::U32, false},
    {38, M, 539, 1, Enc::ByteUnsigned, false}, {42, M, 368, 41, Enc::Text, false},
    {43, M, 409, 41, Enc::Text, false},        {44, M, 2421, 1, Enc::Bool, false},
    {45, M, 540, 1, Enc::ByteUnsigned, false}, {55, M, 513, 1, Enc::ByteUnsigned, false},
    {56, M, 534, 1, Enc::ByteUnsigned, false}, {58, M, 533, 1, Enc::ByteUnsigned, false},
    {98, M, 2422, 1, Enc::Bool, false},
    {46, N, 0, 1, Enc::Bool, true},            {47, N, 43, 1, Enc::Bool, true},
    {48, N, 44, 1, Enc::ByteUnsigned, true},   {49, N, 66, 2, Enc::U16, true},
    {51, N, 22, 21, Enc::Text, false},         {52, N, 45, 21, Enc::Text, false},
    {53, N, 68, 21, Enc::Text, false},         {54, N, 89, 21, Enc::Text, false},
    {57, N, 110, 41, Enc::Text, false},
    {59, ML, 0, 41, Enc::Text, false},         {60, ML, 41, 41, Enc::Text, false},
    {61, ML, 82, 41, Enc::Text, false},        {94, ML, 123, 2, Enc::U16, false},
    {62, W, 0, 1, Enc::ByteUnsigned, false},   {63, W, 42, 1, Enc::ByteUnsigned, false},
    {64, W, 43, 1, Enc::ByteUnsigned, false},  {65, W, 1, 41, Enc::Text, false},
    {66, W, 44, 30, Enc::Text, false},         {67, W, 74, 30, Enc::Text, false},
    {68, W, 104, 30, Enc::Text, false},        {69, W, 134, 30, Enc::Text, false},
    {84, W, 164, 1, Enc::ByteSigned, false},   {85, W, 165, 1, Enc::ByteSigned, false},
    {86, W, 166, 1, Enc::ByteSigned, false},   {87, W, 167, 1, Enc::ByteSigned, false},
    {88, W, 168, 1, Enc::ByteSigned, false},   {89, W, 169, 1, Enc::ByteSigned, false},
    {90, W, 170, 1, Enc::ByteSigned, false},   {95, W, 171, 1, Enc::ModeFlag, false},
    {96, W, 172, 65, Enc::Text, false},
    {70, F, 0, 1, Enc::Bool, false},           {71, F, 1, 65, Enc::Text, false},
    {72, F, 66, 2, Enc::U16, false},           {73, F, 68, 65, Enc::Text, false},
    {74, F, 133, 65, Enc::Text, false},        {75, F, 198, 1, Enc::ByteSigned, false},
    {76, F, 199, 65, Enc::Text, false},        {77, F, 264, 2, Enc::U16Clamped, false},
    {78, F, 266, 2, Enc::U16Clamped, false},
    {79, D, 0, 1, Enc::Bool, false},           {80, D, 1, 65, Enc::Text, false},
    {81, D, 66, 2, Enc::U16, false},           {82, D, 68, 4, Enc::U32, false},
    {83, D, 72, 4, Enc::U32, false},
};

// Offsets of the two-part texts.
constexpr std::size_t kSmtpSvrFirst = 450, kSmtpSvrSecond = 268;
constexpr std::size_t kPPPoEUserShort = 1, kPPPoEUserLong = 151;

const FieldInfo* FindField(int dispid) {
  for (const FieldInfo& f : kFields)
    if (f.dispid == dispid) return &f;
  return nullptr;
}

std::string ReadText(const std::uint8_t* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n]) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

// Copies text and its NUL into a field; the caller has checked that it fits.
void WriteText(std::uint8_t* field, const std::string& text) {
  std::memcpy(field, text.data(), text.size());
  field[text.size()] = 0;
}

std::uint32_t ReadLE(const std::uint8_t* p, std::size_t width) {
  std::uint32_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

void WriteLE(std::uint8_t* p, std::size_t width, std::uint32_t v) {
  for (std::size_t i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string Dotted(const std::uint8_t* p) {
  return std::to_string(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]) + "." +
         std::to_string(p[3]);
}

// The system's dotted-address parser: a, a.b, a.b.c or a.b.c.d, each part decimal, octal (0...)
// or hexadecimal (0x...); anything else gives all ones.
std::uint32_t ParseAddress(const std::string& text, bool& ok) {
  ok = false;
  std::uint32_t parts[4] = {};
  int count = 0;
  std::size_t i = 0;
  if (text.empty()) return 0xFFFFFFFFu;
  while (true) {
    if (i >= text.size() || count == 4) return 0xFFFFFFFFu;
    unsigned base = 10;
    if (text[i] == '0') {
      base = 8;
      if (i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
      }
    }
    std::uint64_t v = 0;
    std::size_t start = i;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else break;
      if (d >= static_cast<int>(base)) return 0xFFFFFFFFu;
      v = v * base + static_cast<unsigned>(d);
      if (v > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    if (i == start && base != 8) return 0xFFFFFFFFu;
    parts[count++] = static_cast<std::uint32_t>(v);
    if (i == text.size()) break;
    if (text[i] != '.') return 0xFFFFFFFFu;
    ++i;
  }
  std::uint32_t host = 0;
  const std::uint32_t limits[4][4] = {{0xFFFFFFFFu}, {0xFF, 0xFFFFFF}, {0xFF, 0xFF, 0xFFFF},
                                      {0xFF, 0xFF, 0xFF, 0xFF}};
  for (int k = 0; k < count; ++k)
    if (parts[k] > limits[count - 1][k]) return 0xFFFFFFFFu;
  switch (count) {
    case 1: host = parts[0]; break;
    case 2: host = (parts[0] << 24) | parts[1]; break;
    case 3: host = (parts[0] << 24) | (parts[1] << 16) | parts[2]; break;
    default: host = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3]; break;
  }
  ok = true;
  return host;
}

std::uint8_t* BlockBytes(ControlState& s, BlockKind kind) {
  switch (kind) {
    case BlockKind::Management: return s.ManagementParams.bytes.data();
    case BlockKind::Net2: return s.Net2Params.bytes.data();
    case BlockKind::Mail2: return s.Mail2Params.bytes.data();
    case BlockKind::WLan: return s.WLanParams.bytes.data();
    case BlockKind::Ftp2: return s.Ftp2Params.bytes.data();
    case BlockKind::Datetime: return s.DatetimeParams.bytes.data();
    case BlockKind::OtherDevices: return s.OtherDevicesParams.bytes.data();
    case BlockKind::DdnsStatusReply: break;
  }
  return nullptr;
}

std::uint32_t ParseDottedAddress(const std::string& text) {
  bool ok = false;
  return ParseAddress(text, ok);  // all ones when rejected
}

}  // namespace

AutoValue CorvaneCore::GetBlockField(int dispid, bool& handled) {
  handled = true;
  std::uint8_t* mp = state_.ManagementParams.bytes.data();
  if (dispid == 36)
    return AutoValue::String(ReadText(mp + kSmtpSvrFirst, 21) + ReadText(mp + kSmtpSvrSecond, 21));
  if (dispid == 50) {
    const std::uint8_t* np = state_.Net2Params.bytes.data();
    return AutoValue::String(np[kPPPoEUserLong] ? ReadText(np + kPPPoEUserLong, 41)
                                                : ReadText(np + kPPPoEUserShort, 21));
  }
  const FieldInfo* f = FindField(dispid);
  if (!f) {
    handled = false;
    return {};
  }
  const std::uint8_t* p = BlockBytes(state_, f->block) + f->offset;
  switch (f->enc) {
    case Enc::Bool: return AutoValue::Bool(p[0] != 0);
    case Enc::ByteUnsigned: return AutoValue::Short(p[0]);
    case Enc::ByteSigned:
    case Enc::ModeFlag: return AutoValue::Short(static_cast<std::int8_t>(p[0]));
    case Enc::U16:
    case Enc::U16Clamped: return AutoValue::Short(static_cast<std::int16_t>(ReadLE(p, 2)));
    case Enc::U32: return AutoValue::Long(static_cast<std::int32_t>(ReadLE(p, 4)));
    case Enc::U32Low16: return AutoValue::Short(static_cast<std::int16_t>(ReadLE(p, 4) & 0xFFFF));
    case Enc::PortNetOrder: return AutoValue::Short(static_cast<std::int16_t>((p[0] << 8) | p[1]));
    case Enc::Address:
    case Enc::Version: return AutoValue::String(Dotted(p));
    case Enc::Text: return AutoValue::String(ReadText(p, f->width));
    case Enc::CameraName:
      return AutoValue::String(host_.DisplayCameraName(reinterpret_cast<const char*>(p), f->width));
  }
  return {};
}

void CorvaneCore::PutBlockField(int dispid, const AutoValue& value, bool& handled) {
  handled = true;
  const bool managed = state_.ManagementStatus == kStatusOn;
  const std::string& text = value.text;
  if (dispid == 36) {  // SmtpSvr: 40 bytes over two 21-byte fields
    if (!managed || text.size() > 40) return;
    std::uint8_t* mp = state_.ManagementParams.bytes.data();
    std::memset(mp + kSmtpSvrFirst, 0, 21);
    std::memset(mp + kSmtpSvrSecond, 0, 21);
    const std::size_t first = text.size() <= 20 ? text.size() : 20;
    std::memcpy(mp + kSmtpSvrFirst, text.data(), first);
    std::memcpy(mp + kSmtpSvrSecond, text.data() + first, text.size() - first);
    host_.SetModified();
    return;
  }
  if (dispid == 50) {  // PPPoEUser: short form, and the long form for longer names
    if (!managed || text.size() > 40) return;
    std::uint8_t* np = state_.Net2Params.bytes.data();
    if (text.size() <= 20) {
      WriteText(np + kPPPoEUserShort, text);
      std::memset(np + kPPPoEUserLong, 0, 41);
    } else {
      std::memcpy(np + kPPPoEUserShort, text.data(), 20);
      np[kPPPoEUserShort + 20] = 0;
      WriteText(np + kPPPoEUserLong, text);
    }
    host_.SetModified();
    return;
  }
  const FieldInfo* f = FindField(dispid);
  if (!f) {
    handled = false;
    return;
  }
  if (!f->anyState && !managed) return;
  std::uint8_t* p = BlockBytes(state_, f->block) + f->offset;
  const std::int32_t v = value.number;
  switch (f->enc) {
    case Enc::Bool: p[0] = v ? 1 : 0; break;
    case Enc::ByteUnsigned:
    case Enc::ByteSigned: p[0] = static_cast<std::uint8_t>(v & 0xFF); break;
    case Enc::ModeFlag: p[0] = v ? 1 : 0; break;
    case Enc::U16: WriteLE(p, 2, static_cast<std::uint16_t>(v)); break;
    case Enc::U16Clamped: WriteLE(p, 2, static_cast<std::uint16_t>(v > 30000 ? 30000 : v)); break;
    case Enc::U32:
    case Enc::U32Low16: WriteLE(p, 4, static_cast<std::uint32_t>(v)); break;
    case Enc::PortNetOrder:
      p[0] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
      p[1] = static_cast<std::uint8_t>(v & 0xFF);
      break;
    case Enc::Address: {
      const std::uint32_t host = ParseDottedAddress(text);
      p[0] = static_cast<std::uint8_t>(host >> 24);
      p[1] = static_cast<std::uint8_t>(host >> 16);
      p[2] = static_cast<std::uint8_t>(host >> 8);
      p[3] = static_cast<std::uint8_t>(host);
      break;
    }
    case Enc::Version: return;  // read-only
    case Enc::Text:
      if (text.size() > f->width - 1) return;
      WriteText(p, text);
      break;
    case Enc::CameraName:
      if (text.size() > f->width - 1) return;
      if (text.empty()) {
        std::memset(p, 0, f->width);
      } else if (!host_.StoreCameraName(text, p, f->width)) {
        return;
      }
      break;
  }
  host_.SetModified();
}

}  // namespace corvane
