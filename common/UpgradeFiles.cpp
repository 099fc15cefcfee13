/*
 * Recognises two kinds of upgrade file, one by its first four bytes, the other by a marker at a
 * fixed offset or by a header with magic, length and checksum. The Check functions read an open
 * file, move its position and separate a wrong kind from a read error. The Has functions test
 * bytes already in memory. CheckAppWareFile compares the size it is given with the header, so the
 * caller must pass the true length, which FileLength can supply.
 */
#include "common/UpgradeFiles.h"

#include <cstring>

namespace upgradefiles {

namespace {

std::uint32_t ReadLE32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads exactly count bytes at offset; false when the file has fewer or the read fails.
bool ReadAt(std::FILE* file, std::int64_t offset, std::uint8_t* out, std::size_t count) {
  if (!SeekTo(file, offset)) return false;
  return std::fread(out, 1, count, file) == count;
}

}  // namespace

AppWareHeader ReadAppWareHeader(const std::uint8_t bytes[kAppWareHeaderSize]) {
  AppWareHeader h;
  h.magic = ReadLE32(bytes);
  h.checksum = ReadLE32(bytes + 4);
  h.length = ReadLE32(bytes + 8);
  return h;
}

std::uint32_t AddToChecksum(std::uint32_t sum, const std::uint8_t* bytes, std::size_t count) {
  // The sum wraps modulo 2^32. Passing the previous result back in lets a file be summed in
  // chunks: 1, 2 and 255 from 0 give 258.
  for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
  return sum;
}

bool HasSysWareSignature(const std::uint8_t* bytes, std::size_t count) {
  // The count is tested first, so memcmp never reads past a shorter buffer.
  return count >= 4 && std::memcmp(bytes, kSysWareSignature, 4) == 0;
}

bool HasAppWareMagic(const std::uint8_t* bytes, std::size_t count) {
  return count >= 4 && ReadLE32(bytes) == kAppWareMagic;
}

bool HasAppWareMarker(const std::uint8_t* bytes, std::size_t count) {
  return count >= kAppWareMarkerOffset + kAppWareMarkerSize &&
         std::memcmp(bytes + kAppWareMarkerOffset, kAppWareMarker, kAppWareMarkerSize) == 0;
}

bool SeekTo(std::FILE* file, std::int64_t offset) {
#ifdef _WIN32
  // long has 32 bits on Windows, so plain fseek could not reach offsets of 2 GB and more.
  return _fseeki64(file, offset, SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::int64_t FileLength(std::FILE* file) {
#ifdef _WIN32
  if (_fseeki64(file, 0, SEEK_END) != 0) return -1;
  const std::int64_t size = _ftelli64(file);
#else
  if (fseeko(file, 0, SEEK_END) != 0) return -1;
  const std::int64_t size = static_cast<std::int64_t>(ftello(file));
#endif
  // Rewinds so that the caller can read from the start; if that fails, the length is withheld too.
  if (size < 0 || !SeekTo(file, 0)) return -1;
  return size;
}

FileCheck CheckSysWareFile(std::FILE* file) {
  std::uint8_t head[4];
  if (!SeekTo(file, 0)) return FileCheck::ReadError;
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  // A short read alone is no error: a 3-byte file gets WrongKind, and only a real read failure
  // gives ReadError.
  if (std::ferror(file)) return FileCheck::ReadError;
  return HasSysWareSignature(head, got) ? FileCheck::Accepted : FileCheck::WrongKind;
}

FileCheck CheckAppWareFile(std::FILE* file, std::int64_t size) {
  // Form B: the marker alone decides; a file too short for the whole marker has none.
  std::uint8_t marker[kAppWareMarkerSize];
  if (size >= static_cast<std::int64_t>(kAppWareMarkerOffset + kAppWareMarkerSize) &&
      ReadAt(file, kAppWareMarkerOffset, marker, sizeof marker) &&
      std::memcmp(marker, kAppWareMarker, kAppWareMarkerSize) == 0)
    return FileCheck::Accepted;

  // Form A.
  if (size <= kAppWareMinSizeExclusive) return FileCheck::WrongKind;
  std::uint8_t raw[kAppWareHeaderSize];
  // Seeks back to 0, since the marker test may have moved the position, and leaves the file just
  // past the header, where the checksum loop starts.
  if (!ReadAt(file, 0, raw, sizeof raw)) return FileCheck::ReadError;
  const AppWareHeader header = ReadAppWareHeader(raw);
  // The length in the header counts the whole file, header included.
  if (header.magic != kAppWareMagic || static_cast<std::int64_t>(header.length) != size)
    return FileCheck::WrongKind;

  std::uint32_t sum = 0;
  // The checksum covers only the bytes after the header.
  std::int64_t remaining = size - static_cast<std::int64_t>(kAppWareHeaderSize);
  std::uint8_t chunk[4096];
  while (remaining > 0) {
    // The last chunk is cut to what is left: 5000 bytes are read as 4096 and then 904.
    const std::size_t want = remaining < static_cast<std::int64_t>(sizeof chunk)
                                 ? static_cast<std::size_t>(remaining)
                                 : sizeof chunk;
    const std::size_t got = std::fread(chunk, 1, want, file);
    // A file that ends early or fails to read is not the file whose size was taken.
    if (got != want) return FileCheck::ReadError;
    sum = AddToChecksum(sum, chunk, got);
    remaining -= static_cast<std::int64_t>(got);
  }
  return sum == header.checksum ? FileCheck::Accepted : FileCheck::WrongKind;
}

}  // namespace upgradefiles
