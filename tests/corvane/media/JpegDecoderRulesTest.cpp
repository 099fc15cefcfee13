// The decoder's rules on tables, markers and damaged or hostile pictures, shown on edited
// fixtures.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "JpegTestSupport.h"
#include "corvane/media/JpegEncoder.h"
#include "corvane/media/JpegFrame.h"

using namespace jpegtest;
using corvane::DecodeJpegFrame;
using corvane::FreeJpegImage;

namespace {

// A failed decode leaves bgr empty, so comparing it with a decoded reference fails even where a
// test does not check ok first.
struct Result {
  bool ok = false;
  uint16_t width = 0, height = 0;
  Bytes bgr;
};

// Decodes with flip on and mirror off, so row 0 of bgr is the top row. The pixels are copied into
// the vector so that the decoder's buffer can be released here on success and on failure alike.
Result DecodeTopDown(const Bytes& jpg) {
  Result r;
  uint8_t* image = nullptr;
  r.ok = DecodeJpegFrame(jpg.data(), static_cast<uint32_t>(jpg.size()), &image, &r.width,
                         &r.height, true, false);
  if (r.ok) r.bgr.assign(image, image + static_cast<size_t>(r.width) * r.height * 3);
  FreeJpegImage(image);
  return r;
}

// Offsets of the header segments up to and including the first SOS: {offset of 0xFF, code}.
std::vector<std::pair<size_t, uint8_t>> Segments(const Bytes& jpg) {
  // The walk starts at 2, past the start marker, which has no length field. Each step adds the two
  // marker bytes to the big-endian length, which counts its own two bytes: a length of 67 moves on
  // by 69.
  std::vector<std::pair<size_t, uint8_t>> out;
  size_t i = 2;
  while (i + 4 <= jpg.size() && jpg[i] == 0xFF) {
    out.push_back({i, jpg[i + 1]});
    // Entropy-coded data follows the scan header and carries no length, so the walk cannot go past
    // it.
    if (jpg[i + 1] == 0xDA) break;
    i += 2 + ((jpg[i + 2] << 8) | jpg[i + 3]);
  }
  return out;
}

size_t SegmentLength(const Bytes& jpg, size_t at) { return 2 + ((jpg[at + 2] << 8) | jpg[at + 3]); }

Bytes WithoutSegments(const Bytes& jpg, uint8_t code) {
  Bytes out(jpg.begin(), jpg.begin() + 2);
  size_t end = 2;
  for (const auto& s : Segments(jpg)) {
    // The variable end follows the last segment walked. At the scan header it stops at that
    // segment's start, so the final insert copies the header and everything after it unchanged.
    end = s.first + (s.second == 0xDA ? 0 : SegmentLength(jpg, s.first));
    if (s.second == 0xDA) break;
    if (s.second != code)
      out.insert(out.end(), jpg.begin() + s.first, jpg.begin() + s.first + SegmentLength(jpg, s.first));
  }
  out.insert(out.end(), jpg.begin() + end, jpg.end());
  return out;
}

// The counter nth drops only on a segment with the wanted code, because && tests the code first.
// The result 0 means not found; a real segment cannot start before offset 2.
size_t Find(const Bytes& jpg, uint8_t code, int nth = 0) {
  for (const auto& s : Segments(jpg))
    if (s.second == code && nth-- == 0) return s.first;
  return 0;
}

// Decodes the unedited fixture once per name and keeps it for later calls. References into a
// std::map stay valid when more entries are added, so callers may hold them. The pixels come from
// the same decoder, so a match shows that an edit changed nothing, not that the picture is
// accurate.
const Result& Reference(const char* name) {
  static std::map<std::string, Result> cache;
  auto it = cache.find(name);
  if (it == cache.end()) it = cache.emplace(name, DecodeTopDown(ReadFile(FixturePath(std::string(name) + ".jpg")))).first;
  return it->second;
}

TEST(JpegDecoderRules, OwnQuantTablesAreKeptWhenHuffmanTablesAreMissing) {
  // cjpeg's Huffman tables are the standard ones, so the built-in ones replace them exactly; its
  // quality-50 quantisation tables differ from the built-in quality-75 ones and must be used.
  const Bytes jpg = ReadFile(FixturePath("q50_420_161x121.jpg"));
  const Result r = DecodeTopDown(WithoutSegments(jpg, 0xC4));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.bgr, Reference("q50_420_161x121").bgr);
}

