// A firmware or web UI file sent to the camera in chunks of at most 1024 bytes ("MO_M" commands
// 12 and 13, payload MoFirmwareChunk: part byte, 32-bit length, the bytes). The file is opened and
// sized only; its content is the camera's to check. Sizes are 64-bit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/PacketCodec.h"

namespace corvane {

constexpr std::uint32_t kFirmwareChunkBytes = 1024;

enum ChunkPart : std::uint8_t { kFirstChunk = 0, kMiddleChunk = 1, kLastChunk = 2 };

// sent * 100 / size, rounded down, without overflow for any 64-bit size (0 when size is 0).
int UploadPercent(std::uint64_t sent, std::uint64_t size);

class FirmwareUpload {
 public:
  FirmwareUpload() = default;
  ~FirmwareUpload() { Close(); }
  FirmwareUpload(const FirmwareUpload&) = delete;
  FirmwareUpload& operator=(const FirmwareUpload&) = delete;

  // Opens the file and takes its size. False, with nothing open, when it cannot be opened or
  // sized or holds 1024 bytes or fewer.
  bool Open(const std::string& path);

  enum class Step { Chunk, ReadError };
  // Builds the next chunk's packet (command 12 when `system`, else 13) and counts its bytes as
  // sent. ReadError when the file yields fewer bytes than the chunk needs (it changed meanwhile):
  // nothing is built and nothing more will be.
  Step NextChunk(bool system, CSend& packet);

  bool IsOpen() const { return file_ != nullptr; }
  bool Done() const { return sent_ == size_; }
  std::uint64_t Size() const { return size_; }
  std::uint64_t Sent() const { return sent_; }
  int Percent() const { return UploadPercent(sent_, size_); }
  void Close();

 private:
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t sent_ = 0;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace corvane
