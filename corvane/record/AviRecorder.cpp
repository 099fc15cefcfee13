/*
 * Records camera pictures and sound into a series of AVI part files, turning time stamps into
 * stream positions: 10-ms units for video, samples for audio. After Start, each write first closes
 * the part if a limit, a new picture size or a time jump demands it, then opens a part and adds
 * its own stream as needed. Both streams share the writer, the part's start time and its byte
 * count. Each also compares its time stamps with the other's last one to tell whether it is
 * adrift. Failing to open a part or add a stream ends the recording, while a failed sample write
 * does not.
 */
#include "corvane/record/AviRecorder.h"

#include <cstdio>
#include <vector>

namespace corvane {

namespace {

constexpr std::uint32_t kSamplesPerUnit = 80;  // 8000 samples a second, 10-ms units
constexpr unsigned kLargestPartTries = 10000;  // names taken by other files that are skipped

}  // namespace

std::string PartFileName(const std::string& base, unsigned counter) {
  if (counter == 0) return base + ".Avi";
  // The longest suffix, "_4294967295.Avi", takes 16 bytes with its terminator.
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "_%u.Avi", counter);
  return base + suffix;
}

AviRecorder::AviRecorder(FileCreator& files, RecordLimits limits) : files_(files), limits_(limits) {}

AviRecorder::~AviRecorder() { End(); }

bool AviRecorder::Start(const std::string& path) {
  std::string base;
  // The path is checked before End, so a refused path leaves a recording in progress untouched.
  if (!RecordBaseName(path, base)) return false;
  End();
  base_ = base;
  counter_ = 0;
  width_ = 0;
  height_ = 0;
  running_ = true;
  return true;
}

// The part is let go before it is closed: a close that throws leaves no part open to write into.
void AviRecorder::ClosePart() {
  const std::unique_ptr<AviWriter> writer = std::move(writer_);
  if (writer) writer->Close();
}

void AviRecorder::End() {
  // Cleared first, so that the recording has ended even if closing the part throws.
  running_ = false;
  ClosePart();
}

AviRecorder::Result AviRecorder::FileError() {
  End();
  return Result::FileError;
}

// A part file never replaces an existing file: a name that is taken is skipped.
bool AviRecorder::OpenPart(std::uint32_t timeStamp) {
  for (unsigned tries = 0; tries < kLargestPartTries; ++tries) {
    std::unique_ptr<OutputFile> file;
    // The counter advances for taken names too, and the next part goes on from there. With
    // base.Avi and base_1.Avi present, the first part becomes base_2.Avi and counter_ is left at
    // 3.
    const CreateResult r = files_.CreateNew(PartFileName(base_, counter_++), file);
    if (r == CreateResult::Failed) return false;
    if (r == CreateResult::Created) {
      writer_ = std::make_unique<AviWriter>(std::move(file), limits_.fileBytes, limits_.indexEntries);
      // The sample that opens the part sets its time zero; starts of streams that are not adrift
      // are measured from it.
      partStart_ = timeStamp;
      bytesWritten_ = 0;
      return true;
    }
  }
  return false;
}

bool AviRecorder::Jumped(std::uint32_t last, std::uint32_t now) const {
  // Any step back is a jump, but an equal time stamp is not. With the default limit, 500 to 1500
  // passes and 500 to 1501 is a jump.
  return now < last || now - last > limits_.largestJump;
}

bool AviRecorder::Far(std::uint32_t a, std::uint32_t b) const {
  // The signed 32-bit difference measures distance both ways and across the counter's wrap:
  // 4294967290 and 4 are 10 apart. Holding it in 64 bits lets -d work for the lowest value too.
  const std::int64_t d = static_cast<std::int32_t>(b - a);
  return d > static_cast<std::int64_t>(limits_.largestJump) || -d > static_cast<std::int64_t>(limits_.largestJump);
}

std::int64_t AviRecorder::VideoUnitsAt(std::uint32_t timeStamp) const {
  // Counted from the stream's first picture: start 20 at stamp 1000 puts stamp 1004 at 24. A stamp
  // before the first can give a negative result, which WriteVideo raises to 0.
  return std::int64_t{videoStart_} + static_cast<std::int32_t>(timeStamp - videoFirst_);
}

std::int64_t AviRecorder::AudioSamplesAt(std::uint32_t timeStamp) const {
  // The reference point is the latest chunk, not the first: audioExpected_ is the position
  // belonging to audioLast_. With 1600 at stamp 500, stamp 502 gives 1760.
  return std::int64_t{audioExpected_} + std::int64_t{static_cast<std::int32_t>(timeStamp - audioLast_)} * kSamplesPerUnit;
}

bool AviRecorder::AddVideo(std::uint32_t timeStamp) {
  // Far from the audio's last time, the offset from partStart_ would mean nothing, so the video
  // starts where the audio ends: 8000 samples give unit 100.
  videoAdrift_ = PartHas(AviStreamKind::Audio) && Far(audioLast_, timeStamp);
  if (videoAdrift_)
    videoStart_ = writer_->EndPosition(AviStreamKind::Audio) / kSamplesPerUnit;
  else
    videoStart_ = timeStamp > partStart_ ? timeStamp - partStart_ : 0;
  videoFirst_ = timeStamp;
  videoLast_ = timeStamp;
  return writer_->AddVideoStream(width_, height_, videoStart_);
}

