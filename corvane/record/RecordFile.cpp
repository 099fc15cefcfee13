/*
 * Puts recordings on disk through one small file class for each platform, Win32 or POSIX, chosen
 * when compiling. The creator opens a path only if nothing exists there and hands the open handle
 * to a DiskFile, which owns it from then on. Writes go to explicit offsets, so a caller can return
 * to the start after the data. After Close the handle is marked invalid: later writes fail and
 * another Close does nothing.
 */
#include "corvane/record/RecordFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvane {

namespace {

#ifdef _WIN32
class DiskFile : public OutputFile {
 public:
  explicit DiskFile(HANDLE h) : handle_(h) {}
  ~DiskFile() override { Close(); }
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN)) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
      DWORD done = 0;
      // WriteFile takes a 32-bit count, so large blocks go in pieces of at most 256 MiB: 600 MiB
      // is written as 256, 256 and 88. The file pointer moves on by itself between them.
      const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
      if (!WriteFile(handle_, bytes, chunk, &done, nullptr) || done == 0) return false;
      bytes += done;
      size -= done;
    }
    return true;
  }
  bool Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    // Flushing first lets a late disk error show in the result; the handle is closed even if the
    // flush fails.
    const bool flushed = FlushFileBuffers(handle_) != 0;
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return flushed && closed;
  }

 private:
  HANDLE handle_;
};
#else
class DiskFile : public OutputFile {
 public:
  explicit DiskFile(int fd) : fd_(fd) {}
  ~DiskFile() override { Close(); }
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
    if (fd_ < 0) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
      const ssize_t done = pwrite(fd_, bytes, size, static_cast<off_t>(offset));
      // A signal interrupted the call before anything was written, so the same piece is tried
      // again.
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) return false;
      bytes += done;
      size -= static_cast<std::size_t>(done);
      // pwrite does not use or move the file position, so the offset must follow a partial write
      // by hand.
      offset += static_cast<std::uint64_t>(done);
    }
    return true;
  }
  bool Close() override {
    if (fd_ < 0) return true;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};
#endif

}  // namespace

CreateResult DiskFileCreator::CreateNew(const std::string& path, std::unique_ptr<OutputFile>& file) {
  file.reset();
  if (path.empty()) return CreateResult::Failed;
#ifdef _WIN32
  // CREATE_NEW makes the existence check and the creation one step, so an existing file is never
  // overwritten. Share mode 0 keeps others from opening the file while it is recorded.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) ? CreateResult::Exists
                                                                          : CreateResult::Failed;
  }
  // A device name ("CON", "NUL", ...) opens a device, not a new file.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return CreateResult::Failed;
  }
  file = std::make_unique<DiskFile>(h);
#else
  // O_EXCL together with O_CREAT fails with EEXIST if the path is taken, even by a symbolic link.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno == EEXIST ? CreateResult::Exists : CreateResult::Failed;
  file = std::make_unique<DiskFile>(fd);
#endif
  return CreateResult::Created;
}

}  // namespace corvane