TEST(JpegDecoderRules, MissingQuantTablesComeFromBuiltInQuality75) {
  const Bytes jpg = ReadFile(FixturePath("q75_420_64x48.jpg"));
  // The reference is decoded with the picture's own tables, so the two agree only if the built-in
  // tables reproduce the removed ones.
  const Result r = DecodeTopDown(WithoutSegments(jpg, 0xDB));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.bgr, Reference("q75_420_64x48").bgr);
}

TEST(JpegDecoderRules, RepeatedTableStillUsesPicturesOwnTables) {
  Bytes jpg = ReadFile(FixturePath("q50_420_161x121.jpg"));
  const size_t dqt = Find(jpg, 0xDB);
  // The segment is copied out first because a vector must not insert a range of its own elements
  // into itself.
  const Bytes copy(jpg.begin() + dqt, jpg.begin() + dqt + SegmentLength(jpg, dqt));
  jpg.insert(jpg.begin() + dqt, copy.begin(), copy.end());
  const Result r = DecodeTopDown(jpg);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.bgr, Reference("q50_420_161x121").bgr);
}

TEST(JpegDecoderRules, BytesBeforeStartAndMissingEndMarkerAreTolerated) {
  const Bytes jpg = ReadFile(FixturePath("q90_422_200x150.jpg"));
  // The prefix holds 0xFF bytes followed by other values, so the decoder has to look for the whole
  // FF D8 pair and not stop at the first 0xFF.
  Bytes prefixed = {0x00, 0xFF, 0x12, 0xFF, 0x00, 0x34};
  prefixed.insert(prefixed.end(), jpg.begin(), jpg.end());
  EXPECT_EQ(DecodeTopDown(prefixed).bgr, Reference("q90_422_200x150").bgr);
  const Bytes noEnd(jpg.begin(), jpg.end() - 2);
  EXPECT_EQ(DecodeTopDown(noEnd).bgr, Reference("q90_422_200x150").bgr);
}

TEST(JpegDecoderRules, TruncatedScanWithoutRestartsCompletesFromZeroBits) {
  const Bytes jpg = ReadFile(FixturePath("q90_422_200x150.jpg"));
  // Half the file keeps the headers and part of the scan. The lost part has no reference to match,
  // so only success and size are checked.
  const Bytes cut(jpg.begin(), jpg.begin() + jpg.size() / 2);
  const Result r = DecodeTopDown(cut);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.width, 200);
  EXPECT_EQ(r.height, 150);
}

TEST(JpegDecoderRules, TruncatedScanWithRestartsIsRefused) {
  const Bytes jpg = ReadFile(FixturePath("q85_420_200x160_rst2.jpg"));
  EXPECT_FALSE(DecodeTopDown(Bytes(jpg.begin(), jpg.begin() + jpg.size() / 2)).ok);
}

TEST(JpegDecoderRules, AnyRestartNumberIsAccepted) {
  Bytes jpg = ReadFile(FixturePath("q85_420_200x160_rst2.jpg"));
  int seen = 0;
  // Starting at the scan header leaves the table segments alone. Inside scan data an 0xFF data
  // byte is followed by a stuffed 0x00, so a pair FF D0 to FF D7 is a real restart marker.
  for (size_t i = Find(jpg, 0xDA); i + 1 < jpg.size(); ++i) {
    if (jpg[i] == 0xFF && jpg[i + 1] >= 0xD0 && jpg[i + 1] <= 0xD7) {
      jpg[i + 1] = 0xD3;
      ++seen;
    }
  }
  // Guards against a fixture without markers, where no byte would change and the comparison would
  // prove nothing.
  ASSERT_GT(seen, 10);
  EXPECT_EQ(DecodeTopDown(jpg).bgr, Reference("q85_420_200x160_rst2").bgr);
}

