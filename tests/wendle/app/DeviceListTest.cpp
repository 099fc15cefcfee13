/*
 * Checks how DeviceList keeps device records by their Mac and how SortedEntries orders them for
 * display. The tests build records with Rec, pass them to AddOrUpdate and compare the returned
 * ListChange and the state of the stored entry. Time passes only through calls of Age, so no clock
 * is involved and the number of those calls decides which Ttl values and expiries are expected.
 * The sorting test reads the rows back through Ips after clicks on a SortState.
 */
#include <gtest/gtest.h>

#include "wendle/app/DeviceList.h"

using namespace wendle::app;

namespace {

// Two calls with the same arguments give records that count as unchanged in AddOrUpdate, because
// the port is fixed at 80 and the fields not set here keep their defaults.
TDevInfo Rec(const std::string& mac, std::int32_t family, const std::string& ip, const std::string& name = "n") {
  TDevInfo d;
  d.Mac = mac;
  d.Family = family;
  d.IP = ip;
  d.Name = name;
  d.HttpPort = 80;
  return d;
}

// Reduces the sorted entries to their IP texts, so a whole order is compared at once; the records
// of a test need different IPs to be told apart.
std::vector<std::string> Ips(const DeviceList& list, const SortState& sort) {
  std::vector<std::string> ips;
  for (const TDevInfo* d : SortedEntries(list, sort)) ips.push_back(d->IP);
  return ips;
}

// Ageing once between the two adds makes the second check show what the refresh sets, not what the
// add left behind. For kFamily1010 the entry starts at 9, drops to 8 and is set to 3 by the
// repeat; for kFamilyImagia 8 goes back to 9.
TEST(DeviceList, TtlOfNewAndRefreshedEntries) {
  struct Case {
    std::int32_t family;
    int newTtl, refreshTtl;
  } cases[] = {{kFamilySq610, 3, 3}, {kFamilyImagia, 9, 9}, {kFamilyMoi, 3, 3}, {kFamily1010, 9, 3},
               {kFamilyHisi, 3, 3},  {kFamilyTolvacam, 3, 3}};
  for (const Case& c : cases) {
    DeviceList list;
    TDevInfo* e = nullptr;
    // ASSERT ends the test on a failed add, since the next line reads through e, which starts as
    // null.
    ASSERT_EQ(list.AddOrUpdate(Rec("A", c.family, "10.0.0.1"), &e), ListChange::Added);
    EXPECT_EQ(e->Ttl, c.newTtl) << c.family;
    list.Age();
    EXPECT_EQ(list.AddOrUpdate(Rec("A", c.family, "10.0.0.1"), &e), ListChange::Unchanged);
    EXPECT_EQ(e->Ttl, c.refreshTtl) << c.family;
  }
}

TEST(DeviceList, OnlyTheComparedFieldsUpdateAnEntry) {
  DeviceList list;
  TDevInfo first = Rec("A", kFamilyMoi, "10.0.0.1");
  first.Version = "4.1";
  list.AddOrUpdate(first);
  TDevInfo versionOnly = first;
  versionOnly.Version = "4.2";
  versionOnly.DnsAuto = true;
  EXPECT_EQ(list.AddOrUpdate(versionOnly), ListChange::Unchanged);
  EXPECT_EQ(list.Find("A")->Version, "4.1");
  EXPECT_FALSE(list.Find("A")->DnsAuto);

  // The unchanged reply above has renewed Ttl to 3, and two calls bring it down to 1, so the 3
  // read after the update shows that an update renews it as well.
  list.Age();
  list.Age();  // Ttl 1
  TDevInfo moved = versionOnly;
  moved.IP = "10.0.0.9";
  TDevInfo* e = nullptr;
  EXPECT_EQ(list.AddOrUpdate(moved, &e), ListChange::Updated);
  EXPECT_EQ(e->IP, "10.0.0.9");
  EXPECT_EQ(e->Version, "4.2");  // the whole reply is taken over
  EXPECT_EQ(e->Ttl, 3);
  EXPECT_EQ(list.Count(), 1u);

  // Each compared field on its own makes an update.
  auto change = [&](auto edit) {
    // Works on a copy of the current entry, so a call differs from the stored state in the edited
    // field alone, while the edits of earlier calls stay in the entry.
    TDevInfo r = *list.Find("A");
    edit(r);
    return list.AddOrUpdate(r);
  };
  EXPECT_EQ(change([](TDevInfo& r) { r.Name = "x"; }), ListChange::Updated);
  EXPECT_EQ(change([](TDevInfo& r) { r.HttpPort = 81; }), ListChange::Updated);
  EXPECT_EQ(change([](TDevInfo& r) { r.Mask = "255.0.0.0"; }), ListChange::Updated);
  EXPECT_EQ(change([](TDevInfo& r) { r.Gateway = "1.1.1.1"; }), ListChange::Updated);
  EXPECT_EQ(change([](TDevInfo& r) { r.Dns1 = "1.1.1.2"; }), ListChange::Updated);
  EXPECT_EQ(change([](TDevInfo& r) { r.Dns2 = "1.1.1.3"; }), ListChange::Updated);
  EXPECT_EQ(change([](TDevInfo& r) { r.DataPort = 5; }), ListChange::Updated);
  EXPECT_EQ(change([](TDevInfo& r) { r.IpMode = 1; }), ListChange::Updated);
  EXPECT_EQ(change([](TDevInfo& r) { r.DdnsUser = "u"; }), ListChange::Updated);
  EXPECT_EQ(change([](TDevInfo& r) { r.DdnsPassword = "p"; }), ListChange::Updated);
  EXPECT_EQ(change([](TDevInfo& r) { r.DdnsHost = "h"; }), ListChange::Updated);
  EXPECT_EQ(change([](TDevInfo& r) { r.Family = kFamilyUicam; }), ListChange::Updated);
  // Counter-check for the helper: Updated comes from the edited field and not from handing in a
  // copy.
  EXPECT_EQ(change([](TDevInfo& r) { r.Version = "x"; }), ListChange::Unchanged);
}

TEST(DeviceList, EmptyMacIsNotListed) {
  DeviceList list;
  // The Mac is the key of an entry. Two families are tried, so the refusal does not hang on the
  // family.
  EXPECT_EQ(list.AddOrUpdate(Rec("", kFamilySq610, "10.0.0.1")), ListChange::Ignored);
  EXPECT_EQ(list.AddOrUpdate(Rec("", kFamilyMoi, "10.0.0.2")), ListChange::Ignored);
  EXPECT_EQ(list.Count(), 0u);
}

TEST(DeviceList, MacIsMatchedExactly) {
  DeviceList list;
  list.AddOrUpdate(Rec("00-1a", kFamilySq610, "10.0.0.1"));
  // The two spellings differ only in the case of one letter and still make two entries, so whoever
  // fills in Mac has to keep to one spelling per device.
  EXPECT_EQ(list.AddOrUpdate(Rec("00-1A", kFamilySq610, "10.0.0.1")), ListChange::Added);
  EXPECT_EQ(list.Count(), 2u);
}

TEST(DeviceList, AgeingExpiresSilentEntriesButNotFamily4) {
  DeviceList list;
  list.AddOrUpdate(Rec("E", kFamilySq610, "10.0.0.1"));
  list.AddOrUpdate(Rec("M", kFamilyImagia, "10.0.0.2"));
  list.AddOrUpdate(Rec("H", kFamilyHisi, "10.0.0.3"));
  // The Sq610 entry starts at 3, so two calls leave 1 and the third takes it out. The Imagia entry
  // starts at 9: it stands at 6 after the third call, at 1 after the five calls of the loop, and
  // goes with the ninth.
  EXPECT_TRUE(list.Age().empty());
  EXPECT_TRUE(list.Age().empty());
  auto expired = list.Age();
  ASSERT_EQ(expired.size(), 1u);
  EXPECT_EQ(expired[0]->Mac, "E");
  // Expired entries have already left the list when Age returns, yet their records can still be
  // read from the result.
  EXPECT_EQ(list.Count(), 2u);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(list.Age().empty());
  expired = list.Age();
  ASSERT_EQ(expired.size(), 1u);
  EXPECT_EQ(expired[0]->Mac, "M");
  // The Hisi entry starts at 3 like the Sq610 one, so it outlives these calls because of its
  // family, not because of a larger start value.
  for (int i = 0; i < 100; ++i) list.Age();
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Entries()[0]->Mac, "H");
}

