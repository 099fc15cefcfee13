// Every reader over truncated and mutated replies, each held in a heap block of exactly its size so
// that AddressSanitizer reports any read past the end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "wendle/families/FamilyTable.h"
#include "wendle/families/MoiFamily.h"
#include "wendle/families/Sq610Family.h"

namespace {

// Borrows the set builder to get a well-formed SQ610 datagram. The edited record differs from the
// old one in name, address, DDNS host and second DNS server, so that these have something to
// carry.
std::vector<std::uint8_t> FullSq610Reply() {
  TDevInfo old;
  old.Mac = "001A2B3C4D5E";
  TDevInfo edited = old;
  edited.Name = "Name";
  edited.IP = "1.2.3.4";
  edited.DdnsHost = "host";
  edited.Dns2 = "5.6.7.8";
  std::vector<std::uint8_t> d(kSq610DatagramSize);
  BuildSq610Set(edited, old, d.data());  // the same item layout a reply has
  return d;
}

// The filler 0x41 is a letter, not zero, so the text fields have no terminator and the reader has
// to stop at their widths.
std::vector<std::uint8_t> FullMoiReply() {
  std::vector<std::uint8_t> d(23 + 195, 0x41);
  std::memcpy(d.data(), "MO_I", 4);
  d[4] = 1;
  // The high command byte must be cleared, or the filler would turn command 1 into 0x4101.
  d[5] = 0;
  d[15] = 195;
  // The same goes for the upper length bytes: left at 0x41 they would make the length far larger
  // than 195.
  d[16] = d[17] = d[18] = 0;
  // First number of the system version, which then reads 4.65.65.65.
  d[23 + 54] = 4;
  return d;
}

// Copies the characters without a closing zero, so a text reader has to go by the size it is
// given.
std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// 22 comma-separated fields, counted 0 to 21; the last two are the ones that families 1 and 7 read
// beyond the DNS servers.
std::vector<std::uint8_t> FullImagiaReply() {
  return Text("IMAGIAREPLY,1,00AABBCCDDEE,10.0.0.5,80,255.255.255.0,10.0.0.1,cam,host,du,dp,1,1,2,3,0,1,0,8.8.8.8,"
              "8.8.4.4,f20,2");
}

std::vector<std::uint8_t> FullTolvaReply() {
  return Text("TOLVAREPLY,1,00AABBCCDDEE,10.0.0.6,8080,255.255.255.0,10.0.0.1,f2cam,host,du,dp,1,2,0,7,1,0,0,8.8.8.8,"
              "8.8.4.4,f20,3");
}

// This family's line is shorter, 17 fields, and ends with the version.
std::vector<std::uint8_t> FullTolvacamReply() {
  return Text("TOLVACAMREPLY,1,00AABBCCDDEE,10.0.0.5,80,255.255.255.0,10.0.0.1,nas,host,du,dp,0,1,0,8.8.8.8,"
              "8.8.4.4,V1.2");
}

// A 62-byte fixed part followed by seven strings, each closed by its own zero. Cutting the
// datagram anywhere in the tail leaves a string without its end.
std::vector<std::uint8_t> FullUiv2Reply() {
  std::vector<std::uint8_t> d(62, 0x11);
  std::memcpy(d.data(), "uiv2", 4);
  d[52] = 54;
  for (const char* s : {"admin:pw", "two", "host", "four", "GET /x?username=u&userpwd=p&", "a:b", "seven"}) {
    d.insert(d.end(), s, s + std::strlen(s));
    d.push_back(0);
  }
  return d;
}

// One option per line. "-ddnsuser" stands before "-ddns" here, the order in which the shorter key
// also matches the longer line.
std::vector<std::uint8_t> FullCtpReply() {
  return Text("REPLY\r\n-sn S1\r\n-name cam\r\n-ip 10.0.0.5\r\n-netmask 255.0.0.0\r\n-portctp 81\r\n-mdns 1.1.1.1\r\n"
              "-sdns 1.0.0.1\r\n-mac 00:11:22:33:44:55\r\n-gw 10.0.0.1\r\n-ddnsuser u\r\n-ddnspswd p\r\n-ddns h\r\n");
}

std::vector<std::uint8_t> FullHdsReply() {
  return Text("HDS/1.0 200 OK\r\nDevice-ID=D\r\nDevice-Name=N\r\nIP=1.2.3.4\r\nMASK=255.0.0.0\r\nHttp-Port=80\r\n"
              "Fdns=1.1.1.1\r\nSdns=1.0.0.1\r\nMAC=00-11\r\nDhcp=1\r\nDdns=1\r\nGateway=1.2.3.1\r\nDDNS-Enable=y\r\n"
              "DDNS-User=u\r\nDDNS-Passwd=p\r\nDDNS-Host=h\r\nDDNS-Port=808\r\nSoftware-Version=V\r\n\r\n");
}

// Apart from the 8 leading bytes everything is the digit "1", so no text field contains a zero
// that would end it early.
std::vector<std::uint8_t> Full1010Detail() {
  std::vector<std::uint8_t> d(400, 0x31);
  const std::uint8_t head[8] = {0x10, 0x10, 0x0F, 0x8F, 0, 0, 0x80, 0x01};
  std::memcpy(d.data(), head, 8);
  return d;
}

// A summary never fills a record by itself; it makes the reader ask for the detail. The first four
// bytes differ from the detail's only in the third.
std::vector<std::uint8_t> Full1010Summary() {
  std::vector<std::uint8_t> d(160, 0x32);
  const std::uint8_t head[4] = {0x10, 0x10, 0x01, 0x8F};
  std::memcpy(d.data(), head, 4);
  return d;
}

// Sends nothing anywhere: the summary's detail request is only built.
struct NullSockets : IEndpointSockets {
  // Reports success, so that the reader goes through its whole path for a summary.
  struct Sink : IDatagramSocket {
    bool SendTo(const std::string&, std::uint16_t, const std::uint8_t*, std::size_t) override { return true; }
  } sink;
  IDatagramSocket* Socket(WendleEndpoint) override { return &sink; }
};

// Copies the first size bytes into a block of just that length and parses them there. size must
// not exceed bytes.size().
bool ParseExact(const std::vector<std::uint8_t>& bytes, std::size_t size, TDevInfo* record) {
  // An empty datagram still gets a one-byte block, so the reader is handed a valid pointer
  // together with size 0.
  std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size == 0 ? 1 : size]);
  if (size) std::memcpy(block.get(), bytes.data(), size);
  NullSockets sockets;
  return ParseReply(block.get(), size, record, &sockets);
}

