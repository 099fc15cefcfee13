// A RIFF AVI 1.0 file with up to two streams, written as the samples come: an MJPEG video stream
// at 100 units a second (one unit = 10 ms, the camera's time-stamp unit) and a 16-bit mono PCM
// audio stream at 8000 samples a second. Streams are added in the order their first sample
// arrives. Headers and the idx1 index are written when the file is closed; the file never grows
// past its size limit, index included, and the index held in memory until then never passes its
// number of entries (each skipped video position is an entry too).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/record/AviIndex.h"
#include "corvane/record/RecordFile.h"

namespace corvane {

// The largest AVI 1.0 file: its RIFF size is a signed 32-bit number.
constexpr std::uint64_t kAviFileLimit = 0x7FFFFFFF;

enum class AviStreamKind { Video, Audio };

class AviWriter {
 public:
  // Takes the new, empty file. `limit` bounds the whole file (headers, data and index),
  // `indexLimit` the entries of its index.
  AviWriter(std::unique_ptr<OutputFile> file, std::uint64_t limit = kAviFileLimit,
            std::uint32_t indexLimit = 0xFFFFFFFFu);
  ~AviWriter();
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Adds a stream; `start` is its start position (video units or audio samples). False when a
  // stream of that kind exists already.
  bool AddVideoStream(int width, int height, std::uint32_t start);
  bool AddAudioStream(std::uint32_t start);
  bool HasStream(AviStreamKind kind) const { return Find(kind) != nullptr; }
  // The position after the stream's last sample (its start plus its length).
  std::uint32_t EndPosition(AviStreamKind kind) const;

  std::size_t IndexEntries() const { return index_.size(); }
  // Whether a sample of `bytes` at `position` fits the size and index limits. Video positions past the end
  // are reached by empty entries; audio is written back to back.
  bool Fits(AviStreamKind kind, std::uint32_t position, std::size_t bytes) const;
  // Writes one key-frame sample (a picture, or PCM samples) at `position` (at the stream's end
  // or, for video, after it). False when it does not fit, the position is before the end or the
  // write failed (nothing of it is then part of the file).
  bool WriteSample(AviStreamKind kind, std::uint32_t position, const void* data, std::size_t bytes);

  // Writes the headers and the index and closes the file; false on a write failure.
  bool Close();

  // Where the first chunk of the movi list starts; the headers before it are padded to here.
  static constexpr std::uint32_t kDataStart = 2048;

 private:
  struct Stream {
    AviStreamKind kind;
    int width = 0;
    int height = 0;
    std::uint32_t start = 0;
    std::uint32_t length = 0;  // entries for video, samples for audio
    std::uint32_t largest = 0;
    char chunkId[4];
  };
  const Stream* Find(AviStreamKind kind) const;
  Stream* Find(AviStreamKind kind);
  std::uint64_t BytesAfter(std::uint32_t emptyEntries, std::size_t bytes) const;
  bool WriteIndex();
  std::vector<std::uint8_t> Headers() const;

  std::unique_ptr<OutputFile> file_;
  std::uint64_t limit_;
  std::uint32_t indexLimit_;
  std::vector<Stream> streams_;
  AviIndex index_;
  std::uint64_t end_ = kDataStart;  // where the next chunk goes
  bool failed_ = false;
  bool closed_ = false;
};

}  // namespace corvane
