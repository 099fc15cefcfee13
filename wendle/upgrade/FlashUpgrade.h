#pragma once
// The UDP flash of family-3 devices: an erase command, then the firmware file in numbered blocks of
// 256 bytes, each sent again until the device acknowledges it, all to the device's port 10139.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wendle/app/DetailPanel.h"

namespace wendle::upgrade {

constexpr std::uint16_t kFlashPort = 10139;
constexpr std::size_t kFlashBlockSize = 256;
constexpr std::size_t kErasePacketSize = 16;
constexpr std::size_t kWritePacketSize = 18 + kFlashBlockSize;  // 274
constexpr std::size_t kFlashReceiveBuffer = 1024;
constexpr std::size_t kFlashMarkOffset = 10;
constexpr char kFlashMark[] = "divuz";
// The smallest file that holds the mark.
constexpr std::size_t kFlashMinFileSize = kFlashMarkOffset + sizeof(kFlashMark) - 1;

struct FlashTiming {
  unsigned eraseWaitMs = 100;      // after each erase send
  unsigned eraseReceiveMs = 3000;  // the wait for "oker"
  int eraseSends = 11;
  unsigned writeReceiveMs = 10;    // one receive for an acknowledgement
  int receivesPerWrite = 10;
  int maxFailures = 400;           // failed receives in a row before the write gives up
};

using Mac = std::array<std::uint8_t, 6>;

// The six MAC bytes from the panel's MAC text: without "-" it must be exactly twelve hexadecimal
// digits (either case); false otherwise.
bool ParseFlashMac(const std::string& text, Mac* mac);

// Checks the image (at least 15 bytes, "divuz" at offset 10, case-sensitive) and puts "LLLLL" in
// place of the mark; false, unchanged, when it is not a flash file.
bool PrepareFlashImage(std::vector<std::uint8_t>& image);

std::size_t FlashBlockCount(std::size_t imageSize);  // floor(size / 256) + 1
std::array<std::uint8_t, kErasePacketSize> ErasePacket(const Mac& mac);
// The write packet of one block; bytes beyond the end of the image are zero.
std::array<std::uint8_t, kWritePacketSize> WritePacket(const Mac& mac, const std::vector<std::uint8_t>& image,
                                                        std::size_t block);
// The device's acknowledgement of a write packet: at least 16 bytes, "ok", the packet's block byte at
// offset 14 and zero at offset 15.
bool IsWriteAck(const std::uint8_t* data, std::size_t size, std::size_t block);

// The socket of the exchange.
class IFlashChannel {
 public:
  virtual ~IFlashChannel() = default;
  // Sends one datagram to the device's flash port; false with the error's text.
  virtual bool Send(const std::uint8_t* data, std::size_t size, std::string* error) = 0;
  // Waits at most timeoutMs for one datagram: its size and the sender's dotted address, or -1 when
  // none came.
  virtual long Receive(std::uint8_t* data, std::size_t size, unsigned timeoutMs, std::string* senderIp) = 0;
  virtual void Sleep(unsigned milliseconds) = 0;
};

enum class FlashResult { Success, EraseTimeout, WriteTimeout, SendFailed };

// Erase and write. Only answers from deviceIp count.
FlashResult RunFlash(IFlashChannel& channel, const std::string& deviceIp, const Mac& mac,
                     const std::vector<std::uint8_t>& image, const FlashTiming& timing, std::string* error);

// What the flash shows.
class IFlashMessages : public app::IMessages {
 public:
  // A plain message box with an error's own text.
  virtual void ShowError(const std::string& text) = 0;
};

// The whole flash of a file: its checks, the exchange and every message. True on success.
bool FlashFirmwareUdp(const std::string& path, const std::string& deviceIp, IFlashChannel& channel,
                      const std::string& macText, IFlashMessages& messages, const FlashTiming& timing = {});

}  // namespace wendle::upgrade