// One valid reply per reader, with what the mutation test needs to keep it on that reader.
struct Seed {
  const char* what;
  std::vector<std::uint8_t> bytes;
  std::size_t prefix;  // bytes that select the reader, kept by the mutations
  std::int32_t family;  // of every record read from it
};

// The prefixes cover the text or bytes that pick the reader: 11 letters for IMAGIAREPLY, 14 for
// "HDS/1.0 200 OK", and 5 for MO_I, which takes in the low command byte as well.
std::vector<Seed> Seeds() {
  return {{"SQ610", FullSq610Reply(), 5, 0},          {"MO_I", FullMoiReply(), 5, 2},
          {"IMAGIA", FullImagiaReply(), 11, 1},       {"TOLVA", FullTolvaReply(), 10, 7},
          {"TOLVACAM", FullTolvacamReply(), 13, 999}, {"uiv2", FullUiv2Reply(), 4, 3},
          {"REPLY", FullCtpReply(), 5, 5},            {"HDS", FullHdsReply(), 14, 6},
          {"1010 detail", Full1010Detail(), 4, 8},    {"1010 summary", Full1010Summary(), 4, 8}};
}

}  // namespace

TEST(ReaderRobustness, EveryTruncationIsReadSafely) {
  const auto moi = FullMoiReply();
  // The length field goes on saying 195 at each cut, so of the sizes 0 to 218 only 218 may be
  // read.
  for (std::size_t n = 0; n <= moi.size(); ++n) {
    TDevInfo d;
    EXPECT_EQ(ParseExact(moi, n, &d), n == moi.size()) << n;  // a cut 195-byte reply is dropped
  }
  for (const Seed& seed : Seeds()) {
    int read = 0;
    for (std::size_t n = 0; n <= seed.bytes.size(); ++n) {
      TDevInfo d;
      // Adds 1 for each cut that was still accepted. Other formats can lose part of their tail and
      // remain readable, so no exact number is demanded.
      read += ParseExact(seed.bytes, n, &d);
    }
    TDevInfo whole;
    // The summary is answered with a detail request and gives false even when whole, so the checks
    // on the record do not apply to it.
    const bool summary = std::string(seed.what) == "1010 summary";
    EXPECT_EQ(ParseExact(seed.bytes, seed.bytes.size(), &whole), !summary) << seed.what;  // the seed itself reads
    if (!summary) {
      EXPECT_EQ(whole.Family, seed.family) << seed.what;
    }
    if (!summary) {
      EXPECT_GT(read, 0) << seed.what;
    }
  }
}