bool AviRecorder::AddAudio(std::uint32_t timeStamp) {
  audioAdrift_ = PartHas(AviStreamKind::Video) && Far(videoLast_, timeStamp);
  std::uint32_t start = 0;
  if (audioAdrift_)
    start = writer_->EndPosition(AviStreamKind::Video) * kSamplesPerUnit;
  else if (timeStamp > partStart_)
    start = (timeStamp - partStart_) * kSamplesPerUnit;
  audioExpected_ = start;
  audioLast_ = timeStamp;
  return writer_->AddAudioStream(start);
}

void AviRecorder::RejoinVideo(std::uint32_t timeStamp) {
  const std::int64_t there = AudioSamplesAt(timeStamp) / kSamplesPerUnit;
  const std::uint32_t end = writer_->EndPosition(AviStreamKind::Video);
  // The audio's clock decides the new position unless the video has already passed it. Audio at
  // 16000 samples means unit 200: a video end of 190 starts again at 200, an end of 205 stays at
  // 205.
  videoStart_ = there > std::int64_t{end} ? static_cast<std::uint32_t>(there) : end;
  videoFirst_ = timeStamp;
  videoAdrift_ = false;
}

void AviRecorder::RejoinAudio(std::uint32_t timeStamp) {
  const std::int64_t there = VideoUnitsAt(timeStamp) * kSamplesPerUnit;
  const std::uint32_t written = writer_->EndPosition(AviStreamKind::Audio);
  audioExpected_ = there > std::int64_t{written} ? static_cast<std::uint32_t>(there) : written;
  audioLast_ = timeStamp;
  // Once back in step, the stream's next jump closes the part.
  audioAdrift_ = false;
}

AviRecorder::Result AviRecorder::WriteVideo(const std::uint8_t* jpeg, std::size_t bytes, std::uint32_t timeStamp,
                                            int width, int height) {
  if (!running_) return Result::NotWritten;
  // Tested before the sample is written, so a part can pass partBytes by its last sample.
  if (bytesWritten_ > limits_.partBytes) ClosePart();
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    // A part holding only audio stays open, as its video stream will be added with the new size.
    if (PartHas(AviStreamKind::Video)) ClosePart();
  }
  if (PartHas(AviStreamKind::Video) && Jumped(videoLast_, timeStamp)) {
    // This is the jump that brings an adrift stream to the audio's time; any other jump ends the
    // part.
    if (videoAdrift_ && !Far(audioLast_, timeStamp))
      RejoinVideo(timeStamp);
    else
      ClosePart();
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!writer_ && !OpenPart(timeStamp)) return FileError();
    if (!writer_->HasStream(AviStreamKind::Video) && !AddVideo(timeStamp)) return FileError();
    const std::int64_t at = VideoUnitsAt(timeStamp);
    std::uint32_t position = at > 0 ? static_cast<std::uint32_t>(at) : 0;
    const std::uint32_t end = writer_->EndPosition(AviStreamKind::Video);
    if (position < end) position = end;  // the same time stamp again: the next entry
    videoLast_ = timeStamp;
    if (writer_->Fits(AviStreamKind::Video, position, bytes)) {
      if (!writer_->WriteSample(AviStreamKind::Video, position, jpeg, bytes)) return Result::NotWritten;
      bytesWritten_ += static_cast<std::uint32_t>(bytes);
      return Result::Written;
    }
    // The part is full: the picture opens the next one (once; a picture too large for any
    // part is dropped).
    ClosePart();
  }
  return Result::NotWritten;
}

AviRecorder::Result AviRecorder::WriteAudio(const std::uint8_t* pcm, std::size_t bytes, std::uint32_t timeStamp) {
  if (!running_) return Result::NotWritten;
  // Drops an odd last byte to keep whole 16-bit samples.
  bytes &= ~std::size_t{1};
  if (bytesWritten_ > limits_.partBytes) ClosePart();
  if (PartHas(AviStreamKind::Audio) && Jumped(audioLast_, timeStamp)) {
    if (audioAdrift_ && !Far(videoLast_, timeStamp))
      RejoinAudio(timeStamp);
    else
      ClosePart();
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!writer_ && !OpenPart(timeStamp)) return FileError();
    if (!writer_->HasStream(AviStreamKind::Audio) && !AddAudio(timeStamp)) return FileError();
    const std::uint32_t written = writer_->EndPosition(AviStreamKind::Audio);
    // Positions follow the time stamps, not the amount of data received. If 1760 is expected and
    // 1600 written, 160 samples of silence (320 bytes) go first; if the stream is already past the
    // expected position, the samples follow on directly.
    const std::uint32_t expected = audioExpected_ + (timeStamp - audioLast_) * kSamplesPerUnit;
    // Silence up to the expected position, then the samples, in one chunk.
    const std::size_t silence =
        static_cast<std::int32_t>(expected - written) > 0 ? std::size_t{expected - written} * 2 : 0;
    if (writer_->Fits(AviStreamKind::Audio, written, silence + bytes)) {
      audioExpected_ = expected;
      audioLast_ = timeStamp;
      std::vector<std::uint8_t> chunk(silence, 0);
      chunk.insert(chunk.end(), pcm, pcm + bytes);
      if (!writer_->WriteSample(AviStreamKind::Audio, written, chunk.data(), chunk.size())) return Result::NotWritten;
      // The silence counts towards the part's size as well.
      bytesWritten_ += static_cast<std::uint32_t>(chunk.size());
      return Result::Written;
    }
    // The second attempt opens a part at this time stamp, where the expected position is 0 and no
    // silence is added. If the chunk does not fit there either, it is dropped.
    ClosePart();
  }
  return Result::NotWritten;
}

}  // namespace corvane
