// Properties that read and write fields of the cached parameter blocks. Each property names its
// field in the block's one layout (corvane/core/BlockLayout.h), which gives offset, width and
// byte order. A get reads the cache in any state; a set needs a management session (except four
// Net2Params fields) and a value that fits, and otherwise changes nothing.
#include <cstring>

#include "corvane/control/BlockCache.h"
#include "corvane/control/CorvaneCore.h"
#include "corvane/core/ResultCodes.h"

namespace corvane {

namespace {

// How a property's value becomes its field's bytes.
enum class Conv {
  Flag,        // BOOL: set stores 1 or 0, get reports non-zero
  Number,      // short or long: the field's value, widened by its type (signed or not)
  Clamped,     // short: values above 30000 stored as 30000; negative values refused
  OneIfSet,    // short: any non-zero value stored as 1
  Address,     // dotted text of an IPv4 address field
  Version,     // dotted text, read-only
  Text,        // text of at most width - 1 bytes
  CameraName,  // UTF-8 camera name, shown and taken in the local code page
  SplitText,   // SmtpSvr and PPPoEUser: one text over two fields (index 0 and 1)
};

struct PropertyField {
  int dispid;
  BlockKind block;
  const char* field;
  Conv conv;
  bool anyState;  // stored without a management session
};

constexpr BlockKind M = BlockKind::Management, N = BlockKind::Net2, ML = BlockKind::Mail2, W = BlockKind::WLan,
                    F = BlockKind::Ftp2, D = BlockKind::Datetime;

const PropertyField kProperties[] = {
    {17, M, "Alias", Conv::CameraName, false},
    {18, M, "IP", Conv::Address, false},
    {19, M, "Mask", Conv::Address, false},
    {20, M, "Gateway", Conv::Address, false},
    {21, M, "DNS", Conv::Address, false},
    {22, M, "CameraPort", Conv::Number, false},
    {23, M, "Model", Conv::Version, false},
    {24, M, "SysVersion", Conv::Version, false},
    {25, M, "AppVersion", Conv::Version, false},
    {26, M, "MotionEnabled", Conv::Flag, false},
    {27, M, "MotionSensitivity", Conv::Number, false},
    {28, M, "ExternEnabled", Conv::Flag, false},
    {29, M, "FtpEnabled", Conv::Flag, false},
    {30, M, "FtpSvr", Conv::Text, false},
    {31, M, "FtpUser", Conv::Text, false},
    {32, M, "FtpPwd", Conv::Text, false},
    {33, M, "MailEnabled", Conv::Flag, false},
    {34, M, "SmtpUser", Conv::Text, false},
    {35, M, "SmtpPwd", Conv::Text, false},
    {36, M, "SmtpSvr", Conv::SplitText, false},
    {37, M, "CommBaud", Conv::Number, false},
    {38, M, "DecoderProtocol", Conv::Number, false},
    {42, M, "Sender", Conv::Text, false},
    {43, M, "Receiver", Conv::Text, false},
    {44, M, "IOLinkage", Conv::Flag, false},
    {45, M, "SelfDecoderCommandBytes", Conv::Number, false},
    {55, M, "MailImageNumber", Conv::Number, false},
    {56, M, "MailImageInterval", Conv::Number, false},
    {58, M, "UpnpEnabled", Conv::Number, false},
    {98, M, "ScheduleEnabled", Conv::Flag, false},
    {46, N, "PPPoEEnabled", Conv::Flag, true},
    {47, N, "MailInetIP", Conv::Flag, true},
    {48, N, "DDNSEnabled", Conv::Number, true},
    {49, N, "DDNSPort", Conv::Number, true},
    {50, N, "PPPoEUser", Conv::SplitText, false},
    {51, N, "PPPoEPwd", Conv::Text, false},
    {52, N, "DDNSSvr", Conv::Text, false},
    {53, N, "DDNSUser", Conv::Text, false},
    {54, N, "DDNSPwd", Conv::Text, false},
    {57, N, "DDNSName", Conv::Text, false},
    {59, ML, "Receiver2", Conv::Text, false},
    {60, ML, "Receiver3", Conv::Text, false},
    {61, ML, "Receiver4", Conv::Text, false},
    {94, ML, "SmtpPort", Conv::Number, false},
    {62, W, "WLanEnabled", Conv::Number, false},
    {63, W, "WLanEncryped", Conv::Number, false},
    {64, W, "WepDefKey", Conv::Number, false},
    {65, W, "WLanSSID", Conv::Text, false},
    {66, W, "WepKey1", Conv::Text, false},
    {67, W, "WepKey2", Conv::Text, false},
    {68, W, "WepKey3", Conv::Text, false},
    {69, W, "WepKey4", Conv::Text, false},
    {84, W, "WepAuthType", Conv::Number, false},
    {85, W, "WepKeyFormat", Conv::Number, false},
    {86, W, "WepKey1Bits", Conv::Number, false},
    {87, W, "WepKey2Bits", Conv::Number, false},
    {88, W, "WepKey3Bits", Conv::Number, false},
    {89, W, "WepKey4Bits", Conv::Number, false},
    {90, W, "WLanChannel", Conv::Number, false},
    {95, W, "WLanMode", Conv::OneIfSet, false},
    {96, W, "WpaPSK", Conv::Text, false},
    {70, F, "Ftp2Enabled", Conv::Flag, false},
    {71, F, "Ftp2Server", Conv::Text, false},
    {72, F, "Ftp2Port", Conv::Number, false},
    {73, F, "Ftp2User", Conv::Text, false},
    {74, F, "Ftp2Pwd", Conv::Text, false},
    {75, F, "Ftp2Mode", Conv::Number, false},
    {76, F, "Ftp2Dir", Conv::Text, false},
    {77, F, "Ftp2Interval", Conv::Clamped, false},
    {78, F, "Ftp2Interval2", Conv::Clamped, false},
    {79, D, "NTPEnabled", Conv::Flag, false},
    {80, D, "NTPServer", Conv::Text, false},
    {81, D, "NTPInterval", Conv::Number, false},
    {82, D, "TimeZone", Conv::Number, false},
    {83, D, "DeviceTime", Conv::Number, false},
};

const PropertyField* FindProperty(int dispid) {
  for (const PropertyField& p : kProperties)
    if (p.dispid == dispid) return &p;
  return nullptr;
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

constexpr std::uint16_t kIntervalLimit = 30000;

}  // namespace

const char* BlockFieldOfProperty(int dispid, BlockKind& block) {
  const PropertyField* p = FindProperty(dispid);
  if (!p) return nullptr;
  block = p->block;
  return p->field;
}

AutoValue CorvaneCore::GetBlockField(int dispid, bool& handled) {
  const PropertyField* p = FindProperty(dispid);
  handled = p != nullptr;
  if (!p) return {};
  const std::uint8_t* block = CachedBlock(state_, p->block);
  const BlockField& f = FieldOf(p->block, p->field);
  switch (p->conv) {
    case Conv::Flag:
    case Conv::Number:
    case Conv::Clamped:
    case Conv::OneIfSet: {
      std::uint32_t v = 0;
      ReadFieldNumber(f, block, v);
      if (p->conv == Conv::Flag) return AutoValue::Bool(v != 0);
      if (FindMember(dispid)->type == AutoType::Long) return AutoValue::Long(static_cast<std::int32_t>(v));
      return AutoValue::Short(static_cast<std::int16_t>(v & 0xFFFF));
    }
    case Conv::Address:
    case Conv::Version: return AutoValue::String(DottedField(f, block));
    case Conv::Text: return AutoValue::String(ReadFieldText(f, block));
    case Conv::CameraName:
      return AutoValue::String(host_.DisplayCameraName(reinterpret_cast<const char*>(block + f.offset), f.width));
    case Conv::SplitText: {
      const BlockField& second = FieldOf(p->block, p->field, 1);
      if (p->block == BlockKind::Net2) {
        // PPPoEUser: the long form when it holds a name, else the short form.
        const std::string whole = ReadFieldText(second, block);
        return AutoValue::String(whole.empty() ? ReadFieldText(f, block) : whole);
      }
      return AutoValue::String(ReadFieldText(f, block) + ReadFieldText(second, block));  // SmtpSvr
    }
  }
  return {};
}

void CorvaneCore::PutBlockField(int dispid, const AutoValue& value, bool& handled) {
  const PropertyField* p = FindProperty(dispid);
  handled = p != nullptr;
  if (!p || p->conv == Conv::Version) return;
  if (!p->anyState && state_.ManagementStatus != kStatusOn) return;
  std::uint8_t* block = CachedBlock(state_, p->block);
  const BlockField& f = FieldOf(p->block, p->field);
  const std::int32_t v = value.number;
  const std::string& text = value.text;
  switch (p->conv) {
    case Conv::Flag:
    case Conv::OneIfSet: WriteFieldNumber(f, block, v ? 1 : 0); break;
    case Conv::Number: WriteFieldNumber(f, block, static_cast<std::uint32_t>(v)); break;
    case Conv::Clamped:
      if (v < 0) return;  // a negative value would pass the clamp as a large unsigned one
      WriteFieldNumber(f, block, v > kIntervalLimit ? kIntervalLimit : static_cast<std::uint32_t>(v));
      break;
    case Conv::Address: {
      bool parsed = false;
      WriteFieldNumber(f, block, ParseAddress(text, parsed));  // all ones when rejected
      break;
    }
    case Conv::Text:
      if (!WriteFieldText(f, block, text)) return;
      break;
    case Conv::CameraName:
      if (!StoreCameraNameField(f, block, text)) return;
      break;
    case Conv::SplitText: {
      if (text.size() > 40) return;
      const BlockField& second = FieldOf(p->block, p->field, 1);
      const std::string first = text.substr(0, 20);
      if (p->block == BlockKind::Net2) {
        // PPPoEUser: the short form holds the name or its first 20 bytes, the long form the whole
        // name when it is longer than 20 bytes.
        WriteFieldText(f, block, first);
        WriteFieldText(second, block, text.size() > 20 ? text : std::string());
      } else {
        // SmtpSvr: the first 20 bytes in the first field, the rest in the second.
        WriteFieldText(f, block, first);
        WriteFieldText(second, block, text.size() > 20 ? text.substr(20) : std::string());
      }
      break;
    }
    case Conv::Version: return;
  }
  host_.SetModified();
}

// The camera-name storing rule into a text field: empty text clears the field, other text is
// converted into a zeroed buffer first, so a failed conversion leaves the field as it was and a
// shorter name leaves no tail of the old one.
bool CorvaneCore::StoreCameraNameField(const BlockField& field, std::uint8_t* block, const std::string& text) {
  if (text.size() >= field.width) return false;
  std::vector<std::uint8_t> converted(field.width, 0);
  if (!text.empty() && !host_.StoreCameraName(text, converted.data(), field.width)) return false;
  converted[field.width - 1] = 0;
  std::memcpy(block + field.offset, converted.data(), field.width);
  return true;
}

}  // namespace corvane