TEST(DeviceList, RawReplyBlockFollowsTheEntry) {
  DeviceList list;
  TDevInfo r = Rec("F", kFamilyUicam, "10.0.0.1");
  // Each block is filled with a number of its own (1, 2 or 3), so its first byte tells which one
  // the entry holds.
  auto firstBlock = std::make_shared<const std::vector<std::uint8_t>>(520, 1);
  r.RawReply = firstBlock;
  list.AddOrUpdate(r);
  EXPECT_EQ(firstBlock.use_count(), 3);  // ours, r's and the entry's
  // Gives up r's reference; otherwise the count of firstBlock could not fall to 1 when the entry
  // lets go of it.
  r.RawReply.reset();
  TDevInfo same = Rec("F", kFamilyUicam, "10.0.0.1");
  auto unchangedBlock = std::make_shared<const std::vector<std::uint8_t>>(520, 2);
  same.RawReply = unchangedBlock;
  list.AddOrUpdate(same);
  same.RawReply.reset();
  EXPECT_EQ(unchangedBlock.use_count(), 1);  // released at once
  TDevInfo moved = Rec("F", kFamilyUicam, "10.0.0.2");
  moved.RawReply = std::make_shared<const std::vector<std::uint8_t>>(520, 3);
  list.AddOrUpdate(moved);
  EXPECT_EQ(firstBlock.use_count(), 1);  // the old block went with the update
  EXPECT_EQ((*list.Find("F")->RawReply)[0], 3);
  // The result is a temporary that ends with this statement and takes the entry's reference with
  // it, which leaves only the one in moved.
  list.TakeAll();
  EXPECT_EQ(moved.RawReply.use_count(), 1);
}

