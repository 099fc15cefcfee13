// The UDP flash end to end against the simulated flash device on loopback: the device puts the
// image together from the blocks it acknowledged, and drops, forgeries and false answers of the
// device's side are met as they should be.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "PosixNet.h"
#include "support/SimulatorProcess.h"
#include "wendle/upgrade/FlashUpgrade.h"

using namespace wendle::upgrade;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the real flash exchange over UDP against a simulated device in a separate process, then
// compares the device's own record with what was sent. Each test starts a FlashDevice with the
// faults it wants, sends a patterned file through Flash, and reads back the image and the state
// file. The state lists how often each block was sent, which shows the retries as well as the
// final result. Every device gets its own scratch folder and port, so two in one test do not mix.
class FlashDevice {
 public:
  explicit FlashDevice(std::vector<std::string> faults) {
    std::vector<std::string> args = {"python3", CAMTOOLS_SOURCE_DIR "/simulators/flash/flash_device.py", "--bind",
                                     "127.0.0.1", "--port", "0", "--mac", "00AABB0000F1", "--forge-from", "127.0.0.2",
                                     "--record", scratch_.File("state.json"), "--image", scratch_.File("image.bin"),
                                     "--ready-file", scratch_.File("ready")};
    args.insert(args.end(), faults.begin(), faults.end());
    sim_ = std::make_unique<SimulatorProcess>(args);
    // If the ready file does not appear, port_ stays 0, which a test can check before flashing.
    if (WaitForFile(scratch_.File("ready"))) {
      std::istringstream ports(ReadWholeFile(scratch_.File("ready")));
      ports >> port_;
    }
  }
  std::uint16_t Port() const { return static_cast<std::uint16_t>(port_); }
  Bytes Image() const {
    const std::string s = ReadWholeFile(scratch_.File("image.bin"));
    return Bytes(s.begin(), s.end());
  }
  std::string State() const { return ReadWholeFile(scratch_.File("state.json")); }
  const ScratchFolder& Scratch() const { return scratch_; }

 private:
  // Members are destroyed in reverse order, so the folder outlives the simulator that writes into
  // it.
  ScratchFolder scratch_{"wendle-flashsim"};
  std::unique_ptr<SimulatorProcess> sim_;
  int port_ = 0;
};

Bytes FlashFile(std::size_t size) {
  Bytes f(size);
  // i * 131 alone repeats every 256 bytes and would make the blocks alike. Adding i / 256 shifts
  // each one, so block 0 starts with 0 and block 1 with 1, and swapped neighbours show up.
  for (std::size_t i = 0; i < size; ++i) f[i] = static_cast<std::uint8_t>((i * 131 + i / 256) & 0xFF);
  // Writes offsets 10 to 14, so size must be at least 15.
  std::memcpy(f.data() + 10, "divuz", 5);
  return f;
}

// What the device must hold after a flash of `file`: the file with "LLLLL" at 10..14, then zero
// filler up to whole blocks.
Bytes Expected(const Bytes& file) {
  Bytes image = file;
  std::memcpy(image.data() + 10, "LLLLL", 5);
  // 1000 bytes grow to 4 blocks, 1024 bytes. A file of exactly 1024 bytes gets a fifth block of
  // zeros and ends at 1280.
  image.resize(FlashBlockCount(file.size()) * kFlashBlockSize, 0);
  return image;
}

FlashTiming Quick() {
  FlashTiming t;
  t.eraseWaitMs = 20;
  t.eraseReceiveMs = 300;
  return t;
}

FlashResult Flash(const FlashDevice& device, const Bytes& file, PosixFlashChannel* channel = nullptr) {
  // PrepareFlashImage changes the image in place, so it works on a copy and the caller can still
  // derive Expected from the untouched file.
  Bytes image = file;
  EXPECT_TRUE(PrepareFlashImage(image));
  Mac mac{};
  // The same MAC the simulator is started with.
  EXPECT_TRUE(ParseFlashMac("00AABB0000F1", &mac));
  PosixFlashChannel own("127.0.0.1", device.Port());
  std::string error;
  return RunFlash(channel ? *channel : own, "127.0.0.1", mac, image, Quick(), &error);
}

