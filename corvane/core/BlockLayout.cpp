/*
 * Builds, once, a table that says where each field of a parameter block lies, and reads and writes
 * single fields of a block image through it. The layout functions list their fields in wire order
 * to a LayoutBuilder, which sums the widths into offsets and stops the program if the total
 * differs from BlockSize. LayoutOf and FieldOf hand out references into that table, and the read
 * and write functions take such a field plus the start of the block's bytes. The caller must pair
 * a field with an image of its own block kind, because nothing here can tell them apart.
 */
#include "corvane/core/BlockLayout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "corvane/core/MomCommands.h"

namespace corvane {

namespace {

constexpr FieldNeed R = FieldNeed::Required;
constexpr FieldNeed O = FieldNeed::Optional;

// Lists a block's fields in wire order; offsets follow from the widths.
class LayoutBuilder {
 public:
  LayoutBuilder(BlockKind kind, const char* name, std::int16_t reply, std::int16_t set) {
    layout_.kind = kind;
    layout_.name = name;
    layout_.replyCommand = reply;
    layout_.setCommand = set;
  }
  // A field that travels the same way in both forms.
  LayoutBuilder& Add(const char* name, FieldType type, std::size_t width, FieldNeed need, int index = 0) {
    return Add(name, type, width, need, index, width, width);
  }
  // Appends a field at the running offset. Only width, the size in the control's copy, moves that
  // offset; replyWidth and setWidth go into totals of their own, so a field of width 4 and
  // setWidth 0 takes 4 bytes of the copy but none of a set.
  LayoutBuilder& Add(const char* name, FieldType type, std::size_t width, FieldNeed need, int index,
                     std::size_t replyWidth, std::size_t setWidth) {
    layout_.fields.push_back({name, index, offset_, width, type, need, replyWidth, setWidth});
    offset_ += width;
    layout_.replySize += replyWidth;
    layout_.setSize += setWidth;
    return *this;
  }
  BlockLayout Done() {
    layout_.size = offset_;
    // Catches a wrong width or a forgotten field when the table is first built, before any offset
    // is used: Mail2 must give 3 * 41 + 2 = 125. Only the sum is compared, so two swapped fields
    // would go unnoticed.
    if (layout_.size != BlockSize(layout_.kind)) {
      std::fprintf(stderr, "block layout %s: fields give %zu bytes, the copy holds %zu\n", layout_.name,
                   layout_.size, BlockSize(layout_.kind));
      std::abort();
    }
    return layout_;
  }

