// The UDP flash's packets and checks, and its exchange against a scripted channel.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "support/SimulatorProcess.h"
#include "wendle/upgrade/FlashUpgrade.h"

using namespace wendle::upgrade;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the flash protocol without a network: first the MAC parser, image check, packet layout
// and acknowledgement test on their own, then whole exchanges. In those, ScriptedChannel hands
// each sent packet to a device function and queues its answers for later receives, so a test
// decides what the device says and can count what was sent. The last test runs the complete flash
// from a file on disk and compares the messages shown and the returned value.
Bytes FlashFile(std::size_t size) {
  Bytes f(size);
  for (std::size_t i = 0; i < size; ++i) f[i] = static_cast<std::uint8_t>(i * 7 + 3);
  if (size >= 15) std::memcpy(f.data() + 10, "divuz", 5);
  return f;
}

// Twelve hex digits in either case pass, with or without dashes; colons, a wrong number of digits
// or a letter beyond F fail. For failures only the return value is checked.
TEST(FlashUpgrade, MacTexts) {
  const struct {
    const char* text;
    bool ok;
    Mac mac;
  } cases[] = {{"001A2B3C4D5E", true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
               {"00-1a-2b-3c-4d-5e", true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
               {"001A2B3C4D", false, {}},
               {"001A2B3C4D5E6F", false, {}},
               {"001A2B3C4D5G", false, {}},
               {"00:1A:2B:3C:4D:5E", false, {}},
               {"", false, {}}};
  for (const auto& c : cases) {
    Mac mac{};
    EXPECT_EQ(ParseFlashMac(c.text, &mac), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(mac, c.mac) << c.text;
    }
  }
}

TEST(FlashUpgrade, ImageNeedsTheMarkAtOffsetTen) {
  // 15 bytes is the smallest image that can hold the mark, which fills offsets 10 to 14.
  Bytes ok = FlashFile(15);
  ASSERT_TRUE(PrepareFlashImage(ok));
  EXPECT_EQ(std::string(ok.begin() + 10, ok.begin() + 15), "LLLLL");
  EXPECT_EQ(ok[9], FlashFile(15)[9]);
  // One byte too short: the mark is cut off after "divu".
  Bytes shortFile(14, 0);
  std::memcpy(shortFile.data() + 10, "divu", 4);
  EXPECT_FALSE(PrepareFlashImage(shortFile));
  Bytes empty;
  EXPECT_FALSE(PrepareFlashImage(empty));
  Bytes upper = FlashFile(100);
  std::memcpy(upper.data() + 10, "DIVUZ", 5);
  // Kept to show that a refused image is left unchanged; the mark must match in case.
  const Bytes before = upper;
  EXPECT_FALSE(PrepareFlashImage(upper));
  EXPECT_EQ(upper, before);
}

TEST(FlashUpgrade, PacketsAndBlocks) {
  const Mac mac = {1, 2, 3, 4, 5, 6};
  const auto erase = ErasePacket(mac);
  // The tag takes bytes 0 to 3 and the MAC bytes 8 to 13; the rest of the 16 bytes is zero.
  const std::uint8_t expectedErase[16] = {'u', 'i', 'e', 'r', 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0};
  EXPECT_EQ(std::memcmp(erase.data(), expectedErase, 16), 0);

  // The count is size / 256 + 1: 1000 gives 3 + 1, and 1024 gives 4 + 1, so an exact multiple gets
  // one more block. An empty file still has one.
  EXPECT_EQ(FlashBlockCount(1000), 4u);
  EXPECT_EQ(FlashBlockCount(1024), 5u);
  EXPECT_EQ(FlashBlockCount(0), 1u);

  const Bytes image = FlashFile(1000);
  // Block 3 starts at 3 * 256 = 768, which leaves 232 of the 1000 bytes. After the 18-byte header
  // they end at offset 250, and zeros fill the packet up to 274.
  const auto last = WritePacket(mac, image, 3);
  EXPECT_EQ(std::memcmp(last.data(), "uiew\0\0\0\0", 8), 0);
  EXPECT_EQ(std::memcmp(last.data() + 8, mac.data(), 6), 0);
  EXPECT_EQ(last[14], 3);
  EXPECT_EQ(last[15], 0);
  EXPECT_EQ(last[16], 1);
  EXPECT_EQ(last[17], 0);
  EXPECT_EQ(std::memcmp(last.data() + 18, image.data() + 768, 232), 0);
  for (std::size_t i = 18 + 232; i < 274; ++i) EXPECT_EQ(last[i], 0) << i;  // filler, never stale bytes
  // Block 4 of a 1024-byte image starts right at its end, so it is all filler.
  const auto extra = WritePacket(mac, FlashFile(1024), 4);
  for (std::size_t i = 18; i < 274; ++i) EXPECT_EQ(extra[i], 0) << i;
  // Byte 14 carries only the low byte of the block number, so block 256 shows as 0.
  EXPECT_EQ(WritePacket(mac, FlashFile(70000), 256)[14], 0);
}

// An acknowledgement needs at least 16 bytes, a lower-case "ok", the low byte of the block number
// at 14 and zero at 15. Longer datagrams pass, and block 256 is acknowledged by 0.
TEST(FlashUpgrade, Acknowledgements) {
  auto ack = [](std::uint8_t block, std::uint8_t b15, std::size_t size) {
    Bytes a(size, 0);
    a[0] = 'o';
    a[1] = 'k';
    // The size guards let the helper build the 15-byte case without writing past its end.
    if (size > 14) a[14] = block;
    if (size > 15) a[15] = b15;
    return a;
  };
  const struct {
    Bytes data;
    std::size_t block;
    bool ok;
  } cases[] = {{ack(3, 0, 16), 3, true},    {ack(3, 0, 1024), 3, true}, {ack(3, 0, 15), 3, false},
               {ack(4, 0, 16), 3, false},   {ack(3, 1, 16), 3, false},  {ack(0, 0, 16), 256, true},
               {Bytes{'o', 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0}, 3, false}};
  for (const auto& c : cases) EXPECT_EQ(IsWriteAck(c.data.data(), c.data.size(), c.block), c.ok);
}

// A channel whose device is a function from each sent packet to the answers (sender, bytes).
class ScriptedChannel : public IFlashChannel {
 public:
  using Answer = std::pair<std::string, Bytes>;
  // Must be set before the first Send, as calling an empty std::function throws.
  std::function<std::vector<Answer>(const Bytes&)> device;
  std::vector<Bytes> sent;
  int receives = 0;

  // Records the packet first, then queues all answers the device gives to it. Answers left unread
  // stay in front of those to later packets, as in a real socket buffer.
  bool Send(const std::uint8_t* data, std::size_t size, std::string*) override {
    sent.emplace_back(data, data + size);
    for (auto& a : device(sent.back())) queue_.push_back(a);
    return true;
  }
  // Hands out one queued answer per call, cut to the caller's buffer. An empty queue returns -1 at
  // once, standing for a time-out without any waiting.
  long Receive(std::uint8_t* data, std::size_t size, unsigned, std::string* senderIp) override {
    ++receives;
    if (queue_.empty()) return -1;
    const Answer a = queue_.front();
    queue_.pop_front();
    *senderIp = a.first;
    const std::size_t n = std::min(size, a.second.size());
    std::memcpy(data, a.second.data(), n);
    return static_cast<long>(n);
  }
  // Does not wait, so the exchanges can use the default FlashTiming and still finish quickly.
  void Sleep(unsigned) override {}
  // Compares the first four bytes, so every recorded packet must have at least that many.
  int Count(const char* tag) const {
    int n = 0;
    for (const Bytes& b : sent) n += std::memcmp(b.data(), tag, 4) == 0;
    return n;
  }

 private:
  std::deque<Answer> queue_;
};

// Builds the shortest valid acknowledgement, copying the block's low byte from the write packet.
Bytes Ack(const Bytes& write) {
  Bytes a(16, 0);
  a[0] = 'o';
  a[1] = 'k';
  a[14] = write[14];
  return a;
}

const Mac kMac = {0, 0xAA, 0xBB, 0, 0, 0xF1};
const Bytes kOker = {'o', 'k', 'e', 'r'};

TEST(FlashExchange, OkerAtAnyOfTheElevenErasesProceeds) {
  for (int answerAt : {1, 5, 11}) {
    ScriptedChannel ch;
    int erases = 0;
    ch.device = [&](const Bytes& p) -> std::vector<ScriptedChannel::Answer> {
      // Size tells the packets apart: 16 bytes is an erase, 274 a write. The size is tested first,
      // so only erases are counted; with answerAt 5 the first four get no answer.
      if (p.size() == 16 && ++erases >= answerAt) return {{"10.0.0.9", kOker}};
      if (p.size() == 274) return {{"10.0.0.9", Ack(p)}};
      return {};
    };
    std::string error;
    EXPECT_EQ(RunFlash(ch, "10.0.0.9", kMac, FlashFile(1000), FlashTiming{}, &error), FlashResult::Success) << answerAt;
    EXPECT_EQ(ch.Count("uier"), answerAt);
    EXPECT_EQ(ch.Count("uiew"), 4);
  }
}

TEST(FlashExchange, NoOkerAfterElevenErasesTimesOut) {
  ScriptedChannel ch;
  ch.device = [](const Bytes& p) -> std::vector<ScriptedChannel::Answer> {
    // The first answer has the right sender but a fifth byte, the second the right bytes but
    // another sender.
    if (p.size() == 16) return {{"10.0.0.9", Bytes{'o', 'k', 'e', 'r', 0}}, {"10.0.0.7", kOker}};  // neither counts
    return {};
  };
  std::string error;
  EXPECT_EQ(RunFlash(ch, "10.0.0.9", kMac, FlashFile(1000), FlashTiming{}, &error), FlashResult::EraseTimeout);
  EXPECT_EQ(ch.Count("uier"), 11);
  EXPECT_EQ(ch.Count("uiew"), 0);
}

TEST(FlashExchange, SilentBlockEndsAfterFortyOneSends) {
  ScriptedChannel ch;
  ch.device = [](const Bytes& p) -> std::vector<ScriptedChannel::Answer> {
    if (p.size() == 16) return {{"10.0.0.9", kOker}};
    if (p[14] == 2) return {};
    return {{"10.0.0.9", Ack(p)}};
  };
  std::string error;
  EXPECT_EQ(RunFlash(ch, "10.0.0.9", kMac, FlashFile(1000), FlashTiming{}, &error), FlashResult::WriteTimeout);
  int block2 = 0;
  // Counts the sends of block 2 alone; blocks 0 and 1 are acknowledged and went before it.
  for (const Bytes& b : ch.sent) block2 += b.size() == 274 && b[14] == 2;
  EXPECT_EQ(block2, 41);
}

TEST(FlashExchange, ForeignAndFalseAcknowledgementsAreFailedReceives) {
  ScriptedChannel ch;
  int writes = 0;
  ch.device = [&](const Bytes& p) -> std::vector<ScriptedChannel::Answer> {
    if (p.size() == 16) return {{"10.0.0.9", kOker}};
    ++writes;
    // Only the first write draws bad answers: a correct acknowledgement from a foreign address,
    // one of 15 bytes, one for the next block and one with byte 15 set. The four are still queued
    // ahead of the good answer if unread, so finishing in two sends means they were all passed
    // over by then.
    if (writes == 1) {
      Bytes shortAck = Ack(p);
      shortAck.resize(15);
      Bytes other = Ack(p);
      other[14] = static_cast<std::uint8_t>(p[14] + 1);
      Bytes nonZero = Ack(p);
      nonZero[15] = 1;
      return {{"10.0.0.66", Ack(p)}, {"10.0.0.9", shortAck}, {"10.0.0.9", other}, {"10.0.0.9", nonZero}};
    }
    return {{"10.0.0.9", Ack(p)}};
  };
  std::string error;
  EXPECT_EQ(RunFlash(ch, "10.0.0.9", kMac, FlashFile(300), FlashTiming{}, &error), FlashResult::Success);
  // Block 0 went twice (its first send drew only unusable answers), block 1 once.
  ASSERT_EQ(ch.Count("uiew"), 3);
  // sent[0] is the erase packet, so the writes start at index 1.
  EXPECT_EQ(ch.sent[1][14], 0);
  EXPECT_EQ(ch.sent[2][14], 0);
  EXPECT_EQ(ch.sent[3][14], 1);
}

// The messages of the whole flash.
class RecordedMessages : public IFlashMessages {
 public:
  // Joins the ids and the style into one text, so a test can compare a whole message at once.
  int ShowResMessage(const std::string& textId, const std::string& captionId, unsigned style) override {
    shown.push_back(textId + "|" + captionId + "|" + std::to_string(style));
    return 1;
  }
  void ShowError(const std::string& text) override { shown.push_back("error:" + text); }
  std::vector<std::string> shown;
};

TEST(FlashFirmwareUdp, MessagesOfEveryOutcome) {
  ScratchFolder scratch("wendle-flash");
  const auto write = [&](const std::string& name, const Bytes& bytes) {
    const std::string path = scratch.File(name);
    WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
  };
  const std::string good = write("good.bin", FlashFile(600));
  // 14 bytes ending in "divu", one short of a complete mark.
  const std::string tiny = write("tiny.bin", Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'd', 'i', 'v', 'u'});
  Bytes wrongMark = FlashFile(600);
  // Turns the mark into "divuZ", so the size is fine and only the last letter is wrong.
  wrongMark[14] = 'Z';
  const std::string wrong = write("wrong.bin", wrongMark);

  // answer: 0 silent device, 1 a device that erases and acknowledges, 2 one that erases only.
  auto run = [&](const std::string& path, const std::string& mac, int answer) {
    // Each run gets a new channel and message list, so nothing carries over between outcomes.
    ScriptedChannel ch;
    ch.device = [&](const Bytes& p) -> std::vector<ScriptedChannel::Answer> {
      if (answer == 0) return {};
      if (p.size() == 16) return {{"10.0.0.9", kOker}};
      if (answer == 2) return {};
      return {{"10.0.0.9", Ack(p)}};
    };
    RecordedMessages m;
    FlashTiming quick;
    const bool ok = FlashFirmwareUdp(path, "10.0.0.9", ch, mac, m, quick);
    // The result goes behind the messages, so one comparison proves both the return value and that
    // exactly one message was shown.
    m.shown.push_back(ok ? "true" : "false");
    return m.shown;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(run(good, "00AABB0000F1", 1), (V{"IDS_UPGRADESUCC|IDS_INFORMATION|64", "true"}));
  EXPECT_EQ(run(scratch.File("missing.bin"), "00AABB0000F1", 1), (V{"IDS_FILENOEXISTS|IDS_ERROR|16", "false"}));
  // A folder in place of a file is reported in the same way as a missing file.
  EXPECT_EQ(run(scratch.Path(), "00AABB0000F1", 1), (V{"IDS_FILENOEXISTS|IDS_ERROR|16", "false"}));
  EXPECT_EQ(run(tiny, "00AABB0000F1", 1), (V{"IDS_ERRFILE|IDS_ERROR|16", "false"}));
  EXPECT_EQ(run(wrong, "00AABB0000F1", 1), (V{"IDS_ERRFILE|IDS_ERROR|16", "false"}));
  // Eight digits instead of twelve. This goes through ShowError, and only its prefix is checked,
  // not the wording.
  const V badMac = run(good, "00AABB00", 1);
  ASSERT_EQ(badMac.size(), 2u);
  EXPECT_EQ(badMac[0].rfind("error:", 0), 0u);
  // A device silent from the start fails in the erase step; the next one answers the erase but no
  // block, so it fails in the write step with another message.
  EXPECT_EQ(run(good, "00AABB0000F1", 0), (V{"IDS_UPGRADETIMEOUT|IDS_ERROR|16", "false"}));
  EXPECT_EQ(run(good, "00AABB0000F1", 2), (V{"IDS_WRITETIMEOUT|IDS_ERROR|16", "false"}));
}

}  // namespace
