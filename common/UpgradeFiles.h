#pragma once
// The two kinds of camera upgrade file and the checks made before one is sent.
//
// SysWareFile: system firmware, an opaque image that begins with the ASCII letters "BNEG".
// AppWareFile: the embedded web UI, either
//   form A: a 12-byte AppWareHeader (magic, checksum of the bytes from offset 12, whole file length;
//           little-endian) followed by the data, or
//   form B: the text "UPGRADE APP_WARE FILE" at offsets 8..28.
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace upgradefiles {

constexpr char kSysWareSignature[4] = {'B', 'N', 'E', 'G'};
constexpr std::uint32_t kAppWareMagic = 0x440C9ABD;  // bytes BD 9A 0C 44
constexpr std::size_t kAppWareHeaderSize = 12;
constexpr std::size_t kAppWareMarkerOffset = 8;
constexpr char kAppWareMarker[] = "UPGRADE APP_WARE FILE";
constexpr std::size_t kAppWareMarkerSize = sizeof(kAppWareMarker) - 1;  // 21, no NUL in the file
// A form-A file must be larger than this.
constexpr std::int64_t kAppWareMinSizeExclusive = 15;

// The upgrade CGIs of the camera's web server.
constexpr char kSysWareCgi[] = "/upgrade_firmware.cgi";
constexpr char kAppWareCgi[] = "/upgrade_htmls.cgi";

enum class UpgradeKind { SysWare, AppWare };

}  // namespace upgradefiles

struct AppWareHeader {
  std::uint32_t magic = 0;
  std::uint32_t checksum = 0;
  std::uint32_t length = 0;
};

namespace upgradefiles {

// Decodes the first 12 bytes of a file as an AppWareHeader.
AppWareHeader ReadAppWareHeader(const std::uint8_t bytes[kAppWareHeaderSize]);

// Adds bytes to a running checksum (each byte unsigned, wrapping 32-bit sum).
std::uint32_t AddToChecksum(std::uint32_t sum, const std::uint8_t* bytes, std::size_t count);

// Checks on the leading bytes only (count = how many bytes the caller has).
bool HasSysWareSignature(const std::uint8_t* bytes, std::size_t count);
bool HasAppWareMagic(const std::uint8_t* bytes, std::size_t count);
// bytes/count are the whole leading part of the file, from offset 0.
bool HasAppWareMarker(const std::uint8_t* bytes, std::size_t count);

// Outcome of a full check over an open file.
enum class FileCheck { Accepted, WrongKind, ReadError };

// The firmware check: the file's first four bytes are "BNEG". Reads from the start.
FileCheck CheckSysWareFile(std::FILE* file);

// The full web UI check: form B by its marker first; otherwise form A with the magic, length equal
// to the file size, a size above 15 and the checksum over the bytes from offset 12.
// size is the file's length; the file is read from the start in small chunks (never whole).
FileCheck CheckAppWareFile(std::FILE* file, std::int64_t size);

// The file's length, leaving the position at the start; -1 on failure.
std::int64_t FileLength(std::FILE* file);
// Moves to an absolute 64-bit offset; false on failure.
bool SeekTo(std::FILE* file, std::int64_t offset);

}  // namespace upgradefiles
