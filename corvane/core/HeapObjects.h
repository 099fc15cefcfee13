// Heap objects handed between the control and its worker threads inside messages. Every one of
// them derives from HeapObject, so that a queue drained at shutdown can free what it holds
// without knowing the concrete type.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvane/core/BlockLayout.h"

namespace corvane {

struct HeapObject {
  virtual ~HeapObject() = default;
};

using HeapObjectPtr = std::unique_ptr<HeapObject>;

// A file path handed to a worker (recording, firmware upload).
struct PathObject : HeapObject {
  explicit PathObject(std::string p) : path(std::move(p)) {}
  std::string path;
};

// A byte copy (serial data) or a record of two 32-bit numbers (serial data count and baud).
struct BytesObject : HeapObject {
  std::string bytes;
};
struct SerialDataRecord : HeapObject {
  std::uint32_t count = 0;
  std::uint32_t baud = 0;
};

// A whole parameter block travelling in a message: a byte image in the block's one layout
// (corvane/core/BlockLayout.h), as the control keeps its copies.
template <BlockKind K>
struct BlockObject : HeapObject {
  BlockImage<K> block;
};

// One video frame from the camera's data link: the JPEG bytes and the camera's clocks. Made by
// the live-view session thread and handed on to the media thread.
struct VideoFrame : HeapObject {
  std::vector<std::uint8_t> data;  // the JPEG bytes (its size is the frame's length)
  std::uint32_t time = 0;          // camera clock, seconds since 1970-01-01
  std::uint32_t time_stamp = 0;    // stream time stamp, 10-ms units
};

// One audio frame: 16-bit mono PCM at 8000 samples/s as received from the camera (decoded on
// arrival), or IMA ADPCM captured for talk-back.
struct AudioFrame : HeapObject {
  std::vector<std::uint8_t> data;
  std::uint32_t time = 0;        // seconds since 1970-01-01 (camera's, or the computer's for talk-back)
  std::uint32_t time_stamp = 0;  // camera's 10-ms units, or the computer's millisecond tick
  std::uint32_t serial = 0;      // camera's frame serial, or 0, 1, 2... within one talk session
  std::uint8_t flag = 0;
};

// One camera found by a search.
struct SearchRecord {
  char id[13];
  char alias[21];
  std::uint32_t ip;       // network order
  std::uint32_t mask;     // network order
  std::uint32_t gateway;  // network order
  std::uint32_t dns;      // network order
  std::uint16_t port;     // host order
  std::uint32_t sysver;
  std::uint32_t appver;
  std::uint8_t same_subnet;
};

struct SearchRecordObject : HeapObject {
  SearchRecord record{};
};

// Frees a heap object that arrived as a message parameter.
inline void FreeHeapParam(std::intptr_t param) {
  delete reinterpret_cast<HeapObject*>(param);
}

}  // namespace corvane
