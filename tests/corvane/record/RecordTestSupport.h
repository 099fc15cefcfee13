// Helpers of the recording tests: a fixed time zone, camera-like pictures coded as JPEG, reading
// the stamped time back from a decoded picture, files in a scratch folder, and the independent
// readers (ffprobe, djpeg) where they run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <memory>
#include <set>
#include <ctime>
#include <string>
#include <vector>

#include "corvane/media/JpegEncoder.h"
#include "corvane/record/RecordFile.h"

namespace corvane::test {

using Bytes = std::vector<std::uint8_t>;

// Local time is UTC for the rest of the process, so that stamped times are known.
inline void UseUtc() {
#ifdef _WIN32
  _putenv("TZ=UTC0");
  _tzset();
#else
  setenv("TZ", "UTC", 1);
  tzset();
#endif
}

// A packed YUV picture with a gradient and a moving square, like a camera's.
inline Bytes CameraYuv(int width, int height, int seed) {
  Bytes yuv(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &yuv[(static_cast<std::size_t>(y) * width + x) * 3];
      const bool square = x >= seed * 4 % width && x < seed * 4 % width + 24 && y >= 8 && y < 32;
      p[0] = static_cast<std::uint8_t>(square ? 230 : 40 + (x + y) % 120);
      p[1] = static_cast<std::uint8_t>(110 + x % 30);
      p[2] = static_cast<std::uint8_t>(140 - y % 30);
    }
  return yuv;
}

inline Bytes EncodeYuv(const Bytes& yuv, int width, int height) {
  Bytes out(static_cast<std::size_t>(width) * height * 3 + 4096);
  const int n = EncodeJpegFrame(yuv.data(), 0, out.data(), width, height, static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

inline Bytes CameraJpeg(int width, int height, int seed) { return EncodeYuv(CameraYuv(width, height, seed), width, height); }

// Reads the 19 stamp characters from a luma plane (top row first): each 8 x 8 cell of the
// bottom-right 152 x 8 pixels becomes the glyph that it matches best.
std::string ReadStamp(const std::vector<std::uint8_t>& luma, int width, int height);

inline Bytes ReadWholeFile(const std::string& path) {
  Bytes data;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
  }
  return data;
}

inline bool Exists(const std::string& path) {
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return true;
  }
  return false;
}

// What a test reads back from an AVI file in memory: its streams in order and its index.
struct AviStreamInfo {
  std::string type;  // "vids" or "auds"
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  int width = 0;
  int height = 0;
};
struct AviIndexEntry {
  std::string id;
  std::uint32_t flags = 0;
  std::uint32_t size = 0;
  Bytes data;
};
struct AviInfo {
  bool ok = false;
  std::vector<AviStreamInfo> streams;
  std::vector<AviIndexEntry> index;
  // The data of the key-frame entries of a chunk id, in order.
  std::vector<Bytes> Samples(const std::string& id) const {
    std::vector<Bytes> out;
    for (const AviIndexEntry& e : index)
      if (e.id == id && e.flags) out.push_back(e.data);
    return out;
  }
};
AviInfo ReadAvi(const Bytes& file);

// Files in memory, by name. Names in `taken` exist already; names in `refused` cannot be created.
class MemoryFiles : public FileCreator {
 public:
  std::map<std::string, Bytes> files;
  std::set<std::string> taken;
  std::set<std::string> refused;
  std::vector<std::string> created;  // in order
  bool closeThrows = false;          // closing a file throws std::bad_alloc (an injected failure)

  CreateResult CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) override {
    if (refused.count(path)) return CreateResult::Failed;
    if (taken.count(path) || files.count(path)) return CreateResult::Exists;
    created.push_back(path);
    file = std::make_unique<File>(files[path], closeThrows);
    return CreateResult::Created;
  }

 private:
  class File : public OutputFile {
   public:
    File(Bytes& bytes, const bool& closeThrows) : bytes_(bytes), closeThrows_(closeThrows) {}
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
      if (bytes_.size() < offset + size) bytes_.resize(offset + size);
      if (size) std::memcpy(&bytes_[offset], data, size);
      return true;
    }
    bool Close() override {
      if (closeThrows_) throw std::bad_alloc();
      return true;
    }

   private:
    Bytes& bytes_;
    const bool& closeThrows_;
  };
};

// A fresh scratch folder for one test, with a trailing separator.
std::string ScratchFolder(const std::string& name);

#ifndef _WIN32
// Runs a command and returns its standard output.
std::string RunCommand(const std::string& command);
// ffprobe's value of one entry (e.g. "stream=nb_read_packets") of stream `stream` ("v:0", "a:0").
std::string Probe(const std::string& file, const std::string& stream, const std::string& entry, bool count = false);
// The audio of a recording as ffmpeg decodes it: 16-bit mono samples at 8000 a second.
Bytes DecodedAudio(const std::string& file);
// The luma plane (top row first) of a JPEG file decoded by djpeg.
bool DjpegLuma(const std::string& jpegFile, std::vector<std::uint8_t>& luma, int& width, int& height);
#endif

}  // namespace corvane::test
