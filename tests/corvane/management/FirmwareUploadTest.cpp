// The firmware file in chunks: which files are refused, the parts and lengths of the chunks, a file
// that shrinks while it is sent, and the percent for any 64-bit size.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "corvane/management/FirmwareUpload.h"
#include "tests/corvane/session/SessionTestSupport.h"

namespace corvane::test {
namespace {

// Drives the upload object directly, with no session or socket: a test writes a patterned file,
// opens it and asks for chunks one at a time, each into a fresh packet. The chunks are split back
// into packets and compared with the file on disk. The percent function is checked apart from any
// file.
std::string WriteFile(const std::string& name, std::size_t size) {
  const std::string path = ::testing::TempDir() + "fw_" + name;
  std::ofstream out(path, std::ios::binary);
  // 31 is odd, so 256 bytes in a row all differ (7, 38, 69, ...) and a lost byte shows in the
  // comparison.
  for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 31 + 7));
  return path;
}

TEST(UploadPercent, RoundsDownWithoutOverflow) {
  // Multiplying the largest values by 100 would overflow 64 bits. A zero size gives 0, and more
  // sent than the size stays at 100. The last row divides before multiplying, so it falls just
  // short of 37 percent and expects 36.
  const struct {
    std::uint64_t sent, size;
    int percent;
  } cases[] = {
      {0, 1025, 0},
      {1024, 1025, 99},
      {1025, 1025, 100},
      {1024, 2048, 50},
      {1, 3, 33},
      {2, 3, 66},
      {0, 0, 0},
      {UINT64_MAX / 2, UINT64_MAX, 49},
      {UINT64_MAX - 1, UINT64_MAX, 99},
      {UINT64_MAX, UINT64_MAX, 100},
      {(1ull << 62) + 1, 1ull << 62, 100},
      {0x7FFFFFFFFFFFFFFFull / 100 * 37, 0x7FFFFFFFFFFFFFFFull, 36},
  };
  for (const auto& c : cases) EXPECT_EQ(UploadPercent(c.sent, c.size), c.percent) << c.sent << "/" << c.size;
}

TEST(FirmwareUpload, RefusesMissingEmptyAndSmallFiles) {
  FirmwareUpload upload;
  EXPECT_FALSE(upload.Open(::testing::TempDir() + "fw_no_such_file"));
  EXPECT_FALSE(upload.Open(WriteFile("empty", 0)));
  // Exactly one full chunk is still refused; one byte more gives a first and a last chunk.
  EXPECT_FALSE(upload.Open(WriteFile("1024", 1024)));
  EXPECT_FALSE(upload.IsOpen());
  EXPECT_TRUE(upload.Open(WriteFile("1025", 1025)));
  EXPECT_EQ(upload.Size(), 1025u);
}

TEST(FirmwareUpload, ChunksCarryPartLengthAndTheFileBytes) {
  const std::string path = WriteFile("3000", 3000);
  FirmwareUpload upload;
  ASSERT_TRUE(upload.Open(path));
  Bytes all;
  std::vector<std::uint8_t> parts;
  // The flag changes between calls because each call picks its own command.
  for (bool system : {true, false, true}) {
    CSend packet;
    ASSERT_EQ(upload.NextChunk(system, packet), FirmwareUpload::Step::Chunk);
    const auto sent = SplitPackets(Bytes(packet.Data(), packet.Data() + packet.Length()));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].tag, "MO_M");
    EXPECT_EQ(sent[0].command, system ? 12 : 13);
    const Bytes& p = sent[0].payload;
    parts.push_back(p[0]);
    // Low byte first: 952 arrives as 184, 3, 0, 0, and 184 + 3 * 256 = 952.
    const std::uint32_t n = p[1] | (p[2] << 8) | (p[3] << 16) | (static_cast<std::uint32_t>(p[4]) << 24);
    EXPECT_EQ(n + 5, p.size());
    all.insert(all.end(), p.begin() + 5, p.end());
  }
  EXPECT_EQ(parts, (std::vector<std::uint8_t>{0, 1, 2}));
  EXPECT_TRUE(upload.Done());
  EXPECT_EQ(upload.Percent(), 100);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(all, Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  CSend extra;
  EXPECT_EQ(upload.NextChunk(true, extra), FirmwareUpload::Step::ReadError);  // nothing after the end
}

TEST(FirmwareUpload, AFileThatShrinksWhileSentBuildsNoFurtherChunk) {
  const std::string path = WriteFile("shrinks", 5000);
  FirmwareUpload upload;
  ASSERT_TRUE(upload.Open(path));
  std::filesystem::resize_file(path, 1500);  // after the size was taken
  CSend packet;
  // The first 1024 bytes survive the cut; only 476 remain for the second chunk, which needs 1024.
  ASSERT_EQ(upload.NextChunk(true, packet), FirmwareUpload::Step::Chunk);
  CSend second;
  EXPECT_EQ(upload.NextChunk(true, second), FirmwareUpload::Step::ReadError);
  EXPECT_EQ(second.Length(), 0);
  EXPECT_EQ(upload.Sent(), 1024u);
  EXPECT_FALSE(upload.IsOpen());
}

}  // namespace
}  // namespace corvane::test
