#pragma once
// One found camera, filled from its search reply, and the small conversions the list needs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QStringConverter>

#include "codec/MoiPayloads.h"
#include "tallowmere/IpTable.h"

struct Camera {
  char id[kMoiIdSize] = {};        // the key of the list; may fill its field without a NUL
  char user[kMoiIdSize] = {};      // never filled
  char pwd[kMoiIdSize] = {};       // never filled
  char alias[kMoiAliasSize] = {};  // the name in the system's 8-bit encoding; may lack a NUL
  std::uint32_t ip = 0;            // network order
  std::uint32_t mask = 0;          // network order
  std::uint32_t gateway = 0;       // network order
  std::uint32_t dns = 0;           // network order
  std::uint16_t port = 0;          // network order
  std::uint32_t sysver = 0;        // four bytes as received, byte 0 first in memory
  std::uint32_t appver = 0;        // 0: the camera holds no web UI
  bool same_subnet = false;
  bool updated = false;

  // Texts bounded by their fields (a field without a NUL ends at its width).
  std::string IdText() const;
  std::string AliasBytes() const;
  std::uint16_t PortHost() const;

  bool operator==(const Camera& other) const;
  bool operator!=(const Camera& other) const { return !(*this == other); }
};

// Builds a record from a reply (the name rule is applied; the flags stay clear).
Camera CameraFromReply(const MoiSearchReply& reply);

// The name rule: an empty name stays empty; a UTF-8 name is converted to the system's encoding
// (and left empty when it cannot be); any other name is copied byte for byte.
void ApplyNameRule(const char (&received)[kMoiAliasSize], char (&alias)[kMoiAliasSize]);

// Converts UTF-8 text into the system's 8-bit encoding (the locale's; UTF-8 on Linux and macOS),
// writing at most size bytes including the terminator. Text that is not strict UTF-8 (cut inside a
// character, overlong forms, surrogates), has characters the encoding cannot hold or does not fit
// leaves destination empty and gives false.
bool utf82ansi(const char* source, char* destination, std::size_t size);
// The same conversion into a given encoding.
bool Utf8ToEncoding(const char* source, char* destination, std::size_t size, QStringConverter::Encoding encoding);

// A camera text held in the system's 8-bit encoding, for display.
QString SystemEncodedText(const std::string& bytes);

// True when some interface has the camera's mask and the camera's address lies in its subnet.
bool IsInSameSubnet(const Camera& camera, const std::vector<IpTable>* interfaces);

// "a.b.c.d" of an address in network order.
std::string DottedAddress(std::uint32_t addressNet);
// "b0.b1.b2.b3" of a version held as four bytes, byte 0 first.
std::string DottedVersion(std::uint32_t version);

// The camera's web address: "http://a.b.c.d" on port 80, else "http://a.b.c.d:port".
std::string getCameraURL(const Camera& camera);