 private:
  BlockLayout layout_{};
  std::size_t offset_ = 0;
};

BlockLayout ManagementLayout() {
  using T = FieldType;
  // The three read-only versions make the copy 12 bytes longer than a set: size 2507, setSize
  // 2495.
  LayoutBuilder b(BlockKind::Management, "ManagementParams", MOM_CMD_PARAMS, MOM_CMD_SET_PARAMS);
  // Read-only: the camera reports them, a set never sends them.
  b.Add("Model", T::Version, 4, R, 0, 4, 0);
  b.Add("SysVersion", T::Version, 4, R, 0, 4, 0);
  b.Add("AppVersion", T::Version, 4, R, 0, 4, 0);
  b.Add("IP", T::Address, 4, R).Add("Mask", T::Address, 4, R).Add("Gateway", T::Address, 4, R);
  b.Add("DNS", T::Address, 4, R);
  b.Add("CameraPort", T::U16BigEndian, 2, R);
  b.Add("Alias", T::Text, 21, R);
  // A user's three fields lie together and take 13 + 13 + 1 = 27 bytes, so the same field of the
  // next user is 27 bytes further on.
  for (int i = 0; i < 8; ++i)
    b.Add("UserName", T::Text, 13, R, i).Add("UserPwd", T::Text, 13, R, i).Add("UserPri", T::Byte, 1, R, i);
  b.Add("UserTableSpare", T::Byte, 1, R);
  // The second part of the name comes first on the wire, so the whole name has to be joined by
  // index, not in table order.
  b.Add("SmtpSvr", T::Text, 21, R, 1);  // characters 21 to 40 of the SMTP server name
  b.Add("MotionEnabled", T::Byte, 1, R);
  b.Add("MotionSensitivity", T::U32, 4, R);
  b.Add("MotionSpare", T::U16, 8, R);
  b.Add("ExternEnabled", T::Byte, 1, R).Add("FtpEnabled", T::Byte, 1, R);
  b.Add("FtpSvr", T::Text, 21, R).Add("FtpUser", T::Text, 21, R).Add("FtpPwd", T::Text, 21, R);
  b.Add("MailEnabled", T::Byte, 1, R);
  b.Add("Sender", T::Text, 41, R).Add("Receiver", T::Text, 41, R);
  b.Add("SmtpSvr", T::Text, 21, R, 0);  // characters 1 to 20
  b.Add("SmtpUser", T::Text, 21, R).Add("SmtpPwd", T::Text, 21, R);
  b.Add("MailImageNumber", T::Byte, 1, R);
  b.Add("MailSpare", T::Byte, 19, R);
  b.Add("UpnpEnabled", T::Byte, 1, R).Add("MailImageInterval", T::Byte, 1, R);
  b.Add("CommBaud", T::U32, 4, R);
  b.Add("DecoderProtocol", T::Byte, 1, R).Add("SelfDecoderCommandBytes", T::Byte, 1, R);
  b.Add("SelfDecoderCommands", T::Byte, 94 * 20, R);  // byte (command, n) at 20 * command + n
  b.Add("IOLinkage", T::Byte, 1, R);
  b.Add("ScheduleEnabled", T::Byte, 1, O);
  // This last field starts at 2507 - 84 = 2423; word 1 of day 2 is element 3 * 2 + 1 = 7, at 2423
  // + 4 * 7 = 2451.
  b.Add("Schedule", T::U32, 7 * 3 * 4, O);  // word (day, w) at 3 * day + w; one field: all or none
  return b.Done();
}

BlockLayout Net2Layout() {
  using T = FieldType;
  LayoutBuilder b(BlockKind::Net2, "Net2Params", MOM_CMD_NET2, MOM_CMD_SET_NET2);
  b.Add("PPPoEEnabled", T::Byte, 1, R);
  b.Add("PPPoEUser", T::Text, 21, R, 0);  // short form
  b.Add("PPPoEPwd", T::Text, 21, R);
  b.Add("MailInetIP", T::Byte, 1, R).Add("DDNSEnabled", T::Byte, 1, R);
  b.Add("DDNSSvr", T::Text, 21, R).Add("DDNSPort", T::U16, 2, R);
  b.Add("DDNSUser", T::Text, 21, R).Add("DDNSPwd", T::Text, 21, R).Add("DDNSName", T::Text, 41, R);
  // Shares its name with the short form above, so Find tells the two apart by the index alone.
  b.Add("PPPoEUser", T::Text, 41, O, 1);  // long form
  return b.Done();
}

BlockLayout Mail2Layout() {
  using T = FieldType;
  LayoutBuilder b(BlockKind::Mail2, "Mail2Params", MOM_CMD_MAIL2, MOM_CMD_SET_MAIL2);
  b.Add("Receiver2", T::Text, 41, R).Add("Receiver3", T::Text, 41, R).Add("Receiver4", T::Text, 41, R);
  b.Add("SmtpPort", T::U16, 2, O);
  return b.Done();
}

BlockLayout WLanLayout() {
  using T = FieldType;
  LayoutBuilder b(BlockKind::WLan, "WLanParams", MOM_CMD_WLAN, MOM_CMD_SET_WLAN);
  b.Add("WLanEnabled", T::Byte, 1, R).Add("WLanSSID", T::Text, 41, R);
  b.Add("WLanEncryped", T::Byte, 1, R).Add("WepDefKey", T::Byte, 1, R);
  b.Add("WepKey1", T::Text, 30, R).Add("WepKey2", T::Text, 30, R).Add("WepKey3", T::Text, 30, R);
  b.Add("WepKey4", T::Text, 30, R);
  for (const char* name : {"WepAuthType", "WepKeyFormat", "WepKey1Bits", "WepKey2Bits", "WepKey3Bits", "WepKey4Bits",
                           "WLanChannel", "WLanMode"})
    b.Add(name, T::SignedByte, 1, O);
  // A reply carries 64 bytes, so the copy's last byte stays zero; a set sends all 65.
  b.Add("WpaPSK", T::Text, 65, O, 0, 64, 65);
  return b.Done();
}

BlockLayout Ftp2Layout() {
  using T = FieldType;
  LayoutBuilder b(BlockKind::Ftp2, "Ftp2Params", MOM_CMD_FTP2, MOM_CMD_SET_FTP2);
  b.Add("Ftp2Enabled", T::Byte, 1, R).Add("Ftp2Server", T::Text, 65, R).Add("Ftp2Port", T::U16, 2, R);
  b.Add("Ftp2User", T::Text, 65, R).Add("Ftp2Pwd", T::Text, 65, R).Add("Ftp2Mode", T::SignedByte, 1, R);
  b.Add("Ftp2Dir", T::Text, 65, R).Add("Ftp2Interval", T::U16, 2, R).Add("Ftp2Interval2", T::U16, 2, O);
  return b.Done();
}

BlockLayout DatetimeLayout() {
  using T = FieldType;
  LayoutBuilder b(BlockKind::Datetime, "DatetimeParams", MOM_CMD_DATETIME, MOM_CMD_SET_DATETIME);
  b.Add("NTPEnabled", T::Byte, 1, R).Add("NTPServer", T::Text, 65, R).Add("NTPInterval", T::U16, 2, R);
  b.Add("TimeZone", T::S32, 4, R).Add("DeviceTime", T::S32, 4, R);
  return b.Done();
}

BlockLayout OtherDevicesLayout() {
  using T = FieldType;
  LayoutBuilder b(BlockKind::OtherDevices, "OtherDevicesParams", MOM_CMD_OTHER_DEVICES, MOM_CMD_SET_OTHER_DEVICES);
  // An entry is 13 + 21 + 65 + 2 + 13 + 13 + 1 = 128 bytes, so the optional entries start at
  // offset 512 and nine entries fill the 1152 bytes.
  for (int i = 0; i < 9; ++i) {
    const FieldNeed need = i < 4 ? R : O;  // entries 4 to 8 may be missing from a reply
    b.Add("Msid", T::Text, 13, need, i).Add("Alias", T::Text, 21, need, i).Add("Host", T::Text, 65, need, i);
    b.Add("Port", T::U16, 2, need, i).Add("User", T::Text, 13, need, i).Add("Pwd", T::Text, 13, need, i);
    b.Add("Mode", T::SignedByte, 1, need, i);
  }
  return b.Done();
}

BlockLayout DdnsStatusLayout() {
  using T = FieldType;
  // The builder still adds these widths to setSize, so it is the 0 in setCommand, not setSize,
  // that shows the block is never set.
  LayoutBuilder b(BlockKind::DdnsStatusReply, "DDNSStatusReply", MOM_CMD_DDNS_STATUS, 0);
  b.Add("DDNSStatus", T::Byte, 1, R).Add("OrayType", T::Byte, 1, O).Add("OrayDomains", T::Text, 200, O);
  return b.Done();
}

BlockLayout UpnpStatusLayout() {
  LayoutBuilder b(BlockKind::UpnpStatusReply, "UPNPStatusReply", MOM_CMD_UPNP_STATUS, 0);
  b.Add("UPNPStatus", FieldType::Byte, 1, R);
  return b.Done();
}

// The order must be that of the BlockKind enumerators, because LayoutOf uses the kind as the
// index. The static is built on the first call, once even when several threads arrive together,
// and is const afterwards, which keeps references into it valid while the program runs.
const std::vector<BlockLayout>& AllLayouts() {
  static const std::vector<BlockLayout> layouts = {
      ManagementLayout(), Net2Layout(),        Mail2Layout(),      WLanLayout(),      Ftp2Layout(),
      DatetimeLayout(),   OtherDevicesLayout(), DdnsStatusLayout(), UpnpStatusLayout()};
  return layouts;
}

// Turns an element number into a byte offset within the block. The test for w == 0 must come
// before the division. A U16 field of 8 bytes has elements 0 to 3: element 3 lies 6 bytes into it,
// and element 4 is refused with offset left as it was.
bool ElementAt(const BlockField& field, std::size_t element, std::size_t& offset) {
  const std::size_t w = ElementWidth(field.type);
  if (field.type == FieldType::Text || w == 0 || element >= field.width / w) return false;
  offset = field.offset + element * w;
  return true;
}

}  // namespace

const BlockField* BlockLayout::Find(const char* fieldName, int index) const {
  for (const BlockField& f : fields)
    if (f.index == index && std::strcmp(f.name, fieldName) == 0) return &f;
  return nullptr;
}

const BlockLayout& LayoutOf(BlockKind kind) {
  const auto& layouts = AllLayouts();
  return layouts[static_cast<std::size_t>(kind)];
}

const BlockField& FieldOf(BlockKind kind, const char* name, int index) {
  const BlockField* f = LayoutOf(kind).Find(name, index);
  if (!f) {
    std::fprintf(stderr, "block %s has no field %s[%d]\n", LayoutOf(kind).name, name, index);
    std::abort();
  }
  return *f;
}

std::size_t ElementWidth(FieldType type) {
  switch (type) {
    case FieldType::Byte:
    case FieldType::SignedByte: return 1;
    case FieldType::U16:
    case FieldType::U16BigEndian: return 2;
    case FieldType::U32:
    case FieldType::S32:
    case FieldType::Address:
    case FieldType::Version: return 4;
    case FieldType::Text: break;
  }
  return 0;
}

bool ReadFieldNumber(const BlockField& field, const std::uint8_t* block, std::uint32_t& value, std::size_t element) {
  std::size_t at = 0;
  if (!ElementAt(field, element, at)) return false;
  const std::uint8_t* p = block + at;
  switch (field.type) {
    case FieldType::Byte: value = p[0]; return true;
    // The step through int8_t and int32_t copies the sign upwards: byte 0xFF becomes -1 and so
    // 0xFFFFFFFF, which a cast to int32_t turns back into -1.
    case FieldType::SignedByte: value = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(p[0]))); return true;
    case FieldType::U16: value = static_cast<std::uint32_t>(p[0] | (p[1] << 8)); return true;
    case FieldType::U16BigEndian: value = static_cast<std::uint32_t>((p[0] << 8) | p[1]); return true;
    case FieldType::U32:
    case FieldType::S32:
      value = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
      return true;
    case FieldType::Address:
    case FieldType::Version:
      // Network order: the first byte is the most significant.
      value = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
      return true;
    case FieldType::Text: break;
  }
  return false;
}

