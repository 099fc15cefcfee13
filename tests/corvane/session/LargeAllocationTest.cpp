// Lengths from the camera that announce more than a link carries: nothing is allocated for
// them. This program counts the largest single allocation made while hostile packets are parsed
// and handled (it replaces the global operator new, so it is a program of its own).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "corvane/session/LiveViewWire.h"
#include "tests/corvane/session/FakeLiveViewIo.h"

namespace {
std::atomic<std::size_t> g_largest{0};
std::atomic<bool> g_counting{false};
}  // namespace

// The replacements pair malloc with free; GCC cannot see that they replace each other.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  if (g_counting) {
    std::size_t seen = g_largest;
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace corvane::test {
namespace {

// A header that announces `length` payload bytes, followed by `carried` bytes.
Bytes Announcing(const char* tag, std::uint16_t command, std::uint32_t length, const Bytes& carried) {
  Bytes p = Packet(tag, command, carried);
  for (int i = 0; i < 4; ++i) p[15 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  return p;
}

TEST(LargeAllocation, HostileLengthsAllocateNothingLarge) {
  DrivenSession s;
  s.LogIn();
  s.StartOn(monitor_msg::kStartVideo, MOO_CMD_VIDEO_START_REPLY);
  s.StartOn(monitor_msg::kStartAudio, MOO_CMD_AUDIO_START_REPLY);
  struct Case {
    const char* name;
    bool dataLink;
    Bytes bytes;
  };
  const Case cases[] = {
      {"control payload of 4 GiB - 1", false, Announcing("MO_O", 17, 0xFFFFFFFFu, {})},
      {"control payload just over its cap", false, Announcing("MO_O", 28, kControlLinkPayloadCap + 1, {})},
      {"data payload of 2 GiB", true, Announcing("MO_V", 1, 0x80000000u, {})},
      {"data payload just over its cap", true, Announcing("MO_V", 1, kDataLinkPayloadCap + 1, {})},
      {"picture of 4 GiB in a small frame", true, Packet("MO_V", 1, Payload().U32(1).U32(2).U8(0).U32(0xFFFFFFF0u).Raw(Bytes(64, 1)))},
      {"audio of 4 GiB in a small frame", true,
       Packet("MO_V", 2, Payload().U32(1).U32(2).U32(3).U8(0).U32(0xFFFFFFF0u).Raw(Bytes(64, 1)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRecv_t parser;
    parser.SetMaxPayloadLength(c.dataLink ? kDataLinkPayloadCap : kControlLinkPayloadCap);
    g_largest = 0;
    g_counting = true;
    parser.Append(c.bytes.data(), c.bytes.size());
    std::int16_t command = 0;
    bool taken = false;
    while (parser.CheckCommand(&command, c.dataLink ? "MO_V" : "MO_O")) {
      taken = true;
      if (c.dataLink)
        s.session.OnDataPacket(command, parser);
      else
        s.session.OnControlPacket(command, parser);
    }
    g_counting = false;
    EXPECT_LT(g_largest.load(), 4096u);
    // A length over the cap ends the link; one inside the cap is a packet whose frame is dropped.
    EXPECT_EQ(parser.PayloadTooLarge(), !taken);
  }
  s.io.now += 10000;
  s.Turn();
  for (const Post& p : s.io.posts) EXPECT_FALSE(p.Video() || p.Audio()) << p.Text();
}

}  // namespace
}  // namespace corvane::test
