// The family table and the reply dispatch through it.
#include <gtest/gtest.h>

#include <cstring>

#include "support/Bytes.h"
#include "wendle/families/FamilyTable.h"
#include "wendle/families/MoiFamily.h"
#include "wendle/families/Sq610Family.h"

namespace {

// Builds an 87-byte reply: a 23-byte head and 64 bytes behind it, all zero except the bytes set
// here. Only the byte at 23 + 54 = 77 depends on the argument, so two replies that are dispatched
// differently differ in nothing but the version that the family's filter looks at.
std::vector<std::uint8_t> MoiReply(std::uint8_t sysverMajor) {
  std::vector<std::uint8_t> d(23 + 64, 0);
  std::memcpy(d.data(), "MO_I", 4);
  d[4] = 1;
  // The same 64 as in the buffer size above; change both together.
  d[15] = 64;
  std::memcpy(d.data() + 23, "CAM9", 4);
  d[23 + 54] = sysverMajor;
  return d;
}

// Copies the characters without a closing zero byte, so a parser has to stop at the size it is
// given.
std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// The smallest detail reply the family accepts: 136 bytes pass and 135 are refused. The third and
// fourth bytes, 0x0F 0x8F, set it apart from a search, which starts with the same 0x10 0x10.
std::vector<std::uint8_t> Detail1010() {
  std::vector<std::uint8_t> d(136, 0);
  d[0] = d[1] = 0x10;
  d[2] = 0x0F;
  d[3] = 0x8F;
  return d;
}

// The size must be at least 53, because offset 52 is written whatever the size is. The tag alone
// is tested with plain text instead.
std::vector<std::uint8_t> Uiv2(std::size_t size) {
  std::vector<std::uint8_t> d(size, 0);
  std::memcpy(d.data(), "uiv2", 4);
  d[52] = 54;
  return d;
}

}  // namespace

TEST(FamilyTable, EntriesAreInDispatchOrderAndFoundByCode) {
  const auto& table = FamilyTable();
  // Stops the test when there are fewer than two entries, so the loop below makes at least one
  // comparison.
  ASSERT_GE(table.size(), 2u);
  // Strictly less, so two entries with the same replyOrder fail as well. The order matters because
  // the first family that matches a datagram decides its fate.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1]->replyOrder, table[i]->replyOrder);
  const FamilyEntry* sq = FindFamily(0);
  ASSERT_NE(sq, nullptr);
  EXPECT_EQ(sq->port, 4000);
  EXPECT_EQ(sq->endpoint, WendleEndpoint::UdpServer1);
  EXPECT_EQ(sq->account, AccountDialog::None);
  const FamilyEntry* moi = FindFamily(2);
  ASSERT_NE(moi, nullptr);
  EXPECT_EQ(moi->port, 10000);
  EXPECT_EQ(moi->endpoint, WendleEndpoint::UdpServer2);
  EXPECT_EQ(moi->account, AccountDialog::UserPreset);
  // An unknown code gives a null pointer, not a default entry, so callers have to check before
  // they use the result.
  EXPECT_EQ(FindFamily(42), nullptr);
}

