/*
 * Keeps one record per Mac and drops those that stop answering. AddOrUpdate resets the Ttl that
 * Age counts down, so an entry stays while replies arrive in time. Entries leave as owning
 * pointers, which lets the caller decide when a record is freed. SortedEntries builds an ordered
 * view of raw pointers without reordering the list; they are valid only while their entries exist.
 */
#include "wendle/app/DeviceList.h"

#include <algorithm>

#include "wendle/base/IpText.h"
#include "wendle/families/DevConversions.h"

namespace wendle::app {

int NewEntryTtl(std::int32_t family) { return family == kFamilyImagia || family == kFamily1010 ? 9 : 3; }

// Differs from NewEntryTtl for kFamily1010: it starts with 9 ticks, but its first refresh sets it
// to 3.
int RefreshTtl(std::int32_t family) { return family == kFamilyImagia ? 9 : 3; }

// A reply that differs only in a field not compared here counts as Unchanged, and the stored
// record keeps its old value of that field.
bool SameListedValues(const TDevInfo& a, const TDevInfo& b) {
  return a.IP == b.IP && a.Name == b.Name && a.HttpPort == b.HttpPort && a.Family == b.Family &&
         a.Mask == b.Mask && a.Gateway == b.Gateway && a.Dns1 == b.Dns1 && a.Dns2 == b.Dns2 &&
         a.DataPort == b.DataPort && a.IpMode == b.IpMode && a.DdnsUser == b.DdnsUser &&
         a.DdnsPassword == b.DdnsPassword && a.DdnsHost == b.DdnsHost;
}

ListChange DeviceList::AddOrUpdate(const TDevInfo& record, TDevInfo** entry) {
  if (entry) *entry = nullptr;
  // An empty key would merge unrelated devices into one entry.
  if (record.Mac.empty()) return ListChange::Ignored;
  if (TDevInfo* known = Find(record.Mac)) {
    if (entry) *entry = known;
    known->Ttl = RefreshTtl(known->Family);
    if (SameListedValues(*known, record)) return ListChange::Unchanged;
    *known = record;  // takes over the reply's RawReply block; the old one goes with its last holder
    // The assignment also copied the reply's Ttl and possibly another Family, so the Ttl is set
    // again from the record as it is now.
    known->Ttl = RefreshTtl(known->Family);
    return ListChange::Updated;
  }
  auto added = std::make_unique<TDevInfo>(record);
  added->Ttl = NewEntryTtl(added->Family);
  if (entry) *entry = added.get();
  entries_.push_back(std::move(added));
  return ListChange::Added;
}

std::vector<DeviceList::Entry> DeviceList::Age() {
  std::vector<Entry> expired;
  // Runs backwards because erasing entry i shifts only the entries behind it, which were already
  // visited. The expired entries therefore come out last added first.
  for (std::size_t i = entries_.size(); i-- > 0;) {
    TDevInfo& e = *entries_[i];
    if (e.Family == kFamilyHisi) continue;
    // An entry with Ttl 3 that gets no reply leaves on the third tick.
    if (--e.Ttl <= 0) {
      expired.push_back(std::move(entries_[i]));
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return expired;
}

TDevInfo* DeviceList::Find(const std::string& mac) const {
  for (const Entry& e : entries_) {
    if (e->Mac == mac) return e.get();
  }
  return nullptr;
}

DeviceList::Entry DeviceList::Remove(const std::string& mac) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if ((*it)->Mac == mac) {
      Entry taken = std::move(*it);
      entries_.erase(it);
      return taken;
    }
  }
  return nullptr;
}

std::vector<DeviceList::Entry> DeviceList::TakeAll() {
  std::vector<Entry> all = std::move(entries_);
  entries_.clear();
  return all;
}

RowTexts RowOf(const TDevInfo& record) {
  return {DeviceTypeCode(record.Family), record.Name, PlainIpText(record.IP), std::to_string(record.HttpPort)};
}

void SortState::Click(int clicked) {
  if (clicked == column) {
    ascending = !ascending;
  } else {
    column = clicked;
    ascending = true;
  }
}

int CompareRows(const RowTexts& a, const RowTexts& b, const SortState& sort) {
  int result = 0;
  switch (sort.column) {
    case 0: result = CompareTextNoCase(a.caption, b.caption); break;
    case 1: result = CompareTextNoCase(a.name, b.name); break;
    case 2: result = CompareIp(a.ip, b.ip); break;
    default: break;
  }
  return sort.ascending ? result : -result;
}

std::vector<const TDevInfo*> SortedEntries(const DeviceList& list, const SortState& sort) {
  std::vector<const TDevInfo*> rows;
  for (const auto& e : list.Entries()) rows.push_back(e.get());
  // Rows that compare equal stay in the order they were added, in both directions, since a negated
  // 0 is still 0. A column other than 0 to 2 makes all rows equal.
  std::stable_sort(rows.begin(), rows.end(), [&](const TDevInfo* a, const TDevInfo* b) {
    return CompareRows(RowOf(*a), RowOf(*b), sort) < 0;
  });
  return rows;
}

}  // namespace wendle::app