TEST(JpegDecoderRules, RestartPointWithoutMarkerIsRefused) {
  Bytes jpg = ReadFile(FixturePath("q85_420_200x160_rst2.jpg"));
  // Restart numbers begin at 0, so this replaces the first marker of the scan and every eighth one
  // after it.
  for (size_t i = Find(jpg, 0xDA); i + 1 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xD0) jpg[i + 1] = 0xFE;  // a COM marker instead
  EXPECT_FALSE(DecodeTopDown(jpg).ok);
}

TEST(JpegDecoderRules, EndOfSpectralSelectionByteFFIsIgnored) {
  Bytes jpg = ReadFile(FixturePath("q75_420_64x48.jpg"));
  const size_t sos = Find(jpg, 0xDA);
  // The scan header ends with three bytes, Ss, Se and the approximation byte, so Se is the last
  // but one. With three components the segment is 14 bytes long and Se sits at sos + 12.
  jpg[sos + SegmentLength(jpg, sos) - 2] = 0xFF;  // Se
  EXPECT_EQ(DecodeTopDown(jpg).bgr, Reference("q75_420_64x48").bgr);
}

TEST(JpegDecoderRules, BadTablesAndHeadersAreRefused) {
  const Bytes base = ReadFile(FixturePath("q75_420_64x48.jpg"));
  // Offsets below count from each segment's 0xFF. In DQT, +3 is the low length byte, +4 precision
  // and id, +5 the first value. In DHT, +5 starts the 16 code counts and +21 the symbols. In SOF0,
  // +4 is precision, +8 the low width byte, and +11, +12 and +14 sampling, table and next
  // sampling. In SOS, +5 is the first component id, and +6 and +8 are table selectors.
  const size_t dqt = Find(base, 0xDB), dht = Find(base, 0xC4), sof = Find(base, 0xC0),
               sos = Find(base, 0xDA);
  // An edit changes one byte of a fresh copy, so a refusal has a single cause. For example, 3
  // codes of length 1 are impossible since one bit gives only two, and 0x20 as sampling means 2
  // across and 0 down.
  struct Edit {
    const char* what;
    size_t at;
    uint8_t value;
  } edits[] = {
      {"quantisation value 0", dqt + 5 + 10, 0},
      {"16-bit quantisation table", dqt + 4, 0x10},
      {"quantisation table id 4", dqt + 4, 0x04},
      {"DQT length 68", dqt + 3, 68},
      {"DHT counts run past the segment", dht + 5 + 15, 200},
      {"DHT symbol 0xFF", dht + 5 + 16, 0xFF},
      {"DHT impossible codes", dht + 5, 3},
      {"width 0", sof + 8, 0},
      {"precision 12", sof + 4, 12},
      {"sampling factor 0", sof + 11, 0x20},
      {"chroma sampled 2x2", sof + 14, 0x22},
      {"scan names no component", sos + 5, 9},
      {"scan selects DC table 2 (never defined)", sos + 6, 0x20},
      {"scan table selector 4", sos + 8, 0x14},
      {"scan length", sos + 3, 13},
      {"component uses undefined quantisation table 2", sof + 12, 2},
  };
  // The unedited picture must decode, or the refusals below would say nothing about the edits.
  EXPECT_TRUE(DecodeTopDown(base).ok);
  for (const Edit& e : edits) {
    Bytes jpg = base;
    jpg[e.at] = e.value;
    EXPECT_FALSE(DecodeTopDown(jpg).ok) << e.what;
  }
}

