// The AVI writer: the file's RIFF structure as written, its size limit with the index included,
// and ffprobe reading what it wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "corvane/record/AviWriter.h"
#include "tests/corvane/record/RecordTestSupport.h"

namespace corvane::test {
namespace {

// A file in memory; it can be told to fail its writes.
class MemoryFile : public OutputFile {
 public:
  // Keeps a reference to the bytes and a pointer to the flag, so both must outlive the writer that
  // owns this file. The tests read the bytes after the writer is gone.
  explicit MemoryFile(Bytes& bytes, bool* failWrites = nullptr) : bytes_(bytes), fail_(failWrites) {}
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
    // The flag is read at each write, so a test can switch failure on and off midway. A failed
    // write leaves the bytes as they were.
    if (fail_ && *fail_) return false;
    // The buffer only grows, so a write at an earlier offset patches in place. Bytes skipped by a
    // write further on read as zero.
    if (bytes_.size() < offset + size) bytes_.resize(offset + size);
    // With size 0 the offset may lie at the very end, where there is no element to take the
    // address of.
    if (size) std::memcpy(&bytes_[offset], data, size);
    return true;
  }
  bool Close() override { return true; }

 private:
  Bytes& bytes_;
  bool* fail_;
};

// Little-endian, with no range check: four bytes must exist at the offset. The top byte is widened
// before its shift, because as a promoted int a value of 0x80 or more would run into the sign bit.
std::uint32_t U32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t U16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::string Tag(const Bytes& b, std::size_t at) { return std::string(reinterpret_cast<const char*>(&b[at]), 4); }

// Besides real chunks, Walk adds two markers for each list: "<" plus the list's type where its
// body starts, and ">" with zero offset and size where it ends.
struct Chunk {
  std::string id;
  std::size_t at;  // of its data
  std::uint32_t size;
};

// The chunks of a list's body, lists opened (their tag and body follow as chunks).
std::vector<Chunk> Walk(const Bytes& b, std::size_t from, std::size_t to) {
  std::vector<Chunk> out;
  // A chunk needs its 8-byte header inside the range; fewer bytes than that at the end are passed
  // over.
  while (from + 8 <= to) {
    const std::string id = Tag(b, from);
    const std::uint32_t size = U32(b, from + 4);
    out.push_back({id, from + 8, size});
    if (id == "LIST" || id == "RIFF") {
      // A list's size counts its 4-byte type tag. A list at 0 with size 100 has its body at 12, 96
      // bytes long, ending at 108.
      out.push_back({"<" + Tag(b, from + 8), from + 12, size - 4});
      std::vector<Chunk> inner = Walk(b, from + 12, from + 8 + size);
      out.insert(out.end(), inner.begin(), inner.end());
      out.push_back({">", 0, 0});
    }
    // Chunks start at even offsets, and the pad byte is not in the size: 1001 bytes of data take 8
    // + 1001 + 1 = 1010.
    from += 8 + size + (size & 1);
  }
  return out;
}

// n counts down only on chunks whose id matches, so 0 gives the first match. The pointer goes into
// the caller's vector and is good only as long as that vector is unchanged; null means there were
// too few matches.
const Chunk* FindNth(const std::vector<Chunk>& chunks, const std::string& id, int n = 0) {
  for (const Chunk& c : chunks)
    if (c.id == id && n-- == 0) return &c;
  return nullptr;
}

// Video counts in units of 1/100 s and audio in samples of 1/8000 s. The starts, 800 and 150,
// therefore mean 0.1 s and 1.5 s.
TEST(AviWriter, HeadersStreamsAndIndexAsWritten) {
  Bytes file;
  {
    AviWriter writer(std::make_unique<MemoryFile>(file));
    // Audio arrives first: it is stream 0, video stream 1.
    ASSERT_TRUE(writer.AddAudioStream(800));
    ASSERT_TRUE(writer.AddVideoStream(320, 240, 150));
    // A second video stream is refused, and the checks below still find two streams with the first
    // one's start.
    EXPECT_FALSE(writer.AddVideoStream(320, 240, 0));
    const Bytes pcm(640, 0x11);
    // 640 bytes are 320 samples of 2 bytes, so audio now ends at 800 + 320 = 1120. The next sample
    // would have to start there, not at 2000.
    EXPECT_TRUE(writer.WriteSample(AviStreamKind::Audio, 800, pcm.data(), pcm.size()));
    EXPECT_FALSE(writer.WriteSample(AviStreamKind::Audio, 2000, pcm.data(), pcm.size()));  // audio is back to back
    const Bytes odd(1001, 0x22);
    // An odd size, so that the pad byte after the data comes into play.
    EXPECT_TRUE(writer.WriteSample(AviStreamKind::Video, 150, odd.data(), odd.size()));
    const Bytes even(500, 0x33);
    EXPECT_TRUE(writer.WriteSample(AviStreamKind::Video, 154, even.data(), even.size()));  // 3 empty entries
    EXPECT_FALSE(writer.WriteSample(AviStreamKind::Video, 154, even.data(), even.size()));  // taken
    // The end is one past the last picture's position, 154. Positions 150 to 154 make the five
    // video entries the headers must show.
    EXPECT_EQ(writer.EndPosition(AviStreamKind::Video), 155u);
    EXPECT_EQ(writer.EndPosition(AviStreamKind::Audio), 1120u);
    ASSERT_TRUE(writer.Close());
  }
  const std::vector<Chunk> chunks = Walk(file, 0, file.size());
  ASSERT_EQ(Tag(file, 0), "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 bytes.
  EXPECT_EQ(U32(file, 4), file.size() - 8);
  EXPECT_EQ(Tag(file, 8), "AVI ");
  const Chunk* avih = FindNth(chunks, "avih");
  ASSERT_TRUE(avih && avih->size == 56);
  EXPECT_EQ(U32(file, avih->at + 0), 10000u);  // microseconds a frame
  EXPECT_EQ(U32(file, avih->at + 12), 0x10u);  // has an index
  EXPECT_EQ(U32(file, avih->at + 16), 5u);     // video entries
  EXPECT_EQ(U32(file, avih->at + 24), 2u);     // streams
  EXPECT_EQ(U32(file, avih->at + 32), 320u);
  EXPECT_EQ(U32(file, avih->at + 36), 240u);

  const Chunk* audioHeader = FindNth(chunks, "strh", 0);
  const Chunk* videoHeader = FindNth(chunks, "strh", 1);
  ASSERT_TRUE(audioHeader && videoHeader);
  EXPECT_EQ(Tag(file, audioHeader->at), "auds");
  EXPECT_EQ(U32(file, audioHeader->at + 20), 1u);     // scale
  EXPECT_EQ(U32(file, audioHeader->at + 24), 8000u);  // rate
  EXPECT_EQ(U32(file, audioHeader->at + 28), 800u);   // start
  EXPECT_EQ(U32(file, audioHeader->at + 32), 320u);   // length in samples
  EXPECT_EQ(U32(file, audioHeader->at + 36), 640u);   // suggested buffer
  EXPECT_EQ(U32(file, audioHeader->at + 44), 2u);     // sample size
  const Chunk* audioFormat = FindNth(chunks, "strf", 0);
  ASSERT_EQ(audioFormat->size, 18u);
  EXPECT_EQ(U16(file, audioFormat->at), 1);  // PCM
  EXPECT_EQ(U16(file, audioFormat->at + 2), 1);
  EXPECT_EQ(U32(file, audioFormat->at + 4), 8000u);
  // Bytes per second: 8000 samples of 2 bytes.
  EXPECT_EQ(U32(file, audioFormat->at + 8), 16000u);
  EXPECT_EQ(U16(file, audioFormat->at + 12), 2);
  EXPECT_EQ(U16(file, audioFormat->at + 14), 16);

  EXPECT_EQ(Tag(file, videoHeader->at), "vids");
  EXPECT_EQ(Tag(file, videoHeader->at + 4), "MJPG");
  EXPECT_EQ(U32(file, videoHeader->at + 20), 1u);
  EXPECT_EQ(U32(file, videoHeader->at + 24), 100u);
  EXPECT_EQ(U32(file, videoHeader->at + 28), 150u);  // start
  EXPECT_EQ(U32(file, videoHeader->at + 32), 5u);    // entries
  EXPECT_EQ(U32(file, videoHeader->at + 36), 320u * 240 * 3 / 2);
  // Zero says that the samples differ in size, as coded pictures do; audio gives its fixed 2 bytes
  // instead.
  EXPECT_EQ(U32(file, videoHeader->at + 44), 0u);
  EXPECT_EQ(U16(file, videoHeader->at + 52), 320);
  EXPECT_EQ(U16(file, videoHeader->at + 54), 240);
  const Chunk* videoFormat = FindNth(chunks, "strf", 1);
  ASSERT_EQ(videoFormat->size, 40u);
  EXPECT_EQ(U32(file, videoFormat->at), 40u);
  EXPECT_EQ(U32(file, videoFormat->at + 4), 320u);
  EXPECT_EQ(U32(file, videoFormat->at + 8), 240u);
  EXPECT_EQ(U16(file, videoFormat->at + 12), 1);
  EXPECT_EQ(U16(file, videoFormat->at + 14), 24);
  EXPECT_EQ(Tag(file, videoFormat->at + 16), "MJPG");
  EXPECT_EQ(U32(file, videoFormat->at + 20), 320u * 240 * 3 / 2);

  // The movi list starts at a fixed place; the index points at each chunk with its size.
  const Chunk* movi = FindNth(chunks, "<movi");
  ASSERT_TRUE(movi);
  EXPECT_EQ(movi->at, AviWriter::kDataStart);
  const Chunk* idx1 = FindNth(chunks, "idx1");
  ASSERT_TRUE(idx1);
  // One audio chunk, two pictures and three empty entries, at 16 bytes each.
  ASSERT_EQ(idx1->size, 6u * 16);
  // The id starts with the stream number, 00 for audio and 01 for video. Flag 0x10 marks a key
  // frame and is set only on entries that carry data.
  const struct {
    const char* id;
    std::uint32_t flags, size;
    std::uint8_t fill;
  } expected[] = {{"00wb", 0x10, 640, 0x11}, {"01dc", 0x10, 1001, 0x22}, {"01dc", 0, 0, 0},
                  {"01dc", 0, 0, 0},         {"01dc", 0, 0, 0},           {"01dc", 0x10, 500, 0x33}};
  for (int i = 0; i < 6; ++i) {
    const std::size_t e = idx1->at + 16 * i;
    EXPECT_EQ(Tag(file, e), expected[i].id) << i;
    EXPECT_EQ(U32(file, e + 4), expected[i].flags) << i;
    EXPECT_EQ(U32(file, e + 12), expected[i].size) << i;
    // Index offsets count from the "movi" tag, which lies 4 bytes before kDataStart. An offset of
    // 4 therefore means a chunk right at kDataStart.
    const std::size_t chunkAt = AviWriter::kDataStart - 4 + U32(file, e + 8);
    EXPECT_EQ(Tag(file, chunkAt), expected[i].id) << i;
    EXPECT_EQ(U32(file, chunkAt + 4), expected[i].size) << i;
    // An empty entry has a chunk header of its own but no data to look at. For the others, the
    // first and last bytes show that offset and size enclose exactly the data written.
    if (expected[i].size) {
      EXPECT_EQ(file[chunkAt + 8], expected[i].fill) << i;
      EXPECT_EQ(file[chunkAt + 8 + expected[i].size - 1], expected[i].fill) << i;
    }
  }
}

TEST(AviWriter, NeverGrowsPastItsLimitIndexIncluded) {
  for (std::uint64_t limit : {std::uint64_t{20000}, std::uint64_t{20001}, std::uint64_t{4096}}) {
    Bytes file;
    AviWriter writer(std::make_unique<MemoryFile>(file), limit);
    ASSERT_TRUE(writer.AddVideoStream(16, 16, 0));
    // Odd again, so the pad byte has to be counted against the limit too.
    const Bytes picture(999, 0x44);
    int written = 0;
    std::uint32_t position = 0;
    // Fits and WriteSample must agree: what fits is written, and the first position that does not
    // fit is refused below.
    while (writer.Fits(AviStreamKind::Video, position, picture.size())) {
      ASSERT_TRUE(writer.WriteSample(AviStreamKind::Video, position, picture.data(), picture.size()));
      // From the second picture on, each round costs 8 + 1000 for the picture, 8 for the empty
      // chunk and 16 for each of their two index entries, 1048 bytes in all.
      position += 2;  // one empty entry between pictures
      ++written;
    }
    EXPECT_FALSE(writer.WriteSample(AviStreamKind::Video, position, picture.data(), picture.size()));
    ASSERT_TRUE(writer.Close());
    EXPECT_LE(file.size(), limit);
    // Room for no further picture was left: the next one would have passed the limit.
    EXPECT_GT(file.size() + 8 + 1000 + 16 + 8 + 16, limit);
    EXPECT_EQ(U32(file, 4), file.size() - 8);
    if (limit == 4096) {
      EXPECT_EQ(written, 1);
    }
  }
}

// The refused picture at position 1 leaves its place free. The write at position 2 then fills it
// with an empty entry, which gives entries for 0, 1 and 2.
TEST(AviWriter, AFailedWriteLeavesNothingOfItInTheFile) {
  Bytes file;
  bool fail = false;
  {
    AviWriter writer(std::make_unique<MemoryFile>(file, &fail));
    ASSERT_TRUE(writer.AddVideoStream(16, 16, 0));
    const Bytes a(100, 0xA1), b(200, 0xB2);
    ASSERT_TRUE(writer.WriteSample(AviStreamKind::Video, 0, a.data(), a.size()));
    fail = true;
    EXPECT_FALSE(writer.WriteSample(AviStreamKind::Video, 1, b.data(), b.size()));
    fail = false;
    ASSERT_TRUE(writer.WriteSample(AviStreamKind::Video, 2, b.data(), b.size()));
    ASSERT_TRUE(writer.Close());
  }
  const std::vector<Chunk> chunks = Walk(file, 0, file.size());
  // Walk steps from size to size, so it comes to idx1 only if the chunks before it add up.
  const Chunk* idx1 = FindNth(chunks, "idx1");
  ASSERT_TRUE(idx1);
  EXPECT_EQ(idx1->size, 3u * 16);  // the picture, one empty entry, the picture
}

// An index longer than one of the blocks it is held in is written whole and in order, across the
// blocks' seams.
TEST(AviWriter, AnIndexOfSeveralBlocksIsWrittenWholeAndInOrder) {
  Bytes file;
  const std::uint32_t pictures = 3;
  // Puts each picture in the last entry of a block. If a block held 4 entries, the gap would be 3,
  // the pictures would stand at 3, 7 and 11, and the index would have 12 entries.
  const std::uint32_t gap = static_cast<std::uint32_t>(AviIndex::kBlockEntries) - 1;  // empty entries before each
  {
    AviWriter writer(std::make_unique<MemoryFile>(file));
    ASSERT_TRUE(writer.AddVideoStream(16, 16, 0));
    const Bytes picture(10, 0x5A);
    for (std::uint32_t i = 1; i <= pictures; ++i)
      ASSERT_TRUE(writer.WriteSample(AviStreamKind::Video, i * (gap + 1) - 1, picture.data(), picture.size()));
    EXPECT_EQ(writer.IndexEntries(), pictures * (gap + 1));
    ASSERT_TRUE(writer.Close());
  }
  const std::vector<Chunk> chunks = Walk(file, 0, file.size());
  const Chunk* idx1 = FindNth(chunks, "idx1");
  ASSERT_TRUE(idx1);
  const std::size_t entries = pictures * (gap + 1);
  ASSERT_EQ(idx1->size, entries * 16);
  // The index is the last thing in the file, with nothing after its final entry.
  ASSERT_EQ(idx1->at + idx1->size, file.size());
  std::uint32_t lastOffset = 0;
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t at = idx1->at + 16 * i;
    const bool isPicture = (i + 1) % (gap + 1) == 0;  // the last entry of each block
    ASSERT_EQ(Tag(file, at), "00dc") << i;
    ASSERT_EQ(U32(file, at + 4), isPicture ? 0x10u : 0u) << i;
    ASSERT_EQ(U32(file, at + 12), isPicture ? 10u : 0u) << i;
    if (i > 0) {
      // Even an empty entry has its own 8-byte chunk header, so offsets must rise strictly. A
      // block written twice or out of order would break this.
      ASSERT_GT(U32(file, at + 8), lastOffset) << i;
    }
    lastOffset = U32(file, at + 8);
  }
}

#ifndef _WIN32
TEST(AviWriter, FfprobeReadsBothStreams) {
  if (std::system("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe not installed";
  const std::string path = ScratchFolder("writer") + "both.avi";
  std::unique_ptr<OutputFile> out;
  DiskFileCreator disk;
  ASSERT_EQ(disk.CreateNew(path, out), CreateResult::Created);
  {
    AviWriter writer(std::move(out));
    ASSERT_TRUE(writer.AddVideoStream(320, 240, 0));
    ASSERT_TRUE(writer.AddAudioStream(0));
    // 2 seconds: 50 pictures 4 units apart, 100 audio frames of 160 samples.
    for (int i = 0; i < 50; ++i) {
      const Bytes jpeg = CameraJpeg(320, 240, i);
      ASSERT_TRUE(writer.WriteSample(AviStreamKind::Video, 4 * i, jpeg.data(), jpeg.size()));
    }
    // All the audio comes after all the video in the file; each stream keeps its own position, so
    // they need not be interleaved.
    for (int i = 0; i < 100; ++i) {
      Bytes pcm(320);
      // Only the high byte of each 16-bit sample is set, to a value that depends on both the
      // sample and the frame, so a shifted or swapped frame shows.
      for (std::size_t s = 0; s < pcm.size(); s += 2) pcm[s + 1] = static_cast<std::uint8_t>((s / 2 + i) % 40);
      ASSERT_TRUE(writer.WriteSample(AviStreamKind::Audio, 160 * i, pcm.data(), pcm.size()));
    }
    ASSERT_TRUE(writer.Close());
  }
  // The rate is the 100 units a second of the stream header, not the 25 pictures a second sent.
  EXPECT_EQ(Probe(path, "v:0", "stream=codec_name,width,height,r_frame_rate"), "mjpeg\n320\n240\n100/1");
  // The index has 197 video entries, for positions 0 to 196, but the empty ones do not count as
  // packets.
  EXPECT_EQ(Probe(path, "v:0", "stream=nb_read_packets", true), "50");
  EXPECT_EQ(Probe(path, "a:0", "stream=codec_name,sample_rate,channels"), "pcm_s16le\n8000\n1");
  // The audio as ffmpeg decodes it: 2 s of the samples written.
  const Bytes samples = DecodedAudio(path);
  // 100 frames of 320 bytes.
  ASSERT_EQ(samples.size(), 32000u);
  EXPECT_EQ(samples[2 * 163 + 1], 4);  // frame 1, sample 3: (3 + 1) % 40

  // Every picture decodes.
  EXPECT_EQ(RunCommand("ffmpeg -v error -i '" + path + "' -map 0:v -f null - 2>&1 && echo ok"), "ok");
}
#endif

}  // namespace
}  // namespace corvane::test
