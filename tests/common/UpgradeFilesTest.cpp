// Upgrade file kinds: header decoding and the firmware and web UI checks over real files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/UpgradeFiles.h"

using namespace upgradefiles;

namespace {

// A temporary file holding the given bytes, open for reading; closed on destruction.
class TempFile {
 public:
  // Writing leaves the position at the end, so the rewind is needed before anything can be read.
  // If no temporary file could be made, get() returns null.
  explicit TempFile(const std::vector<std::uint8_t>& bytes) {
    file_ = std::tmpfile();
    if (file_ && !bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file_);
    if (file_) std::rewind(file_);
  }
  ~TempFile() {
    if (file_) std::fclose(file_);
  }
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_ = nullptr;
};

// Overwrites four existing bytes, low byte first, and does not grow the vector, so at + 4 must lie
// within it. 0x440C9ABD is stored as BD 9A 0C 44.
void PutLE32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

// A valid form-A web UI file with `data` behind the header.
std::vector<std::uint8_t> FormA(const std::vector<std::uint8_t>& data) {
  // The header is filled in last because its length field counts the whole file, header included,
  // while the checksum adds up the data bytes only. For the data {1, 2, 3, 4} the sum is 10 and
  // the length 16.
  std::vector<std::uint8_t> f(12);
  f.insert(f.end(), data.begin(), data.end());
  std::uint32_t sum = 0;
  for (auto b : data) sum += b;
  PutLE32(f, 0, kAppWareMagic);
  PutLE32(f, 4, sum);
  PutLE32(f, 8, static_cast<std::uint32_t>(f.size()));
  return f;
}

// The size must be at least 29, since the 21-byte marker is copied to offset 8 without a check.
// The 0x5A filler makes the first 12 bytes useless as a form-A header, so only the marker can get
// such a file accepted.
std::vector<std::uint8_t> FormB(std::size_t size) {
  std::vector<std::uint8_t> f(size, 0x5A);
  std::memcpy(f.data() + 8, "UPGRADE APP_WARE FILE", 21);
  return f;
}

FileCheck App(const std::vector<std::uint8_t>& bytes) {
  TempFile t(bytes);
  const std::int64_t size = FileLength(t.get());
  // Checks the measured length first, so that a wrong size is not mistaken for a wrong verdict.
  EXPECT_EQ(size, static_cast<std::int64_t>(bytes.size()));
  return CheckAppWareFile(t.get(), size);
}

FileCheck Sys(const std::vector<std::uint8_t>& bytes) {
  TempFile t(bytes);
  return CheckSysWareFile(t.get());
}

}  // namespace

TEST(UpgradeFiles, HeaderIsLittleEndian) {
  const std::uint8_t raw[12] = {0xBD, 0x9A, 0x0C, 0x44, 1, 2, 3, 4, 0x10, 0, 0, 0};
  const AppWareHeader h = ReadAppWareHeader(raw);
  EXPECT_EQ(h.magic, 0x440C9ABDu);
  EXPECT_EQ(h.checksum, 0x04030201u);
  EXPECT_EQ(h.length, 16u);
}

TEST(UpgradeFiles, ChecksumWrapsAt32Bits) {
  std::vector<std::uint8_t> ff(0x01010102, 0xFF);  // 0xFF * 0x01010102 overflows 32 bits
  // The full sum is 0x1000000FE, which leaves 0xFE in 32 bits. One byte fewer would give exactly
  // 0xFFFFFFFF, so this is the shortest run of 0xFF that wraps.
  const std::uint32_t expected = static_cast<std::uint32_t>(0xFFull * 0x01010102ull);
  EXPECT_EQ(AddToChecksum(0, ff.data(), ff.size()), expected);
}

// The four letters alone decide, in upper case, and nothing after them matters. A file too short
// to hold them is of the wrong kind, not a read error.
TEST(UpgradeFiles, SysWareSignature) {
  EXPECT_EQ(Sys({'B', 'N', 'E', 'G', 0, 1}), FileCheck::Accepted);
  EXPECT_EQ(Sys({'B', 'N', 'E', 'G'}), FileCheck::Accepted);
  EXPECT_EQ(Sys({'B', 'N', 'E'}), FileCheck::WrongKind);  // three bytes
  EXPECT_EQ(Sys({}), FileCheck::WrongKind);
  EXPECT_EQ(Sys({'b', 'N', 'E', 'G', 0}), FileCheck::WrongKind);
}

