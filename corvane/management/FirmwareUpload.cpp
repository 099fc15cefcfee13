#include "corvane/management/FirmwareUpload.h"

#include "corvane/core/MomCommands.h"

namespace corvane {

namespace {

// 64-bit seeks: a firmware file may be larger than a long holds on Windows.
bool SeekEnd(std::FILE* f) {
#ifdef _WIN32
  return _fseeki64(f, 0, SEEK_END) == 0;
#else
  return fseeko(f, 0, SEEK_END) == 0;
#endif
}

std::int64_t Tell(std::FILE* f) {
#ifdef _WIN32
  return _ftelli64(f);
#else
  return static_cast<std::int64_t>(ftello(f));
#endif
}

bool Rewind(std::FILE* f) {
#ifdef _WIN32
  return _fseeki64(f, 0, SEEK_SET) == 0;
#else
  return fseeko(f, 0, SEEK_SET) == 0;
#endif
}

}  // namespace

int UploadPercent(std::uint64_t sent, std::uint64_t size) {
  if (size == 0) return 0;
  // 100 * (sent / size) plus 100 * (sent % size) / size by repeated addition of the rest,
  // keeping the running remainder below size: no product or sum can overflow.
  const std::uint64_t whole = sent / size;
  const std::uint64_t rest = sent % size;
  std::uint64_t percent = whole * 100;
  std::uint64_t remainder = 0;
  for (int i = 0; i < 100; ++i) {
    if (remainder >= size - rest) {  // remainder + rest >= size
      remainder -= size - rest;
      ++percent;
    } else {
      remainder += rest;
    }
  }
  return percent > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(percent);
}

bool FirmwareUpload::Open(const std::string& path) {
  Close();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::int64_t size = -1;
  if (SeekEnd(f)) size = Tell(f);
  if (size <= static_cast<std::int64_t>(kFirmwareChunkBytes) || !Rewind(f)) {
    std::fclose(f);
    return false;
  }
  file_ = f;
  size_ = static_cast<std::uint64_t>(size);
  sent_ = 0;
  return true;
}

FirmwareUpload::Step FirmwareUpload::NextChunk(bool system, CSend& packet) {
  if (!file_ || Done()) return Step::ReadError;
  const std::uint64_t remaining = size_ - sent_;
  const bool last = remaining <= kFirmwareChunkBytes;
  const auto n = static_cast<std::uint32_t>(last ? remaining : kFirmwareChunkBytes);
  const std::uint8_t part = last ? kLastChunk : (sent_ == 0 ? kFirstChunk : kMiddleChunk);
  buffer_.resize(n);
  if (std::fread(buffer_.data(), 1, n, file_) != n) {
    Close();  // a short read sends nothing more, no last chunk either
    return Step::ReadError;
  }
  if (!packet.Init(system ? MOM_CMD_UPGRADE_SYSWARE : MOM_CMD_UPGRADE_APPWARE, kMomTag) || !packet.AddNext(part) ||
      !packet.AddNext(n) || !packet.AddNext(buffer_.data(), static_cast<std::int32_t>(n)) || !packet.EncodeCommand()) {
    Close();
    return Step::ReadError;
  }
  sent_ += n;
  return Step::Chunk;
}

void FirmwareUpload::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace corvane
