// The indexed table methods over the cached blocks (users, self-decoder commands, schedule,
// other devices) and the checks made before ManagementParams is sent.
#include <cstring>

#include "corvane/control/ControlMessages.h"
#include "corvane/control/CorvaneCore.h"
#include "corvane/control/ResultCodes.h"

namespace corvane {

namespace {

// ManagementParams layout (reply form).
constexpr std::size_t kIP = 12, kMask = 16, kGateway = 20, kDNS = 24, kCameraPort = 28;
constexpr std::size_t kUsers = 51, kUserSize = 27, kUserName = 0, kUserPwd = 13, kUserPri = 26;
constexpr std::size_t kMotionSensitivity = 290, kMailImageNumber = 513, kCommBaud = 535;
constexpr std::size_t kDecoderProtocol = 539, kSelfDecoderCommandBytes = 540, kCommands = 541;
constexpr std::size_t kSchedule = 2423;
// OtherDevicesParams entry layout.
constexpr std::size_t kDeviceSize = 128, kMsid = 0, kAlias = 13, kHost = 34, kPort = 99, kUser = 101,
                      kPwd = 114, kMode = 127;

std::string ReadText(const std::uint8_t* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n]) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

std::uint32_t ReadHostOrder(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint32_t ReadLE32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

bool UsableAddress(std::uint32_t a) { return a >= 0x01000000u && a <= 0xDFFFFFFFu; }

bool MaskIsContiguous(std::uint32_t mask) {
  int changes = 0;
  for (int bit = 1; bit < 32; ++bit)
    if (((mask >> bit) & 1u) != ((mask >> (bit - 1)) & 1u)) ++changes;
  return changes <= 1 && (changes == 0 || (mask & 0x80000000u));
}

}  // namespace

std::int16_t CorvaneCore::SetManagementParams() {
  if (state_.ManagementStatus != kStatusOn) return kResultWrongState;
  const std::uint8_t* p = state_.ManagementParams.bytes.data();
  const std::uint32_t ip = ReadHostOrder(p + kIP), mask = ReadHostOrder(p + kMask),
                      gateway = ReadHostOrder(p + kGateway), dns = ReadHostOrder(p + kDNS);
  if (ip != 0) {
    if (!UsableAddress(ip)) return kResultBadArgument;
    if ((mask & 0xE0000000u) != 0xE0000000u) return kResultBadArgument;
    if (!MaskIsContiguous(mask)) return kResultBadArgument;
    if ((ip & ~mask) == 0) return kResultBadArgument;
    if ((gateway & mask) != (ip & mask)) return kResultBadArgument;
    if (!UsableAddress(dns)) return kResultBadArgument;
  }
  const unsigned port = (unsigned{p[kCameraPort]} << 8) | p[kCameraPort + 1];
  if (port == 0 || port == 10000) return kResultBadArgument;
  if (ReadLE32(p + kMotionSensitivity) > 9) return kResultBadArgument;
  const std::uint32_t baud = ReadLE32(p + kCommBaud);
  const std::uint32_t bauds[] = {9, 11, 12, 13, 14, 15, 0x1001, 0x1002};
  bool baudOk = false;
  for (std::uint32_t b : bauds) baudOk = baudOk || b == baud;
  if (!baudOk) return kResultBadArgument;
  if (p[kDecoderProtocol] > 1) return kResultBadArgument;
  if (p[kSelfDecoderCommandBytes] > 20) return kResultBadArgument;
  if (p[kMailImageNumber] > 3) return kResultBadArgument;
  bool topUser = false;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint8_t* entry = p + kUsers + kUserSize * i;
    if (entry[kUserPri] > 2) return kResultBadArgument;
    const std::string name = ReadText(entry + kUserName, 13);
    if (name.empty()) continue;
    for (std::size_t j = 0; j < i; ++j)
      if (ReadText(p + kUsers + kUserSize * j + kUserName, 13) == name) return kResultBadArgument;
    if (entry[kUserPri] == 2) topUser = true;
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

  // User table.
  if (dispid >= 119 && dispid <= 124) {
    const std::int16_t index = num(0);
    const bool inRange = index >= 0 && index <= 7;
    std::uint8_t* entry = mp + kUsers + kUserSize * (inRange ? index : 0);
    switch (dispid) {
      case 119: return AutoValue::String(inRange ? ReadText(entry + kUserName, 13) : "");
      case 120: return AutoValue::String(inRange ? ReadText(entry + kUserPwd, 13) : "");
      case 121: return S(inRange ? entry[kUserPri] : 0);
      case 122: {
        const std::int16_t pri = num(1);
        if (!inRange || pri < 0 || pri > 2) return S(kResultBadArgument);
        if (!managed) return S(kResultWrongState);
        entry[kUserPri] = static_cast<std::uint8_t>(pri);
        return S(kResultOk);
      }
      default: {
        const std::string& text = a[1].text;
        if (!inRange || text.size() > 12) return S(kResultBadArgument);
        if (!managed) return S(kResultWrongState);
        std::uint8_t* field = entry + (dispid == 123 ? kUserName : kUserPwd);
        std::memcpy(field, text.c_str(), text.size() + 1);
        return S(kResultOk);
      }
    }
  }

  // Self-decoder command table.
  if (dispid == 125 || dispid == 126) {
    const std::int16_t command = num(0), byteNumber = num(1);
    const bool inRange = command >= 0 && command <= 93 && byteNumber >= 0 && byteNumber <= 19;
    if (dispid == 125) return S(inRange ? mp[kCommands + 20 * command + byteNumber] : 0);
    const std::int16_t value = num(2);
    if (!inRange || value < 0 || value > 255) return S(kResultBadArgument);
    if (!managed) return S(kResultWrongState);
    mp[kCommands + 20 * command + byteNumber] = static_cast<std::uint8_t>(value);
    return S(kResultOk);
  }

  // Schedule: bit quarter + 4 * (hour mod 8) of word hour / 8 of the day.
  if (dispid == 171 || dispid == 172) {
    const std::int16_t day = num(0), hour = num(1), quarter = num(2);
    if (dispid == 172 && !managed) return S(kResultWrongState);
    const bool inRange = day >= 0 && day <= 6 && hour >= 0 && hour <= 23 && quarter >= 0 && quarter <= 3;
    if (!inRange) return dispid == 171 ? AutoValue::Bool(false) : S(kResultBadArgument);
    std::uint8_t* word = mp + kSchedule + 12 * day + 4 * (hour / 8);
    const unsigned bit = quarter + 4 * (hour % 8);
    std::uint8_t& byte = word[bit / 8];
    const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
    if (dispid == 171) return AutoValue::Bool((byte & mask) != 0);
    if (a[3].number) byte |= mask;
    else byte &= static_cast<std::uint8_t>(~mask);
    return S(kResultOk);
  }

  // Other devices: getters for even ids 148-160, setters for odd ids 149-161.
  if (dispid >= 148 && dispid <= 161) {
    const std::int16_t index = num(0);
    const bool inRange = index >= 0 && index <= 8;
    std::uint8_t* entry = op + kDeviceSize * (inRange ? index : 0);
    const bool getter = (dispid % 2) == 0;
    const int field = (dispid - 148) / 2;  // 0 msid, 1 alias, 2 host, 3 port, 4 user, 5 pwd, 6 mode
    static const std::size_t offsets[] = {kMsid, kAlias, kHost, kPort, kUser, kPwd, kMode};
    static const std::size_t widths[] = {13, 21, 65, 2, 13, 13, 1};
    std::uint8_t* f = entry + offsets[field];
    if (getter) {
      if (field == 3) return S(inRange ? static_cast<std::int16_t>(f[0] | (f[1] << 8)) : 0);
      if (field == 6) return S(inRange ? static_cast<std::int8_t>(f[0]) : 0);
      if (!inRange) return AutoValue::String("");
      if (field == 1)
        return AutoValue::String(host_.DisplayCameraName(reinterpret_cast<const char*>(f), widths[field]));
      return AutoValue::String(ReadText(f, widths[field]));
    }
    if (!managed) return S(kResultWrongState);
    if (!inRange) return S(kResultBadArgument);
    if (field == 3) {
      const auto v = static_cast<std::uint16_t>(num(1));
      f[0] = static_cast<std::uint8_t>(v & 0xFF);
      f[1] = static_cast<std::uint8_t>(v >> 8);
      return S(kResultOk);
    }
    if (field == 6) {
      f[0] = static_cast<std::uint8_t>(num(1) & 0xFF);
      return S(kResultOk);
    }
    const std::string& text = a[1].text;
    if (text.size() > widths[field] - 1) return S(kResultBadArgument);
    if (field == 1) {
      if (text.empty()) std::memset(f, 0, widths[field]);
      else host_.StoreCameraName(text, f, widths[field]);
      return S(kResultOk);
    }
    std::memcpy(f, text.c_str(), text.size() + 1);
    return S(kResultOk);
  }
  return AutoValue::Void();
}

}  // namespace corvane
