// Random packet sequences, cut into random chunks, come out of the stream parser exactly as sent.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec/PacketCodec.h"

namespace {

// Used for both what was sent and what was parsed, so the two lists can be compared entry by
// entry.
struct Sent {
  std::int16_t command;
  std::vector<std::uint8_t> payload;
};

TEST(CRecvTProperty, RandomChunkingPreservesPackets) {
  // The seed is fixed, so a failing round can be repeated.
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    std::vector<Sent> sent;
    std::vector<std::uint8_t> stream;
    const int packets = 1 + static_cast<int>(rng() % 8);
    for (int p = 0; p < packets; ++p) {
      Sent s;
      s.command = static_cast<std::int16_t>(rng() % 256);
      // Mostly small payloads, sometimes empty, sometimes larger than one receive.
      const std::size_t size = rng() % 5 == 0 ? 0 : rng() % 3 == 0 ? 1000 + rng() % 5000 : rng() % 64;
      for (std::size_t i = 0; i < size; ++i) s.payload.push_back(static_cast<std::uint8_t>(rng()));
      CSend b;
      ASSERT_TRUE(b.Init(s.command, "MO_V"));
      // An empty vector may give a null pointer here, which AddNext accepts with a count of 0.
      ASSERT_TRUE(b.AddNext(s.payload.data(), static_cast<std::int32_t>(s.payload.size())));
      ASSERT_TRUE(b.EncodeCommand());
      stream.insert(stream.end(), b.Data(), b.Data() + b.Length());
      sent.push_back(std::move(s));
    }
    CRecv_t r;
    std::vector<Sent> got;
    std::size_t offset = 0;
    while (offset < stream.size()) {
      // Chunks of 1 to 1024 bytes can split a header or hold several packets, so the loop below
      // drains every complete packet before more is added.
      const std::size_t chunk = std::min<std::size_t>(stream.size() - offset, 1 + rng() % 1024);
      r.Append(stream.data() + offset, chunk);
      offset += chunk;
      std::int16_t cmd;
      while (r.CheckCommand(&cmd, "MO_V")) got.push_back({cmd, r.Payload()});
    }
    ASSERT_EQ(got.size(), sent.size()) << "round " << round;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(got[i].command, sent[i].command);
      EXPECT_EQ(got[i].payload, sent[i].payload);
    }
    EXPECT_EQ(r.StreamLength(), 0u);
  }
}

}  // namespace