TEST(DeviceList, RemoveAndTakeAll) {
  DeviceList list;
  list.AddOrUpdate(Rec("A", kFamilySq610, "10.0.0.1"));
  list.AddOrUpdate(Rec("B", kFamilySq610, "10.0.0.2"));
  EXPECT_EQ(list.Remove("Z"), nullptr);
  // Remove hands the entry out, so its Mac can still be read although Find no longer sees it; an
  // unknown Mac gives null.
  EXPECT_EQ(list.Remove("A")->Mac, "A");
  EXPECT_EQ(list.Find("A"), nullptr);
  EXPECT_EQ(list.TakeAll().size(), 1u);
  EXPECT_EQ(list.Count(), 0u);
}

TEST(Sorting, ColumnClicksAndOrders) {
  DeviceList list;
  list.AddOrUpdate(Rec("1", kFamilyMoi, "10.0.0.10", "beta"));
  list.AddOrUpdate(Rec("2", kFamilySq610, "10.0.0.9", "Alpha"));
  list.AddOrUpdate(Rec("3", kFamilyImagia, "9.255.0.1", "gamma"));
  SortState sort;
  EXPECT_EQ(sort.column, 2);
  EXPECT_TRUE(sort.ascending);
  EXPECT_EQ(Ips(list, sort), (std::vector<std::string>{"9.255.0.1", "10.0.0.9", "10.0.0.10"}));
  sort.Click(2);  // IP column, already the sort column: descending
  EXPECT_FALSE(sort.ascending);
  EXPECT_EQ(Ips(list, sort), (std::vector<std::string>{"10.0.0.10", "10.0.0.9", "9.255.0.1"}));
  sort.Click(1);  // Name: ascending, case ignored
  EXPECT_EQ(sort.column, 1);
  EXPECT_TRUE(sort.ascending);
  EXPECT_EQ(Ips(list, sort), (std::vector<std::string>{"10.0.0.9", "10.0.0.10", "9.255.0.1"}));
  sort.Click(0);  // Mode: AJ, E, M
  EXPECT_EQ(Ips(list, sort), (std::vector<std::string>{"10.0.0.10", "10.0.0.9", "9.255.0.1"}));
  // A second click on the same column turns the order round, while a click on another column
  // starts ascending again.
  sort.Click(0);
  EXPECT_EQ(Ips(list, sort), (std::vector<std::string>{"9.255.0.1", "10.0.0.9", "10.0.0.10"}));
}

TEST(Sorting, RowTexts) {
  TDevInfo d = Rec("A", kFamily1010, "10.0.0.1", "cam");
  d.HttpPort = 8080;
  const RowTexts row = RowOf(d);
  // The caption is derived from the family, here AH for kFamily1010.
  EXPECT_EQ(row.caption, "AH");
  EXPECT_EQ(row.name, "cam");
  EXPECT_EQ(row.ip, "10.0.0.1");
  EXPECT_EQ(row.port, "8080");
}

}  // namespace