TEST(ReaderRobustness, MutatedRepliesAreReadSafelyAndTextsStayBounded) {
  // A fixed seed makes each run produce the same datagrams, so a failure can be repeated.
  std::mt19937 random(20261217);
  const std::vector<Seed> seeds = Seeds();
  for (int round = 0; round < 9000; ++round) {
    // The seeds take turns: 9000 rounds over ten seeds give 900 each.
    const Seed& seed = seeds[static_cast<std::size_t>(round) % seeds.size()];
    std::vector<std::uint8_t> d = seed.bytes;
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) {
      // The offset starts after the prefix; a change inside it could send the datagram to another
      // reader or to none, and the family check below would lose its meaning.
      d[seed.prefix + random() % (d.size() - seed.prefix)] = static_cast<std::uint8_t>(random());
    }
    // The cut comes after the changes, since those index the full length. The + 1 lets the
    // datagram also stay whole.
    d.resize(seed.prefix + random() % (d.size() - seed.prefix + 1));
    TDevInfo r;
    // Refusing a damaged reply is a correct outcome, so the limits are checked only on replies
    // that were read.
    if (!ParseExact(d, d.size(), &r)) continue;
    EXPECT_EQ(r.Family, seed.family) << seed.what;
    // No text is longer than the datagram it came from, nor than its field where the family has one.
    for (const std::string* t : {&r.Name, &r.Mac, &r.IP, &r.Version, &r.DdnsHost, &r.DdnsUser, &r.DdnsPassword}) {
      EXPECT_LE(t->size(), d.size() * 3) << seed.what;  // Version joins fields: never more than thrice
    }
    if (r.Family == kFamilySq610) {
      EXPECT_LE(r.Name.size(), 16u);
      EXPECT_LE(r.Version.size(), 16u);
      EXPECT_LE(r.DdnsUser.size(), 16u);
      EXPECT_LE(r.DdnsPassword.size(), 16u);
      EXPECT_LE(r.DdnsHost.size(), 30u);
    }
    if (r.Family == kFamilyMoi) {
      EXPECT_LE(r.Name.size(), 21u);
      EXPECT_LE(r.Mac.size(), 13u);
      // Eight numbers of up to three digits, six dots and a colon: 24 + 6 + 1 = 31.
      EXPECT_LE(r.Version.size(), 31u);
      EXPECT_LE(r.DdnsHost.size(), 65u);
      EXPECT_LE(r.DdnsUser.size(), 65u);
    }
    if (r.Family == kFamily1010) {
      EXPECT_LE(r.Name.size(), 24u);
      EXPECT_LE(r.IP.size(), 16u);
      EXPECT_LE(r.DdnsHost.size(), 130u);
      EXPECT_LE(r.DdnsPassword.size(), 64u);
    }
    if (r.Family == kFamilyUicam) {
      // Has to stop the test, because the next line follows the pointer. The raw reply is 520
      // bytes however short the datagram was cut.
      ASSERT_NE(r.RawReply, nullptr);
      EXPECT_EQ(r.RawReply->size(), 520u);
    }
  }
}
