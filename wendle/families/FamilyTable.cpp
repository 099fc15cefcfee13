/*
 * Routes a received datagram to one family and gives access to the families' entries. The
 * registered entries are sorted once by their reply order, and both the lookup by code and the
 * dispatch of received datagrams go through that sorted list. In the dispatch an entry's test,
 * pre-step, reader and filter run in this order, and the first matching test settles which family
 * gets the datagram.
 */
#include "wendle/families/FamilyTable.h"

#include <algorithm>
#include <cstring>

#include "wendle/families/CommaTextFamilies.h"
#include "wendle/families/CtpFamily.h"
#include "wendle/families/Fixed1010Family.h"
#include "wendle/families/HdsFamily.h"
#include "wendle/families/MoiFamily.h"
#include "wendle/families/Sq610Family.h"
#include "wendle/families/UicamFamily.h"

namespace {

// One line per family; the order here does not matter (entries carry their dispatch order).
const FamilyEntry* const kRegisteredFamilies[] = {
    &kSq610Family,
    &kImagiaFamily,
    &kTolvaFamily,
    &kTolvacamFamily,
    &kMoiFamily,
    &kUicamFamily,
    &kCtpFamily,
    &kHdsFamily,
    &k1010Family,
};

std::vector<const FamilyEntry*> SortedFamilies() {
  std::vector<const FamilyEntry*> table(std::begin(kRegisteredFamilies), std::end(kRegisteredFamilies));
  std::stable_sort(table.begin(), table.end(),
                   [](const FamilyEntry* a, const FamilyEntry* b) { return a->replyOrder < b->replyOrder; });
  return table;
}

}  // namespace

const std::vector<const FamilyEntry*>& FamilyTable() {
  // Sorted on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<const FamilyEntry*> table = SortedFamilies();
  return table;
}

const FamilyEntry* FindFamily(std::int32_t family) {
  for (const FamilyEntry* entry : FamilyTable()) {
    if (entry->family == family) return entry;
  }
  return nullptr;
}

bool HasPrefix(const std::uint8_t* data, std::size_t size, const char* tag) {
  const std::size_t n = std::strlen(tag);
  if (size < n) return false;
  return std::memcmp(data, tag, n) == 0;  // a NUL among the bytes cannot equal a tag character
}

bool ParseReply(const std::uint8_t* data, std::size_t size, TDevInfo* record, IEndpointSockets* sockets) {
  return ParseReplyThrough(FamilyTable(), data, size, record, sockets);
}

bool ParseReplyThrough(const std::vector<const FamilyEntry*>& entries, const std::uint8_t* data, std::size_t size,
                       TDevInfo* record, IEndpointSockets* sockets) {
  for (const FamilyEntry* entry : entries) {
    if (!entry->test || !entry->test(data, size)) continue;
    // False here means that no record was made, not that the datagram went unrecognised.
    if (entry->preStep && entry->preStep(data, size, sockets)) return false;
    if (!entry->read || !entry->read(data, size, record)) return false;
    // The filter sees a filled record, so after false the record may hold data.
    return !entry->filter || entry->filter(*record);
  }
  return false;
}
