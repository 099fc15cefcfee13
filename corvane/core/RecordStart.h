// The heap object of a start-recording request to the media thread: the path and the number of
// the request, which the media thread's replies carry back (see ControlState::RecordRequest).
#pragma once

#include <cstdint>
#include <string>

#include "corvane/core/HeapObjects.h"

namespace corvane {

struct RecordStart : PathObject {
  RecordStart(std::string p, std::uint32_t number) : PathObject(std::move(p)), request(number) {}
  std::uint32_t request;
};

}  // namespace corvane
