// Files that a recording writes. A part file is always created new: an existing file (or a link,
// device or folder of that name) is never opened, so a recording cannot overwrite anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace corvane {

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes at a byte offset; false when not all bytes were written.
  virtual bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) = 0;
  // Flushes and closes; false when that failed.
  virtual bool Close() = 0;
};

enum class CreateResult { Created, Exists, Failed };

class FileCreator {
 public:
  virtual ~FileCreator() = default;
  // Creates a new regular file for writing; Exists when something of that name is there.
  virtual CreateResult CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) = 0;
};

// The computer's file system.
class DiskFileCreator : public FileCreator {
 public:
  CreateResult CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) override;
};

}  // namespace corvane