// Uses the same byte orders as ReadFieldNumber, so a value that fits comes back unchanged. Higher
// bits are dropped without an error: 300 written to a Byte field stores 44 and still returns true,
// so a range check is up to the caller.
bool WriteFieldNumber(const BlockField& field, std::uint8_t* block, std::uint32_t value, std::size_t element) {
  std::size_t at = 0;
  if (!ElementAt(field, element, at)) return false;
  std::uint8_t* p = block + at;
  switch (field.type) {
    case FieldType::Byte:
    case FieldType::SignedByte: p[0] = static_cast<std::uint8_t>(value); return true;
    case FieldType::U16:
      p[0] = static_cast<std::uint8_t>(value);
      p[1] = static_cast<std::uint8_t>(value >> 8);
      return true;
    case FieldType::U16BigEndian:
      p[0] = static_cast<std::uint8_t>(value >> 8);
      p[1] = static_cast<std::uint8_t>(value);
      return true;
    case FieldType::U32:
    case FieldType::S32:
      for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
      return true;
    case FieldType::Address:
    case FieldType::Version:
      for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
      return true;
    case FieldType::Text: break;
  }
  return false;
}

std::string ReadFieldText(const BlockField& field, const std::uint8_t* block) {
  const auto* text = reinterpret_cast<const char*>(block + field.offset);
  // The search stops at the field's width, since the next field's bytes follow directly when a
  // text fills its field without a NUL.
  const void* nul = std::memchr(text, 0, field.width);
  const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : field.width;
  return std::string(text, length);
}

bool WriteFieldText(const BlockField& field, std::uint8_t* block, const std::string& text) {
  // The >= keeps room for the NUL: a 21-byte field takes at most 20 characters. The test has to
  // come before the memset, which would already have wiped the old text.
  if (field.type != FieldType::Text || text.size() >= field.width) return false;
  std::memset(block + field.offset, 0, field.width);
  std::memcpy(block + field.offset, text.data(), text.size());
  return true;
}

std::string DottedField(const BlockField& field, const std::uint8_t* block) {
  const std::uint8_t* p = block + field.offset;
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", p[0], p[1], p[2], p[3]);
  return text;
}

}  // namespace corvane
