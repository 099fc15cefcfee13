// One recording: its part files, their names, and what closes a part. The first part is the base
// name followed by ".Avi", part n the base name followed by "_n.Avi". A part is closed (and the
// next sample opens the next part) when its data passes a size, when the picture size changes,
// when a stream's time stamp jumps back or more than 10 s forward, and before the file would
// pass the AVI 1.0 size limit or its index held in memory would pass its bound. Video and audio
// keep in step with the camera's time stamps: gaps in the video are empty entries, gaps in the
// audio silence.
//
// When the camera's clock jumps, one stream shows it first (the jitter buffer lets the other
// stream's last frames of the old time follow): the jump closes the part and the new part begins
// at that frame. A frame of the other stream that joins the new part with a time far from the
// part's is adrift: its stream starts where the part has got to, and when its own jump brings it
// to the part's time it goes on in the same part instead of closing it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "corvane/core/MemoryBounds.h"
#include "corvane/core/PathRules.h"
#include "corvane/record/AviWriter.h"
#include "corvane/record/RecordFile.h"

namespace corvane {

struct RecordLimits {
  std::uint32_t partBytes = 0x32000000;     // data bytes after which a part is closed (800 MiB)
  std::uint64_t fileBytes = kAviFileLimit;  // a part file never grows past this, index included
  std::uint32_t largestJump = 1000;         // time-stamp units (10 ms) a stream may move forward
  std::uint32_t indexEntries = kAviIndexEntries;  // a part's index held in memory
};

// The file name of part `counter` of a recording.
std::string PartFileName(const std::string& base, unsigned counter);

class AviRecorder {
 public:
  enum class Result {
    Written,    // the sample is in the current part
    NotWritten, // the write failed or the sample can never fit; the recording goes on
    FileError,  // a part could not be created or given a stream: the recording has ended
  };

  explicit AviRecorder(FileCreator& files, RecordLimits limits = {});
  ~AviRecorder();

  // Starts a recording into `path`; false (nothing started) when its base name would be empty.
  bool Start(const std::string& path);
  bool Running() const { return running_; }
  // Closes the open part, if any; the next sample opens the next part.
  void ClosePart();
  // Closes the open part and ends the recording.
  void End();
  bool HasOpenPart() const { return writer_ != nullptr; }
  bool PartHas(AviStreamKind kind) const { return writer_ && writer_->HasStream(kind); }

  // A picture of the camera (JPEG bytes) with its frame-header size and time stamp.
  Result WriteVideo(const std::uint8_t* jpeg, std::size_t bytes, std::uint32_t timeStamp, int width, int height);
  // 16-bit mono PCM at 8000 samples a second with its time stamp.
  Result WriteAudio(const std::uint8_t* pcm, std::size_t bytes, std::uint32_t timeStamp);

 private:
  bool OpenPart(std::uint32_t timeStamp);
  bool Jumped(std::uint32_t last, std::uint32_t now) const;
  bool Far(std::uint32_t a, std::uint32_t b) const;
  // Where the part's video and audio streams would put a time stamp (units, samples).
  std::int64_t VideoUnitsAt(std::uint32_t timeStamp) const;
  std::int64_t AudioSamplesAt(std::uint32_t timeStamp) const;
  // An adrift stream whose time stamps came back to the part's: its next sample goes on from
  // where the part's other stream puts its time (never before the stream's own end).
  void RejoinVideo(std::uint32_t timeStamp);
  void RejoinAudio(std::uint32_t timeStamp);
  bool AddVideo(std::uint32_t timeStamp);
  bool AddAudio(std::uint32_t timeStamp);
  Result FileError();

  FileCreator& files_;
  RecordLimits limits_;
  bool running_ = false;
  std::string base_;
  unsigned counter_ = 0;
  std::unique_ptr<AviWriter> writer_;
  std::uint32_t bytesWritten_ = 0;
  std::uint32_t partStart_ = 0;
  int width_ = 0;
  int height_ = 0;
  // Video: the stream's first time stamp and start position, the last time stamp.
  std::uint32_t videoFirst_ = 0;
  std::uint32_t videoStart_ = 0;
  std::uint32_t videoLast_ = 0;
  bool videoAdrift_ = false;
  // Audio: expected position (samples) and the last time stamp.
  std::uint32_t audioExpected_ = 0;
  std::uint32_t audioLast_ = 0;
  bool audioAdrift_ = false;
};

}  // namespace corvane