TEST(FlashAgainstDevice, ImagesOfEverySizeArriveWhole) {
  // A partly filled last block, an exact multiple of 256, and 274 blocks, which is more than the
  // low byte of a block number can tell apart.
  for (std::size_t size : {std::size_t{1000}, std::size_t{1024}, std::size_t{70000}}) {
    FlashDevice device({});
    ASSERT_NE(device.Port(), 0);
    const Bytes file = FlashFile(size);
    ASSERT_EQ(Flash(device, file), FlashResult::Success) << size;
    const Bytes image = device.Image();
    EXPECT_EQ(image.size(), FlashBlockCount(size) * 256) << size;
    EXPECT_TRUE(image == Expected(file)) << size;
    EXPECT_EQ(std::string(image.begin() + 10, image.begin() + 15), "LLLLL");
  }
}

TEST(FlashAgainstDevice, DroppedAndDelayedAcknowledgementsAreRetried) {
  FlashDevice device({"--drop-ack", "0,2,3", "--false-ack", "5"});
  const Bytes file = FlashFile(2000);
  ASSERT_EQ(Flash(device, file), FlashResult::Success);
  EXPECT_TRUE(device.Image() == Expected(file));
  const std::string state = device.State();
  // 2000 bytes make 8 blocks. Blocks 0, 2 and 3 lose an acknowledgement and block 5 gets a false
  // one, so these four are sent twice and the others once.
  EXPECT_NE(state.find("\"sends\": [2, 1, 2, 2, 1, 2, 1, 1]"), std::string::npos) << state;

  FlashDevice slow({"--delay-ack", "150"});
  ASSERT_EQ(Flash(slow, FlashFile(600)), FlashResult::Success);
  // Only the image is compared for the slow device, since the number of sends would depend on
  // timing.
  EXPECT_TRUE(slow.Image() == Expected(FlashFile(600)));
}

TEST(FlashAgainstDevice, ForgedAcknowledgementFromAnotherAddressIsIgnored) {
  FlashDevice device({"--forge-ack", "1"});
  const Bytes file = FlashFile(1000);
  ASSERT_EQ(Flash(device, file), FlashResult::Success);
  EXPECT_TRUE(device.Image() == Expected(file));
  EXPECT_NE(device.State().find("\"sends\": [1, 2, 1, 1]"), std::string::npos) << device.State();
}

TEST(FlashAgainstDevice, NoAcknowledgementEndsAfterFortyOneSends) {
  FlashDevice device({"--silent-from-block", "1"});
  ASSERT_EQ(Flash(device, FlashFile(1000)), FlashResult::WriteTimeout);
  // Block 0 goes through at once; block 1 is sent once and repeated forty times. The list ends
  // there, so no later block was tried after the failure.
  EXPECT_NE(device.State().find("\"sends\": [1, 41]"), std::string::npos) << device.State();
}

TEST(FlashAgainstDevice, EraseAnsweredAtTheFifthSendProceeds) {
  FlashDevice device({"--erase-answer-at", "5"});
  const Bytes file = FlashFile(1000);
  ASSERT_EQ(Flash(device, file), FlashResult::Success);
  EXPECT_NE(device.State().find("\"erases\": 5"), std::string::npos) << device.State();
  EXPECT_TRUE(device.Image() == Expected(file));

  // With 0 the device does not answer any erase, so the flash gives up after eleven without
  // writing.
  FlashDevice never({"--erase-answer-at", "0"});
  ASSERT_EQ(Flash(never, file), FlashResult::EraseTimeout);
  EXPECT_NE(never.State().find("\"erases\": 11"), std::string::npos) << never.State();
}

}  // namespace
