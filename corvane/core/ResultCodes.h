// Result codes of the control's methods and of the result/reason parameters of its events.
#pragma once

#include <cstdint>

namespace corvane {

enum ResultCode : std::int16_t {
  kResultOk = 0,
  kResultConnectFailed = -1,
  kResultSocketError = -2,
  kResultTimeout = -3,
  kResultVersionNotSupported = -4,
  kResultCancelled = -5,
  kResultConnectionClosed = -6,
  kResultMalformed = -7,
  kResultFileError = -8,
  kResultBadArgument = -9,
  kResultPostFailed = -10,
  kResultWrongState = -11,
};

// Status words: signed 16-bit, 0 off, 1 requested (a worker has the start), 2 on.
enum StatusWord : std::int16_t {
  kStatusOff = 0,
  kStatusRequested = 1,
  kStatusOn = 2,
};

}  // namespace corvane