TEST(UpgradeFiles, LeadingByteChecksForTheSimpleReaders) {
  const std::uint8_t magic[] = {0xBD, 0x9A, 0x0C, 0x44};
  EXPECT_TRUE(HasAppWareMagic(magic, 4));
  EXPECT_FALSE(HasAppWareMagic(magic, 3));
  const auto b = FormB(29);
  EXPECT_TRUE(HasAppWareMarker(b.data(), b.size()));
  // The marker ends at byte 8 + 21 = 29, so a length of 28 must fail even though the buffer really
  // holds the last byte.
  EXPECT_FALSE(HasAppWareMarker(b.data(), 28));
  EXPECT_FALSE(HasAppWareMagic(b.data(), b.size()));
}

TEST(UpgradeFiles, AppWareCases) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    FileCheck expected;
  };
  std::vector<std::uint8_t> data(5000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);

  auto badSum = FormA(data);
  badSum[4] ^= 1;  // checksum off by one
  auto badLength = FormA(data);
  // The header claims one byte more than the file has. The size passed in is the true one, so the
  // two disagree and the file is of the wrong kind.
  PutLE32(badLength, 8, static_cast<std::uint32_t>(badLength.size() + 1));
  auto badMagic = FormA(data);
  badMagic[0] = 0xBC;
  // The zero checksum is right as well, as there is no data, so only the size rule can refuse this
  // file.
  std::vector<std::uint8_t> twelve(12);  // valid magic and length 12, but size must exceed 15
  PutLE32(twelve, 0, kAppWareMagic);
  PutLE32(twelve, 8, 12);
  auto markerOverBadHeader = FormB(40);  // header bytes are garbage, the marker decides
  // FormB needs 29 bytes for its marker, so the file is built whole and then loses its last byte.
  auto shortMarker = FormB(29);
  shortMarker.resize(28);  // marker cut by the end of the file

  const Case cases[] = {
      {"valid form A", FormA(data), FileCheck::Accepted},
      {"form A with four data bytes", FormA({1, 2, 3, 4}), FileCheck::Accepted},
      {"form A with three data bytes (size 15)", FormA({1, 2, 3}), FileCheck::WrongKind},
      {"checksum off by one", badSum, FileCheck::WrongKind},
      {"length not the file size", badLength, FileCheck::WrongKind},
      {"wrong magic", badMagic, FileCheck::WrongKind},
      {"12-byte file", twelve, FileCheck::WrongKind},
      {"marker at offset 8", markerOverBadHeader, FileCheck::Accepted},
      {"marker exactly at the end", FormB(29), FileCheck::Accepted},
      {"marker cut by the end", shortMarker, FileCheck::WrongKind},
      {"empty file", {}, FileCheck::WrongKind},
  };
  for (const Case& c : cases) EXPECT_EQ(App(c.bytes), c.expected) << c.name;
}

// The file has 112 bytes but the caller says 122. With the true length in the header the two
// numbers differ, and the file is refused as the wrong kind.
TEST(UpgradeFiles, AppWareFileShorterThanItsSizeIsAReadError) {
  const auto f = FormA(std::vector<std::uint8_t>(100, 9));
  TempFile t(f);
  // The caller took a size that the file no longer has.
  EXPECT_EQ(CheckAppWareFile(t.get(), static_cast<std::int64_t>(f.size()) + 10), FileCheck::WrongKind);
  std::vector<std::uint8_t> g = f;
  // Now the header says 122 too, so the length check passes and the data is read. Only 100 of the
  // expected 110 data bytes are there, which gives the read error.
  PutLE32(g, 8, static_cast<std::uint32_t>(f.size() + 10));
  TempFile u(g);
  EXPECT_EQ(CheckAppWareFile(u.get(), static_cast<std::int64_t>(f.size()) + 10), FileCheck::ReadError);
}
