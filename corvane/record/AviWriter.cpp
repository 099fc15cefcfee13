/*
 * Writes an AVI file in one pass and leaves what depends on totals until the end. The space before
 * kDataStart is kept for the headers; each accepted sample is checked against the limits, written
 * at end_ and noted in the index in memory. The index, end_ and the stream's length move on only
 * after the writes succeed, so they describe complete chunks. Closing turns these totals into the
 * index behind the data and the headers in front, so streams and samples must come before it.
 */
#include "corvane/record/AviWriter.h"

#include <cstring>

namespace corvane {

namespace {

// With kDataStart at 2048 the list begins at 2036 and its "movi" tag at 2044. Index offsets count
// from that tag, so the first chunk gets offset 4.
constexpr std::uint32_t kMoviListAt = AviWriter::kDataStart - 12;  // "LIST" size "movi"
constexpr std::uint32_t kMoviTagAt = kMoviListAt + 8;
constexpr std::uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME
constexpr std::uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX
constexpr std::uint32_t kVideoRate = 100;  // units of 10 ms
constexpr std::uint32_t kAudioRate = 8000;

// Little-endian byte building.
class Bytes {
 public:
  // Copies exactly four characters and needs no terminator, so a stream's chunkId can be passed as
  // it is.
  void Tag(const char* t) { out.insert(out.end(), t, t + 4); }
  void U16(std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // Starts a chunk or list; returns where its size goes.
  std::size_t Open(const char* tag) {
    Tag(tag);
    U32(0);
    return out.size() - 4;
  }
  // A size counts only the bytes after its own field: with the field at 4 and 12 bytes built so
  // far, 12 - 4 - 4 stores 4.
  void CloseAt(std::size_t sizeAt) { Put32(sizeAt, static_cast<std::uint32_t>(out.size() - sizeAt - 4)); }
  void Put32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::vector<std::uint8_t> out;
};

std::uint32_t SuggestedBuffer(int width, int height) {
  return static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 3 / 2;
}

}  // namespace

AviWriter::AviWriter(std::unique_ptr<OutputFile> file, std::uint64_t limit, std::uint32_t indexLimit)
    : file_(std::move(file)), limit_(limit), indexLimit_(indexLimit) {}

// A writer dropped without Close still gets its headers and index, but a failure goes unreported
// here.
AviWriter::~AviWriter() { Close(); }

const AviWriter::Stream* AviWriter::Find(AviStreamKind kind) const {
  for (const Stream& s : streams_)
    if (s.kind == kind) return &s;
  return nullptr;
}

AviWriter::Stream* AviWriter::Find(AviStreamKind kind) {
  for (Stream& s : streams_)
    if (s.kind == kind) return &s;
  return nullptr;
}

bool AviWriter::AddVideoStream(int width, int height, std::uint32_t start) {
  if (closed_ || Find(AviStreamKind::Video) || width <= 0 || height <= 0) return false;
  Stream s{AviStreamKind::Video, width, height, start, 0, 0, {}};
  // The digits are the stream's place in streams_, the order in which Headers lists the streams; a
  // player matches chunks to streams by it.
  std::memcpy(s.chunkId, streams_.empty() ? "00dc" : "01dc", 4);
  streams_.push_back(s);
  return true;
}

bool AviWriter::AddAudioStream(std::uint32_t start) {
  if (closed_ || Find(AviStreamKind::Audio)) return false;
  Stream s{AviStreamKind::Audio, 0, 0, start, 0, 0, {}};
  std::memcpy(s.chunkId, streams_.empty() ? "00wb" : "01wb", 4);
  streams_.push_back(s);
  return true;
}

std::uint32_t AviWriter::EndPosition(AviStreamKind kind) const {
  const Stream* s = Find(kind);
  return s ? s->start + s->length : 0;
}

// The whole file's size if it were closed right after this sample: 8 bytes for each empty chunk,
// the padded sample chunk, 16 bytes for each index entry and the 8-byte idx1 header. A first
// sample of 5 bytes gives 2048 + 8 + 5 + 1 + 16 + 8 = 2086.
std::uint64_t AviWriter::BytesAfter(std::uint32_t emptyEntries, std::size_t bytes) const {
  return end_ + std::uint64_t{emptyEntries} * 8 + 8 + bytes + (bytes & 1) +
         (index_.size() + std::uint64_t{emptyEntries} + 1) * 16 + 8;
}

bool AviWriter::Fits(AviStreamKind kind, std::uint32_t position, std::size_t bytes) const {
  const Stream* s = Find(kind);
  if (!s || closed_) return false;
  const std::uint32_t end = s->start + s->length;
  // Must come before the subtractions below, which are unsigned and would wrap for a position
  // before the end.
  if (position < end || (kind == AviStreamKind::Audio && position != end)) return false;
  // Summed in 64 bits, so a large gap cannot wrap past the limit. A gap of 2 needs room for 3
  // entries.
  if (index_.size() + std::uint64_t{position - end} + 1 > indexLimit_) return false;
  return BytesAfter(position - end, bytes) <= limit_;
}

bool AviWriter::WriteSample(AviStreamKind kind, std::uint32_t position, const void* data, std::size_t bytes) {
  if (!Fits(kind, position, bytes) || failed_) return false;
  Stream& s = *Find(kind);
  // For a video stream that starts at 100 and has 3 entries, position 105 gives 2 empties; the
  // length then becomes 6 and the end position 106.
  const std::uint32_t empties = position - (s.start + s.length);
  // Empty entries for the skipped positions, then the sample's chunk, padded to an even size.
  Bytes head;
  for (std::uint32_t i = 0; i < empties; ++i) {
    head.Tag(s.chunkId);
    head.U32(0);
  }
  head.Tag(s.chunkId);
  head.U32(static_cast<std::uint32_t>(bytes));
  const std::uint64_t dataAt = end_ + head.out.size();
  static const std::uint8_t kPad = 0;
  // No member has changed yet, so after a failed write end_ still points at this place and the
  // index knows nothing of the partial chunk.
  if (!file_->WriteAt(end_, head.out.data(), head.out.size()) || (bytes && !file_->WriteAt(dataAt, data, bytes)) ||
      ((bytes & 1) && !file_->WriteAt(dataAt + bytes, &kPad, 1)))
    return false;  // the next write goes to the same place
  for (std::uint32_t i = 0; i < empties; ++i) {
    // Each empty chunk is just an 8-byte header, so the i-th one lies 8 * i after the old end_.
    AviIndexEntry e{{}, 0, static_cast<std::uint32_t>(end_ + 8 * i - kMoviTagAt), 0};
    std::memcpy(e.id, s.chunkId, 4);
    index_.push_back(e);
  }
  // The offset points at the chunk's header, 8 bytes before its data, and the size leaves out the
  // pad byte.
  AviIndexEntry e{{}, kKeyFrame, static_cast<std::uint32_t>(dataAt - 8 - kMoviTagAt), static_cast<std::uint32_t>(bytes)};
  std::memcpy(e.id, s.chunkId, 4);
  index_.push_back(e);
  end_ = dataAt + bytes + (bytes & 1);
  // Video counts entries, skipped ones included; audio counts 16-bit samples, so 640 bytes add
  // 320.
  s.length += kind == AviStreamKind::Video ? empties + 1 : static_cast<std::uint32_t>(bytes / 2);
  if (bytes > s.largest) s.largest = static_cast<std::uint32_t>(bytes);
  return true;
}

std::vector<std::uint8_t> AviWriter::Headers() const {
  const Stream* video = Find(AviStreamKind::Video);
  std::uint32_t suggested = 0;
  for (const Stream& s : streams_) {
    const std::uint32_t v = s.kind == AviStreamKind::Video ? SuggestedBuffer(s.width, s.height) : 640;
    if (v > suggested) suggested = v;
  }
  Bytes b;
  const std::size_t riff = b.Open("RIFF");
  b.Tag("AVI ");
  const std::size_t hdrl = b.Open("LIST");
  b.Tag("hdrl");
  const std::size_t avih = b.Open("avih");
  b.U32(video ? 1000000 / kVideoRate : 0);  // microseconds a frame
  b.U32(0);                                 // largest data rate: not known
  b.U32(0);                                 // padding granularity
  b.U32(kHasIndex);
  b.U32(video ? video->length : 0);  // total frames
  b.U32(0);                          // initial frames
  b.U32(static_cast<std::uint32_t>(streams_.size()));
  b.U32(suggested);
  b.U32(video ? static_cast<std::uint32_t>(video->width) : 0);
  b.U32(video ? static_cast<std::uint32_t>(video->height) : 0);
  for (int i = 0; i < 4; ++i) b.U32(0);
  b.CloseAt(avih);
  for (const Stream& s : streams_) {
    const bool isVideo = s.kind == AviStreamKind::Video;
    const std::size_t strl = b.Open("LIST");
    b.Tag("strl");
    const std::size_t strh = b.Open("strh");
    b.Tag(isVideo ? "vids" : "auds");
    if (isVideo) b.Tag("MJPG");
    else b.U32(0);
    b.U32(0);  // flags
    b.U16(0);  // priority
    b.U16(0);  // language
    b.U32(0);  // initial frames
    b.U32(1);  // scale
    b.U32(isVideo ? kVideoRate : kAudioRate);
    b.U32(s.start);
    b.U32(s.length);
    b.U32(isVideo ? SuggestedBuffer(s.width, s.height) : 640);
    b.U32(0);                // quality
    // Zero says that each video chunk is one sample of varying size; audio samples have a fixed 2
    // bytes.
    b.U32(isVideo ? 0 : 2);  // sample size
    b.U16(0);
    b.U16(0);
    b.U16(isVideo ? static_cast<std::uint32_t>(s.width) : 0);
    b.U16(isVideo ? static_cast<std::uint32_t>(s.height) : 0);
    b.CloseAt(strh);
    const std::size_t strf = b.Open("strf");
    if (isVideo) {  // BITMAPINFOHEADER
      b.U32(40);
      b.U32(static_cast<std::uint32_t>(s.width));
      b.U32(static_cast<std::uint32_t>(s.height));
      b.U16(1);
      b.U16(24);
      b.Tag("MJPG");
      b.U32(SuggestedBuffer(s.width, s.height));
      for (int i = 0; i < 4; ++i) b.U32(0);
    } else {  // WAVEFORMATEX: PCM, mono, 8000 samples/s, 16 bits
      b.U16(1);
      b.U16(1);
      b.U32(kAudioRate);
      b.U32(kAudioRate * 2);
      b.U16(2);
      b.U16(16);
      b.U16(0);
    }
    b.CloseAt(strf);
    b.CloseAt(strl);
  }
  b.CloseAt(hdrl);
  // Padding up to the movi list, which starts at a fixed place.
  const std::size_t junk = b.Open("JUNK");
  // The chunks above take a few hundred bytes even with both streams, so this only ever grows the
  // buffer, and the result always ends exactly at kDataStart.
  b.out.resize(kMoviListAt, 0);
  b.CloseAt(junk);
  const std::size_t movi = b.Open("LIST");
  b.Tag("movi");
  // The list's data is in the file, not in this buffer, so its size comes from end_ instead of
  // CloseAt. Without samples it is 4, the tag alone.
  b.Put32(movi, static_cast<std::uint32_t>(end_ - kMoviListAt - 8));
  // Must match what WriteIndex puts at end_: an 8-byte header and 16 bytes an entry. The RIFF size
  // leaves out its own first 8 bytes.
  const std::uint64_t fileSize = end_ + 8 + index_.size() * 16;
  b.Put32(riff, static_cast<std::uint32_t>(fileSize - 8));
  return b.out;
}

// The idx1 chunk after the data, a block of the index at a time.
bool AviWriter::WriteIndex() {
  Bytes head;
  head.Tag("idx1");
  head.U32(static_cast<std::uint32_t>(index_.size() * 16));
  if (!file_->WriteAt(end_, head.out.data(), head.out.size())) return false;
  std::uint64_t at = end_ + head.out.size();
  bool ok = true;
  index_.ForEachBlock([&](const AviIndexEntry* entries, std::size_t count) {
    Bytes block;
    block.out.reserve(count * 16);
    for (std::size_t i = 0; i < count; ++i) {
      block.Tag(entries[i].id);
      block.U32(entries[i].flags);
      block.U32(entries[i].offset);
      block.U32(entries[i].size);
    }
    // After one failed block the later ones are no longer written, and the failure is kept for the
    // return value.
    ok = ok && file_->WriteAt(at, block.out.data(), block.out.size());
    at += block.out.size();
  });
  return ok;
}

bool AviWriter::Close() {
  if (closed_) return !failed_;
  // Set before any work, so a second call, such as the destructor's, writes nothing and just
  // reports the earlier outcome.
  closed_ = true;
  if (!file_) return false;
  const std::vector<std::uint8_t> headers = Headers();
  bool ok = WriteIndex();
  // The call stands before "&& ok" so that the headers are written, and below the file closed,
  // even when an earlier step failed.
  ok = file_->WriteAt(0, headers.data(), headers.size()) && ok;
  ok = file_->Close() && ok;
  file_.reset();
  failed_ = failed_ || !ok;
  return ok;
}

}  // namespace corvane
