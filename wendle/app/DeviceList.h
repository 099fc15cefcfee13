#pragma once
// The list of found devices: one owned record per device, keyed by its Mac, refreshed by every
// reply and expired after a few silent timer ticks.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "wendle/families/DevInfo.h"

namespace wendle::app {

enum class ListChange {
  Ignored,    // the record has no Mac: it is not listed
  Unchanged,  // known device, nothing that the list compares has changed (its Ttl was renewed)
  Updated,    // known device, its record was replaced by the reply
  Added,      // new device
};

// Ttl of a new entry and of a refreshed one.
int NewEntryTtl(std::int32_t family);
int RefreshTtl(std::int32_t family);
// True when the 13 compared fields (IP, Name, HttpPort, Family, Mask, Gateway, Dns1, Dns2, DataPort,
// IpMode, DdnsUser, DdnsPassword, DdnsHost) are equal.
bool SameListedValues(const TDevInfo& a, const TDevInfo& b);

class DeviceList {
 public:
  using Entry = std::unique_ptr<TDevInfo>;

  // Adds the record or refreshes the entry with its Mac; `entry` (optional) receives the entry.
  ListChange AddOrUpdate(const TDevInfo& record, TDevInfo** entry = nullptr);
  // One timer tick: every entry not of family 4 loses one Ttl; those reaching 0 leave the list and
  // are handed to the caller (so it can drop what shows them before they are freed).
  std::vector<Entry> Age();
  TDevInfo* Find(const std::string& mac) const;
  // Takes the entry with that Mac out of the list (null when there is none).
  Entry Remove(const std::string& mac);
  // Takes every entry out of the list.
  std::vector<Entry> TakeAll();
  std::size_t Count() const { return entries_.size(); }
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;  // in the order they were added
};

// Sorting of the list view.
struct RowTexts {
  std::string caption;  // display code of the family
  std::string name;     // sub-item 0
  std::string ip;       // sub-item 1, in plain dotted decimal
  std::string port;     // sub-item 2, kept with the item and not shown
};
RowTexts RowOf(const TDevInfo& record);

struct SortState {
  int column = 2;  // 0 Mode, 1 Name, 2 IP
  bool ascending = true;
  // A click on the sort column flips the direction; on another column makes it the ascending sort column.
  void Click(int clicked);
};

// Negative, 0 or positive: captions or names without regard to case, IP texts by CompareIp;
// negated when descending.
int CompareRows(const RowTexts& a, const RowTexts& b, const SortState& sort);

// The entries in list order.
std::vector<const TDevInfo*> SortedEntries(const DeviceList& list, const SortState& sort);

}  // namespace wendle::app