TEST(JpegDecoderRules, StructureErrorsAreRefused) {
  const Bytes base = ReadFile(FixturePath("q75_420_64x48.jpg"));
  const size_t sof = Find(base, 0xC0), sos = Find(base, 0xDA);
  // No SOF0 before the scan.
  EXPECT_FALSE(DecodeTopDown(WithoutSegments(base, 0xC0)).ok);
  // A second SOF0.
  Bytes twice = base;
  // The copy goes directly before the scan header, so both frame headers are met before any
  // picture data.
  twice.insert(twice.begin() + sos, base.begin() + sof, base.begin() + sof + SegmentLength(base, sof));
  EXPECT_FALSE(DecodeTopDown(twice).ok);
  // EOI before the first scan.
  Bytes early = base;
  early.insert(early.begin() + sos, {0xFF, 0xD9});
  EXPECT_FALSE(DecodeTopDown(early).ok);
  // No SOI at all, or data that ends before a scan.
  EXPECT_FALSE(DecodeTopDown(Bytes(base.begin() + 2, base.end())).ok);
  // The cut falls just before the scan header. With that header kept, the picture is accepted, as
  // ScanHeaderOnlyDecodesFromZeroBits shows.
  EXPECT_FALSE(DecodeTopDown(Bytes(base.begin(), base.begin() + sos)).ok);
  // After the scan the next marker is neither SOS nor EOI.
  Bytes trailing(base.begin(), base.end() - 2);
  // The end marker is replaced by two empty segments, whose length 2 covers only the length field,
  // and then put back. The segments are well formed, so it is their place after the scan that
  // causes the refusal.
  trailing.insert(trailing.end(), {0xFF, 0xE1, 0x00, 0x02, 0xFF, 0xC4, 0x00, 0x02, 0xFF, 0xD9});
  EXPECT_FALSE(DecodeTopDown(trailing).ok);
}

TEST(JpegDecoderRules, LargestFrameDecodesAndLargerIsRefused) {
  const Bytes yuv = CameraYuv(1024, 1024, 3);
  Bytes jpg(600000);
  const int n = corvane::EncodeJpegFrame(yuv.data(), 0, jpg.data(), 1024, 1024,
                                         static_cast<int>(jpg.size()));
  ASSERT_GT(n, 0);
  jpg.resize(n);
  const Result r = DecodeTopDown(jpg);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.width, 1024);
  EXPECT_EQ(r.height, 1024);
  Bytes wide = jpg;
  // The encoder writes its SOF0 segment at offset 572, which puts the height at 577 and 578 and
  // the width at 579 and 580, high byte first: 04 01 is 1025.
  wide[579] = 0x04;
  wide[580] = 0x01;  // width 1025
  EXPECT_FALSE(DecodeTopDown(wide).ok);
  Bytes high = jpg;
  high[577] = 0x04;
  high[578] = 0x01;
  EXPECT_FALSE(DecodeTopDown(high).ok);
}

TEST(JpegDecoderRules, RepeatedScansAreBounded) {
  // The same scan header again and again after the data: only a few scans are decoded and the
  // picture still succeeds with the first one.
  const Bytes base = ReadFile(FixturePath("q75_420_64x48.jpg"));
  const size_t sos = Find(base, 0xDA);
  // Takes the scan header with its data but without the end marker, so copies can be joined into
  // one stream. With the original, the picture below carries 201 scans.
  const Bytes scan(base.begin() + sos, base.end() - 2);
  Bytes jpg(base.begin(), base.end() - 2);
  for (int i = 0; i < 200; ++i) jpg.insert(jpg.end(), scan.begin(), scan.end());
  jpg.insert(jpg.end(), {0xFF, 0xD9});
  const Result r = DecodeTopDown(jpg);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.bgr, Reference("q75_420_64x48").bgr);
}

TEST(JpegDecoderRules, ScanHeaderOnlyDecodesFromZeroBits) {
  // The data stops right after the scan header: the appended end marker ends the data.
  const Bytes base = ReadFile(FixturePath("q75_420_64x48.jpg"));
  const size_t sos = Find(base, 0xDA);
  const Result r = DecodeTopDown(Bytes(base.begin(), base.begin() + sos + SegmentLength(base, sos)));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.width, 64);
}

}  // namespace
