// The indexed table methods over the cached blocks (users, self-decoder commands, schedule,
// other devices) and the checks made before ManagementParams is sent. Every field is found
// through the block's one layout.
#include <cstring>

#include "corvane/control/BlockCache.h"
#include "corvane/control/CorvaneCore.h"
#include "corvane/core/ControlMessages.h"
#include "corvane/core/ResultCodes.h"

namespace corvane {

namespace {

constexpr BlockKind kManagement = BlockKind::Management;
constexpr BlockKind kDevices = BlockKind::OtherDevices;
constexpr int kUsers = 8, kDeviceCount = 9, kCommands = 94, kCommandBytes = 20;

std::uint32_t Number(const std::uint8_t* block, BlockKind kind, const char* name, int index = 0,
                     std::size_t element = 0) {
  std::uint32_t v = 0;
  ReadFieldNumber(FieldOf(kind, name, index), block, v, element);
  return v;
}

bool UsableAddress(std::uint32_t a) { return a >= 0x01000000u && a <= 0xDFFFFFFFu; }

// Walking the bits from bit 0 up, the value may change at most once, from 0 to 1.
bool MaskIsContiguous(std::uint32_t mask) {
  int changes = 0;
  for (int bit = 1; bit < 32; ++bit)
    if (((mask >> bit) & 1u) != ((mask >> (bit - 1)) & 1u)) ++changes;
  return changes <= 1 && (changes == 0 || (mask & 0x80000000u));
}

bool IsAcceptedBaud(std::uint32_t baud) {
  for (std::uint32_t b : {9u, 11u, 12u, 13u, 14u, 15u, 0x1001u, 0x1002u})
    if (b == baud) return true;
  return false;
}

// The other-device fields in the order of their methods (dispids 148/149 to 160/161).
const char* const kDeviceFields[] = {"Msid", "Alias", "Host", "Port", "User", "Pwd", "Mode"};

}  // namespace

std::int16_t CorvaneCore::SetManagementParams() {
  if (state_.ManagementStatus != kStatusOn) return kResultWrongState;
  const std::uint8_t* p = state_.ManagementParams.bytes.data();
  // Addresses as numbers in host order, the first address byte most significant.
  const std::uint32_t ip = Number(p, kManagement, "IP"), mask = Number(p, kManagement, "Mask"),
                      gateway = Number(p, kManagement, "Gateway"), dns = Number(p, kManagement, "DNS");
  if (ip != 0) {
    if (!UsableAddress(ip)) return kResultBadArgument;
    if ((mask & 0xE0000000u) != 0xE0000000u) return kResultBadArgument;
    if (!MaskIsContiguous(mask)) return kResultBadArgument;
    if ((ip & ~mask) == 0) return kResultBadArgument;
    if ((gateway & mask) != (ip & mask)) return kResultBadArgument;
    if (!UsableAddress(dns)) return kResultBadArgument;
  }
  const std::uint32_t port = Number(p, kManagement, "CameraPort");  // host order
  if (port == 0 || port == 10000) return kResultBadArgument;
  if (Number(p, kManagement, "MotionSensitivity") > 9) return kResultBadArgument;
  if (!IsAcceptedBaud(Number(p, kManagement, "CommBaud"))) return kResultBadArgument;
  if (Number(p, kManagement, "DecoderProtocol") > 1) return kResultBadArgument;
  if (Number(p, kManagement, "SelfDecoderCommandBytes") > 20) return kResultBadArgument;
  if (Number(p, kManagement, "MailImageNumber") > 3) return kResultBadArgument;
  bool topUser = false;
  for (int i = 0; i < kUsers; ++i) {
    const std::uint32_t pri = Number(p, kManagement, "UserPri", i);
    if (pri > 2) return kResultBadArgument;
    // Names compare bounded by their field: a name need not hold a NUL.
    const std::string name = ReadFieldText(FieldOf(kManagement, "UserName", i), p);
    if (name.empty()) continue;
    for (int j = 0; j < i; ++j)
      if (ReadFieldText(FieldOf(kManagement, "UserName", j), p) == name) return kResultBadArgument;
    if (pri == 2) topUser = true;
  }
  if (!topUser) return kResultBadArgument;
  return PostBlockCopy(management_msg::kSetManagementParams, state_.ManagementParams);
}

AutoValue CorvaneCore::TableMethod(int dispid, const std::vector<AutoValue>& a) {
  auto S = [](int v) { return AutoValue::Short(v); };
  auto num = [&](std::size_t i) { return static_cast<std::int16_t>(a[i].number); };
  const bool managed = state_.ManagementStatus == kStatusOn;
  std::uint8_t* mp = state_.ManagementParams.bytes.data();
  std::uint8_t* op = state_.OtherDevicesParams.bytes.data();

  // User table: getters 119-121, setters 122-124. Setters check the index and argument, then
  // the state.
  if (dispid >= 119 && dispid <= 124) {
    const std::int16_t index = num(0);
    const bool inRange = index >= 0 && index < kUsers;
    switch (dispid) {
      case 119:
      case 120:
        if (!inRange) return AutoValue::String("");
        return AutoValue::String(ReadFieldText(FieldOf(kManagement, dispid == 119 ? "UserName" : "UserPwd", index), mp));
      case 121: return S(inRange ? Number(mp, kManagement, "UserPri", index) : 0);
      case 122: {
        const std::int16_t pri = num(1);
        if (!inRange || pri < 0 || pri > 2) return S(kResultBadArgument);
        if (!managed) return S(kResultWrongState);
        WriteFieldNumber(FieldOf(kManagement, "UserPri", index), mp, static_cast<std::uint32_t>(pri));
        return S(kResultOk);
      }
      default: {
        const std::string& text = a[1].text;
        if (!inRange || text.size() > 12) return S(kResultBadArgument);
        if (!managed) return S(kResultWrongState);
        WriteFieldText(FieldOf(kManagement, dispid == 123 ? "UserName" : "UserPwd", index), mp, text);
        return S(kResultOk);
      }
    }
  }

  // Self-decoder command table: the byte (command, n) is element 20 * command + n.
  if (dispid == 125 || dispid == 126) {
    const std::int16_t command = num(0), byteNumber = num(1);
    const bool inRange = command >= 0 && command < kCommands && byteNumber >= 0 && byteNumber < kCommandBytes;
    const std::size_t element = inRange ? static_cast<std::size_t>(kCommandBytes * command + byteNumber) : 0;
    if (dispid == 125) return S(inRange ? Number(mp, kManagement, "SelfDecoderCommands", 0, element) : 0);
    const std::int16_t value = num(2);
    if (!inRange || value < 0 || value > 255) return S(kResultBadArgument);
    if (!managed) return S(kResultWrongState);
    WriteFieldNumber(FieldOf(kManagement, "SelfDecoderCommands"), mp, static_cast<std::uint32_t>(value), element);
    return S(kResultOk);
  }

  // Schedule: bit quarter + 4 * (hour mod 8) of word hour / 8 of the day. The setter checks the
  // state first.
  if (dispid == 171 || dispid == 172) {
    const std::int16_t day = num(0), hour = num(1), quarter = num(2);
    if (dispid == 172 && !managed) return S(kResultWrongState);
    const bool inRange = day >= 0 && day <= 6 && hour >= 0 && hour <= 23 && quarter >= 0 && quarter <= 3;
    if (!inRange) return dispid == 171 ? AutoValue::Bool(false) : S(kResultBadArgument);
    const std::size_t word = static_cast<std::size_t>(3 * day + hour / 8);
    const std::uint32_t bit = 1u << (quarter + 4 * (hour % 8));
    std::uint32_t bits = Number(mp, kManagement, "Schedule", 0, word);
    if (dispid == 171) return AutoValue::Bool((bits & bit) != 0);
    bits = a[3].number ? (bits | bit) : (bits & ~bit);
    WriteFieldNumber(FieldOf(kManagement, "Schedule"), mp, bits, word);
    return S(kResultOk);
  }

  // Other devices: getters for even ids 148-160, setters for odd ids 149-161. Setters check the
  // state first, then the index, then the text length.
  if (dispid >= 148 && dispid <= 161) {
    const std::int16_t index = num(0);
    const bool inRange = index >= 0 && index < kDeviceCount;
    const bool getter = (dispid % 2) == 0;
    const char* name = kDeviceFields[(dispid - 148) / 2];
    const BlockField& f = FieldOf(kDevices, name, inRange ? index : 0);
    if (getter) {
      if (f.type == FieldType::Text) {
        if (!inRange) return AutoValue::String("");
        if (std::strcmp(name, "Alias") == 0)
          return AutoValue::String(host_.DisplayCameraName(reinterpret_cast<const char*>(op + f.offset), f.width));
        return AutoValue::String(ReadFieldText(f, op));
      }
      return S(inRange ? Number(op, kDevices, name, index) : 0);  // port unchanged, mode sign-extended
    }
    if (!managed) return S(kResultWrongState);
    if (!inRange) return S(kResultBadArgument);
    if (f.type != FieldType::Text) {  // port: the 16-bit pattern; mode: the low 8 bits
      WriteFieldNumber(f, op, static_cast<std::uint32_t>(num(1)));
      return S(kResultOk);
    }
    const std::string& text = a[1].text;
    if (text.size() >= f.width) return S(kResultBadArgument);
    if (std::strcmp(name, "Alias") == 0) {
      StoreCameraNameField(f, op, text);
      return S(kResultOk);
    }
    WriteFieldText(f, op, text);
    return S(kResultOk);
  }
  return AutoValue::Void();
}

}  // namespace corvane
