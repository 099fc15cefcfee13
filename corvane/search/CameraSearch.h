// One camera search: the "MO_I" search request sent once, then replies gathered until the
// listening window ends (SearchWindow), each new camera handed to the host as a SearchRecord.
// The search thread of the control runs it with the broadcast address; tests run it on loopback.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/core/HeapObjects.h"
#include "corvane/search/SearchRecords.h"

namespace corvane {

// What the search needs from the thread that runs it and from the computer.
class SearchHost {
 public:
  virtual ~SearchHost() = default;
  // Takes one waiting thread message, if any: true when it asks the search to end.
  virtual bool QuitRequested() = 0;
  // A millisecond tick (32 bits, may wrap).
  virtual std::uint32_t NowMs() = 0;
  // The computer's IPv4 interface addresses; false when the table cannot be read.
  virtual bool ReadInterfaceTable(std::vector<InterfaceAddress>& rows) = 0;
  // Status 0 with a record of a newly found camera (the host owns it from here), or -2 without one
  // when a socket error ended the search.
  virtual void Report(std::int16_t status, std::unique_ptr<SearchRecordObject> record) = 0;
};

struct SearchTarget {
  std::uint32_t addressNet;   // where the request goes (network order)
  std::uint16_t portHost;     // its port
  std::uint16_t bindPortHost; // the local port tried first; a port the system chooses otherwise
};

// The control's search: 255.255.255.255 port 10000, from local port 10000 when it is free.
SearchTarget BroadcastSearchTarget();

// Runs the search to its end: the listening window's end, the host's quit, or a socket error
// or any other failure (then reported once with -2).
void RunCameraSearch(SearchHost& host, const SearchTarget& target);

}  // namespace corvane
