/*
 * Reads a firmware file, checks its mark and sends it to a device in datagrams. Every check on the
 * file and the MAC text runs before the channel is touched, so a bad input never leads to an
 * erase. The exchange then has two stages: an erase request repeated until the device answers,
 * then one block at a time, each held back until the one before it is acknowledged. The packet
 * builders and the acknowledgement test keep no state; the position in the image lives in RunFlash
 * alone. Its result is turned into exactly one message for the user.
 */
#include "wendle/upgrade/FlashUpgrade.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace wendle::upgrade {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  bytes->clear();
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    // A short read means end of file or an error, and ferror tells them apart. A file of exactly
    // 64 KiB takes a second read, which gets 0 bytes and ends the loop.
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes->insert(bytes->end(), chunk, chunk + got);
    if (got < sizeof chunk) return std::ferror(file.get()) == 0;
  }
}

// A file (not a folder) of that name exists; the name is taken as fopen takes it.
bool FileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool ParseFlashMac(const std::string& text, Mac* mac) {
  std::string digits;
  // Dashes are dropped wherever they stand, so "00-1A-2B-3C-4D-5E" and "001A2B3C4D5E" give the
  // same bytes. Other separators stay in and fail the length or the digit test.
  for (char c : text) {
    if (c != '-') digits += c;
  }
  if (digits.size() != 12) return false;
  // Built aside, so that the caller's value is untouched when a later digit is bad. The pair "1A"
  // gives 1 * 16 + 10 = 26.
  Mac out{};
  for (std::size_t i = 0; i < 6; ++i) {
    const int high = HexDigit(digits[2 * i]), low = HexDigit(digits[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  *mac = out;
  return true;
}

bool PrepareFlashImage(std::vector<std::uint8_t>& image) {
  // Without the terminating zero of the literal, which is not in the file. The size test must come
  // before the compare, which reads up to byte 15.
  const std::size_t markSize = sizeof(kFlashMark) - 1;
  if (image.size() < kFlashMinFileSize) return false;
  if (std::memcmp(image.data() + kFlashMarkOffset, kFlashMark, markSize) != 0) return false;
  // The mark is gone after this, so a second call on the same bytes returns false. Call it once
  // for each image read.
  std::memset(image.data() + kFlashMarkOffset, 'L', markSize);
  return true;
}

// An image of 511 bytes gives 2 blocks and one of 512 gives 3: at an exact multiple of 256 the
// last block holds no image bytes and goes out as zeros.
std::size_t FlashBlockCount(std::size_t imageSize) { return imageSize / kFlashBlockSize + 1; }

std::array<std::uint8_t, kErasePacketSize> ErasePacket(const Mac& mac) {
  std::array<std::uint8_t, kErasePacketSize> p{};
  std::memcpy(p.data(), "uier", 4);
  std::memcpy(p.data() + 8, mac.data(), mac.size());
  return p;
}

std::array<std::uint8_t, kWritePacketSize> WritePacket(const Mac& mac, const std::vector<std::uint8_t>& image,
                                                        std::size_t block) {
  std::array<std::uint8_t, kWritePacketSize> p{};  // the filler after the image's end is zero
  std::memcpy(p.data(), "uiew", 4);
  std::memcpy(p.data() + 8, mac.data(), mac.size());
  // Only the low byte of the block number travels, so block 256 is numbered 0 again.
  p[14] = static_cast<std::uint8_t>(block % 256);
  p[16] = 1;
  const std::size_t from = block * kFlashBlockSize;
  // Guards the subtraction below: a block starting at or past the end would make the unsigned
  // difference wrap. For 600 bytes, block 2 starts at 512 and copies 88.
  if (from < image.size()) {
    const std::size_t count = std::min(kFlashBlockSize, image.size() - from);
    std::memcpy(p.data() + 18, image.data() + from, count);
  }
  return p;
}

bool IsWriteAck(const std::uint8_t* data, std::size_t size, std::size_t block) {
  return size >= 16 && data[0] == 'o' && data[1] == 'k' && data[14] == static_cast<std::uint8_t>(block % 256) &&
         data[15] == 0;
}

FlashResult RunFlash(IFlashChannel& channel, const std::string& deviceIp, const Mac& mac,
                     const std::vector<std::uint8_t>& image, const FlashTiming& timing, std::string* error) {
  std::uint8_t buffer[kFlashReceiveBuffer];
  std::string sender;

  // Erase: an "oker" from the device after any of the sends means it has erased and waits for the image.
  const auto erase = ErasePacket(mac);
  bool erased = false;
  // Each round sends, pauses, then listens once; a wrong or foreign answer uses up the round just
  // as silence does.
  for (int sends = 0; sends < timing.eraseSends && !erased; ++sends) {
    if (!channel.Send(erase.data(), erase.size(), error)) return FlashResult::SendFailed;
    channel.Sleep(timing.eraseWaitMs);
    std::memset(buffer, 0, sizeof buffer);
    const long n = channel.Receive(buffer, sizeof buffer, timing.eraseReceiveMs, &sender);
    erased = n == 4 && std::memcmp(buffer, "oker", 4) == 0 && sender == deviceIp;
  }
  if (!erased) return FlashResult::EraseTimeout;

  // Write, stop and wait: a block goes again, unchanged, until it is acknowledged.
  const std::size_t blocks = FlashBlockCount(image.size());
  std::size_t block = 0;
  int failures = 0;
  auto packet = WritePacket(mac, image, block);
  std::size_t packetBlock = block;
  while (block < blocks) {
    // Failures count receives, not sends, and are looked at only before a send. With the defaults
    // a silent device has 400 after 40 sends, which is not yet over the limit; the 41st send
    // brings 410 and the write ends.
    if (failures > timing.maxFailures) return FlashResult::WriteTimeout;
    if (packetBlock != block) {
      packet = WritePacket(mac, image, block);
      packetBlock = block;
    }
    if (!channel.Send(packet.data(), packet.size(), error)) return FlashResult::SendFailed;
    for (int i = 0; i < timing.receivesPerWrite; ++i) {
      std::memset(buffer, 0, sizeof buffer);
      const long n = channel.Receive(buffer, sizeof buffer, timing.writeReceiveMs, &sender);
      // An acknowledgement of an earlier block, or a datagram from another address, counts as a
      // failed receive. Listening goes on without a new send until receivesPerWrite is used up.
      if (n > 0 && sender == deviceIp && IsWriteAck(buffer, static_cast<std::size_t>(n), block)) {
        ++block;
        // The limit is on failures in a row, so a slow but answering device can take any number of
        // them over the whole image.
        failures = 0;
        break;
      }
      ++failures;
    }
  }
  return FlashResult::Success;
}

bool FlashFirmwareUdp(const std::string& path, const std::string& deviceIp, IFlashChannel& channel,
                      const std::string& macText, IFlashMessages& messages, const FlashTiming& timing) {
  auto fail = [&](const char* id) {
    messages.ShowResMessage(id, "IDS_ERROR", app::kStyleStop);
    return false;
  };
  if (!FileExists(path)) return fail("IDS_FILENOEXISTS");
  Mac mac{};
  if (!ParseFlashMac(macText, &mac)) {
    messages.ShowError("'" + macText + "' is not a MAC address of six hexadecimal pairs.");
    return false;
  }
  std::vector<std::uint8_t> image;
  if (!ReadWholeFile(path, &image)) {
    messages.ShowError("The file " + path + " could not be read.");
    return false;
  }
  if (!PrepareFlashImage(image)) return fail("IDS_ERRFILE");

  std::string error;
  switch (RunFlash(channel, deviceIp, mac, image, timing, &error)) {
    case FlashResult::Success:
      messages.ShowResMessage("IDS_UPGRADESUCC", "IDS_INFORMATION", app::kStyleInformation);
      return true;
    case FlashResult::EraseTimeout:
      return fail("IDS_UPGRADETIMEOUT");
    case FlashResult::WriteTimeout:
      return fail("IDS_WRITETIMEOUT");
    case FlashResult::SendFailed:
      // The channel filled in the text of its own error, so it is shown as it is and not through a
      // resource id.
      messages.ShowError(error);
      return false;
  }
  return false;
}

}  // namespace wendle::upgrade