TEST(HasPrefix, Table) {
  // The size is kept apart from the text because one case has a zero byte inside. That literal is
  // written in two pieces since "\010" would be read as one octal escape; split, it is the five
  // bytes S, Q, 0, '1', '0'.
  const struct { const char* data; std::size_t size; bool match; } cases[] = {
      {"SQ610", 5, true}, {"SQ610xyz", 8, true}, {"SQ61", 4, false}, {"SQ\0" "10", 5, false}, {"sq610", 5, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(HasPrefix(reinterpret_cast<const std::uint8_t*>(c.data), c.size, "SQ610"), c.match) << c.data;
  }
}

TEST(ParseReply, DispatchesByPrefixAndAppliesTheVersionFilter) {
  // The family column counts only where ok is true; the 0 in the refused rows is a filler,
  // although 0 is also the code of the SQ610 family. Versions 3 and 4 sit on either side of the
  // filter's limit. "TOLVAREPLY" and "TOLVACAMREPLY" share their first five letters, so a prefix
  // test on those alone would mix up families 7 and 999.
  const struct { const char* what; std::vector<std::uint8_t> data; bool ok; int family; } cases[] = {
      {"SQ610 reply", {'S', 'Q', '6', '1', '0', 0}, true, 0},
      {"MO_I reply version 4", MoiReply(4), true, 2},
      {"MO_I reply version 21", MoiReply(21), true, 2},
      {"MO_I reply version 3 is filtered", MoiReply(3), false, 0},
      {"IMAGIA reply", Text("IMAGIAREPLY,,M1,1.2.3.4,80,,,,,,,0,1,2,3,0,0,1,,"), true, 1},
      {"TOLVA reply", Text("TOLVAREPLY,,M7,1.2.3.4,80,,,,,,,0,1,2,3,0,0,1"), true, 7},
      {"TOLVACAM reply", Text("TOLVACAMREPLY,,M9,1.2.3.4,80,,,,,,,0,0,0,,,V1"), true, 999},
      {"uiv2 reply", Uiv2(62), true, 3},
      {"uiv2 tag alone", Text("uiv2"), false, 0},
      {"REPLY with a MAC", Text("REPLY\r\n-mac 00:11:22:33:44:55"), true, 5},
      {"REPLY without a MAC", Text("REPLY\r\n-ip 1.2.3.4"), false, 0},
      {"HDS reply", Text("HDS/1.0 200 OK\r\nMAC=00-11\r\n"), true, 6},
      {"HDS reply of another status", Text("HDS/1.0 404 NO"), false, 0},
      {"0x10 0x10 detail reply", Detail1010(), true, 8},
      {"0x10 0x10 of length 2", {0x10, 0x10}, false, 0},
      {"0x10 0x10 search echo", {0x10, 0x10, 0x01, 0x0F, 0, 0, 0, 0}, false, 0},
      {"nothing matches", {'X', 'Y', 'Z'}, false, 0},
      {"empty datagram", {}, false, 0},
  };
  for (const auto& c : cases) {
    // A new record for each case, so a family code left by an earlier reply can't make a later one
    // pass.
    TDevInfo d;
    // For the empty datagram the size is 0 and the pointer may be null, so the size has to be
    // looked at before any byte.
    EXPECT_EQ(ParseReply(c.data.data(), c.data.size(), &d), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(d.Family, c.family) << c.what;
    }
  }
}

// Two made-up families: "first" takes datagrams that begin "AB" and does what the case says;
// "later" takes every datagram, so any dispatch that goes on past "first" is seen.
namespace dispatch {
// The switches and counters live at namespace scope because the table entries point to free
// functions, which can't carry the settings of a case with them. The test sets them before each
// dispatch.
bool firstHandlesItself = false;
bool firstReads = false;
bool firstKeeps = false;
int firstReaderCalls = 0;
// Counts calls of both the prefix test and the reader of the second family, so merely asking it
// about a datagram already shows.
int laterCalls = 0;

bool FirstTest(const std::uint8_t* data, std::size_t size) { return HasPrefix(data, size, "AB"); }
// Returning true means the datagram has been dealt with: the reader is not called and the dispatch
// reports no device.
bool FirstPreStep(const std::uint8_t*, std::size_t, IEndpointSockets*) { return firstHandlesItself; }
// Writes the family code before returning the result the case asks for, so the record is touched
// even when the read fails. The test looks at the record only after a success.
bool FirstRead(const std::uint8_t*, std::size_t, TDevInfo* record) {
  ++firstReaderCalls;
  record->Family = 1;
  return firstReads;
}
// True keeps the record that was read; false makes the whole dispatch return false.
bool FirstFilter(const TDevInfo&) { return firstKeeps; }
bool LaterTest(const std::uint8_t*, std::size_t) {
  ++laterCalls;
  return true;
}
// The code 99 in the record proves that this reader, not the first one, filled it.
bool LaterRead(const std::uint8_t*, std::size_t, TDevInfo* record) {
  ++laterCalls;
  record->Family = 99;
  return true;
}

// The values are given by position, so a field added in the middle of FamilyEntry shifts those
// behind it, here and in kLater.
const FamilyEntry kFirst = {
    1,       1,          SearchWhen::EveryBurst, WendleEndpoint::UdpServer1, 1,
    nullptr, &FirstTest, &FirstPreStep,          &FirstRead,                 &FirstFilter,
    nullptr, AccountDialog::None,                nullptr,
};
// The null pre-step and null filter are allowed: the dispatch then goes straight from the prefix
// test to the reader and keeps what it read.
const FamilyEntry kLater = {
    99,      2,          SearchWhen::EveryBurst, WendleEndpoint::UdpServer1, 1,
    nullptr, &LaterTest, nullptr,                &LaterRead,                 nullptr,
    nullptr, AccountDialog::None,                nullptr,
};
}  // namespace dispatch

// Each case lets the first family take "ABC" and stops it at another stage: pre-step, reader or
// filter. Whatever stage ends it, the second family must stay untouched, which holds even though
// it would accept the datagram.
TEST(ParseReply, TheFirstMatchingFamilyDecidesAndNoLaterOneIsTried) {
  const struct {
    const char* what;
    const char* data;
    bool handlesItself, reads, keeps;
    bool ok;
    int family;
    int firstReaderCalls;
  } cases[] = {
      {"its reader fails", "ABC", false, false, true, false, 0, 1},
      {"its pre-step handles the datagram", "ABC", true, true, true, false, 0, 0},
      {"its filter drops the record", "ABC", false, true, false, false, 0, 1},
      {"it reads the record", "ABC", false, true, true, true, 1, 1},
  };
  // The first family has to stand ahead of the catch-all one, or it would never be asked.
  const std::vector<const FamilyEntry*> entries = {&dispatch::kFirst, &dispatch::kLater};
  for (const auto& c : cases) {
    dispatch::firstHandlesItself = c.handlesItself;
    dispatch::firstReads = c.reads;
    dispatch::firstKeeps = c.keeps;
    dispatch::firstReaderCalls = dispatch::laterCalls = 0;
    const std::vector<std::uint8_t> data = Text(c.data);
    TDevInfo d;
    EXPECT_EQ(ParseReplyThrough(entries, data.data(), data.size(), &d), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(d.Family, c.family) << c.what;
    }
    // The count shows the order of the stages: 0 when the pre-step ends the dispatch, 1 when the
    // filter drops the record, because the filter needs a record that has been read.
    EXPECT_EQ(dispatch::firstReaderCalls, c.firstReaderCalls) << c.what;
    EXPECT_EQ(dispatch::laterCalls, 0) << c.what << ": a later family was tried";
  }
  // A datagram that the first family does not take goes on to the next.
  dispatch::laterCalls = 0;
  const std::vector<std::uint8_t> other = Text("XYZ");
  TDevInfo d;
  EXPECT_TRUE(ParseReplyThrough(entries, other.data(), other.size(), &d));
  EXPECT_EQ(d.Family, 99);
  // One call of the prefix test and one of the reader.
  EXPECT_EQ(dispatch::laterCalls, 2);
}

TEST(FamilyTable, SearchSendersGoThroughTheEntries) {
  // Sends nothing and keeps a text of the latest datagram in the form host:port/size, so one
  // string comparison checks all three.
  struct Counter : IDatagramSocket {
    bool SendTo(const std::string& host, std::uint16_t port, const std::uint8_t*, std::size_t size) override {
      last = host + ":" + std::to_string(port) + "/" + std::to_string(size);
      return true;
    }
    std::string last;
  } socket;
  for (const FamilyEntry* entry : FamilyTable()) {
    if (entry->family == kFamilyHds) {
      EXPECT_EQ(entry->search, nullptr);  // its search carries the client id: the burst sends it
      continue;
    }
    // Stops the test here, since the next line calls through the pointer.
    ASSERT_NE(entry->search, nullptr) << entry->family;
    // The sender gets the port of its own entry, so the texts compared below also show that table
    // and sender agree.
    entry->search(entry->port, socket);
    if (entry->family == 0) {
      EXPECT_EQ(socket.last, "255.255.255.255:4000/256");
    }
    if (entry->family == 2) {
      EXPECT_EQ(socket.last, "255.255.255.255:10000/27");
    }
  }
}
