/*
 * Turns raw bytes back into values that tests can compare. One part reads a stamp by matching
 * pixel cells with glyph rows, and another walks an AVI file's chunks in memory into stream
 * headers and index entries. The rest hands files to command-line tools and takes their results
 * from standard output or from a temporary file that is read whole and then removed. Failures show
 * as empty results or a false flag.
 */
#include "tests/corvane/record/RecordTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvane::test {

namespace {

// The stamp's glyphs as bit rows, in the order of the characters below.
constexpr char kCharacters[] = "0123456789-: ";
// Rows run top to bottom and bit 7 is the leftmost pixel, so 0x18 lights columns 3 and 4. Row set
// g must stay at the same position as character g.
constexpr std::uint8_t kRows[13][8] = {
    {0x00, 0x38, 0x6C, 0x6C, 0x6C, 0x6C, 0x6C, 0x38}, {0x00, 0x18, 0x38, 0x18, 0x18, 0x18, 0x18, 0x3C},
    {0x00, 0x38, 0x6C, 0x0C, 0x18, 0x30, 0x60, 0x7C}, {0x00, 0x38, 0x6C, 0x0C, 0x38, 0x0C, 0x6C, 0x38},
    {0x0C, 0x0C, 0x1C, 0x3C, 0x6C, 0x7E, 0x0C, 0x0C}, {0x00, 0x7C, 0x60, 0x78, 0x0C, 0x0C, 0x6C, 0x38},
    {0x00, 0x3C, 0x60, 0x60, 0x7C, 0x66, 0x66, 0x3C}, {0x00, 0x7C, 0x18, 0x18, 0x30, 0x30, 0x30, 0x30},
    {0x00, 0x38, 0x6C, 0x6C, 0x38, 0x6C, 0x6C, 0x38}, {0x00, 0x38, 0x6C, 0x6C, 0x3C, 0x0C, 0x0C, 0x38},
    {0x00, 0x00, 0x00, 0x7E, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x18},
    {0, 0, 0, 0, 0, 0, 0, 0}};

}  // namespace

std::string ReadStamp(const std::vector<std::uint8_t>& luma, int width, int height) {
  std::string text;
  if (width < 152 || height < 8) return text;
  for (int i = 0; i < 19; ++i) {
    const int x0 = width - 152 + 8 * i;
    const int y0 = height - 8;
    int best = 0;
    // Above the worst possible score, 64 * 255 * 255 = 4161600, so the first glyph always replaces
    // it.
    int bestScore = 1 << 30;
    for (int g = 0; g < 13; ++g) {
      int score = 0;
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
          const int want = (kRows[g][r] >> (7 - c)) & 1 ? 255 : 0;
          const int have = luma[static_cast<std::size_t>(y0 + r) * width + x0 + c];
          // Squared error tolerates coding loss: a lit pixel read as 200 costs 3025 against a lit
          // glyph bit but 40000 against a dark one.
          score += (want - have) * (want - have);
        }
      // On a tie the earlier glyph stays. Some glyph is chosen even for a cell that resembles
      // none.
      if (score < bestScore) {
        bestScore = score;
        best = g;
      }
    }
    text += kCharacters[best];
  }
  return text;
}

namespace {
// Needs four bytes from `at`. The top byte is widened to unsigned first, because shifting it as an
// int could reach the sign bit.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::string Fourcc(const Bytes& b, std::size_t at) { return std::string(reinterpret_cast<const char*>(&b[at]), 4); }
}  // namespace

