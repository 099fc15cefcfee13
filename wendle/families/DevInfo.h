#pragma once
// Wendle's record of one found device, filled by exactly one family reader and owned by the
// device list. Plain value record: copying copies everything.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Family codes (TDevInfo::Family).
enum : std::int32_t {
  kFamilySq610 = 0,
  kFamilyImagia = 1,
  kFamilyMoi = 2,
  kFamilyUicam = 3,
  kFamilyHisi = 4,
  kFamilyCtp = 5,
  kFamilyHds = 6,
  kFamilyTolva = 7,
  kFamily1010 = 8,
  kFamilyTolvacam = 999,
};

// Address mode codes (TDevInfo::IpMode), also the objects of the panel's mode list.
enum : std::uint8_t {
  kIpModePppoe = 0,
  kIpModeDhcp = 1,
  kIpModeFixed = 2,
};

struct TDevInfo {
  std::int32_t SubType = 0;
  std::int32_t Family = 0;
  std::string Mac;
  std::string MacNormalized;
  std::string DeviceId;
  std::string Name;
  std::string Version;
  std::string IP;
  std::string Mask;
  std::string Gateway;
  std::string HisiParam10;
  bool DnsAuto = false;
  std::string Dns1;
  std::string Dns2;
  std::uint16_t HttpPort = 0;
  std::uint16_t DataPort = 0;
  std::uint16_t HisiParam12 = 0;
  std::uint8_t IpMode = 0;
  bool DdnsEnable = false;
  std::string DdnsUser;
  std::string DdnsPassword;
  std::string DdnsHost;
  std::string ImagiaField20;
  std::int32_t DdnsPort = 0;
  std::int32_t UivByte53Low = 0;
  std::int32_t PortInUrl = 0;
  std::int32_t UivByte54Low = 0;
  std::int32_t UivByte53Bit7 = 0;
  std::int32_t UivByte53Bits45 = 0;
  std::string UivExtraHead;
  std::string UivExtraTail;
  std::string AuthUser;
  std::string AuthPassword;
  std::uint32_t HisiParam13 = 0;
  std::int32_t Ttl = 0;
  // Family 3 keeps a copy of the device's last reply to build its set packet from. Shared so that
  // copies of a record never free the block twice; the last holder releases it.
  std::shared_ptr<const std::vector<std::uint8_t>> RawReply;
  std::uint16_t Word94 = 0;
};