AviInfo ReadAvi(const Bytes& b) {
  AviInfo info;
  // The RIFF size leaves out its own 8-byte header: a 1000-byte file must state 992.
  if (b.size() < 12 || Fourcc(b, 0) != "RIFF" || Fourcc(b, 8) != "AVI " || Le32(b, 4) != b.size() - 8) return info;
  std::size_t moviTag = 0;
  // Chunks at the top level and inside lists, in file order.
  std::vector<std::pair<std::size_t, std::size_t>> spans = {{12, b.size()}};
  // A span is scanned to its end before the lists found in it are opened.
  while (!spans.empty()) {
    auto [at, end] = spans.back();
    spans.pop_back();
    std::vector<std::pair<std::size_t, std::size_t>> lists;
    while (at + 8 <= end) {
      const std::string id = Fourcc(b, at);
      const std::uint32_t size = Le32(b, at + 4);
      if (at + 8 + size > end) return info;
      if (id == "LIST") {
        // The movi list is not descended into; its chunks are reached through the index, which
        // counts offsets from this tag.
        if (Fourcc(b, at + 8) == "movi") moviTag = at + 8;
        else lists.push_back({at + 12, at + 8 + size});
      } else if (id == "strh") {
        AviStreamInfo s;
        s.type = Fourcc(b, at + 8);
        s.start = Le32(b, at + 8 + 28);
        s.length = Le32(b, at + 8 + 32);
        info.streams.push_back(s);
      } else if (id == "strf" && !info.streams.empty() && info.streams.back().type == "vids") {
        // The format chunk belongs to the latest stream header, so it must follow that header.
        info.streams.back().width = static_cast<int>(Le32(b, at + 8 + 4));
        info.streams.back().height = static_cast<int>(Le32(b, at + 8 + 8));
      } else if (id == "idx1") {
        for (std::size_t e = at + 8; e + 16 <= at + 8 + size; e += 16) {
          AviIndexEntry entry{Fourcc(b, e), Le32(b, e + 4), Le32(b, e + 12), {}};
          // With the tag at 220, an offset of 4 gives 224, the first chunk after the tag.
          const std::size_t chunk = moviTag + Le32(b, e + 8);
          if (chunk + 8 + entry.size > b.size() || Fourcc(b, chunk) != entry.id) return info;
          entry.data.assign(b.begin() + static_cast<std::ptrdiff_t>(chunk + 8),
                            b.begin() + static_cast<std::ptrdiff_t>(chunk + 8 + entry.size));
          info.index.push_back(std::move(entry));
        }
      }
      // Chunks are padded to even length, and the size omits the pad: 5 data bytes advance by 14.
      at += 8 + size + (size & 1);
    }
    // Pushed in reverse so that the first list found is popped first.
    for (auto it = lists.rbegin(); it != lists.rend(); ++it) spans.push_back(*it);
  }
  info.ok = moviTag != 0;
  return info;
}

std::string ScratchFolder(const std::string& name) {
  std::string dir = ::testing::TempDir() + "corvane_record_" + name;
#ifdef _WIN32
  std::system(("rmdir /s /q \"" + dir + "\" >nul 2>&1").c_str());
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir + "\\";
#else
  // Clears what an earlier run left under the same name.
  std::system(("rm -rf '" + dir + "'").c_str());
  mkdir(dir.c_str(), 0755);
  return dir + "/";
#endif
}

#ifndef _WIN32
// The pipe is closed on every return, but the exit status is dropped, so a failed command shows
// only in its output. Trailing line ends are cut: "30\n" becomes "30".
std::string RunCommand(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string Probe(const std::string& file, const std::string& stream, const std::string& entry, bool count) {
  return RunCommand("ffprobe -v error " + std::string(count ? "-count_packets " : "") + "-select_streams " + stream +
                    " -show_entries " + entry + " -of default=noprint_wrappers=1:nokey=1 '" + file + "'");
}

Bytes DecodedAudio(const std::string& file) {
  const std::string raw = file + ".pcm";
  // ffmpeg asks before it overwrites an existing file, so a leftover one has to go first.
  std::remove(raw.c_str());
  if (std::system(("ffmpeg -v error -i '" + file + "' -map 0:a -f s16le -ac 1 -ar 8000 '" + raw + "'").c_str()) != 0)
    return {};
  Bytes data = ReadWholeFile(raw);
  std::remove(raw.c_str());
  return data;
}

// On failure `luma` keeps its old content, though `width` and `height` may already have changed.
bool DjpegLuma(const std::string& jpegFile, std::vector<std::uint8_t>& luma, int& width, int& height) {
  const std::string pgm = jpegFile + ".pgm";
  if (std::system(("djpeg -grayscale -pnm -outfile '" + pgm + "' '" + jpegFile + "' 2>/dev/null").c_str()) != 0)
    return false;
  const Bytes data = ReadWholeFile(pgm);
  std::remove(pgm.c_str());
  int maxval = 0;
  int used = 0;
  const std::string header(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(data.size(), 64)));
  if (std::sscanf(header.c_str(), "P5 %d %d %d%n", &width, &height, &maxval, &used) != 3) return false;
  // One whitespace byte separates the header from the pixels: "P5 320 240 255" uses 14 characters,
  // so they start at 15.
  const std::size_t at = static_cast<std::size_t>(used) + 1;
  if (data.size() < at + static_cast<std::size_t>(width) * height) return false;
  luma.assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at) + width * height);
  return true;
}
#endif

}  // namespace corvane::test
