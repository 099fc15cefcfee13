// libFuzzer entry: a run of datagrams as a search receives them, through the reply reader, the
// listening window's camera list and the control's handler of found cameras with the real
// camera-name display rule. The input is a sequence of [2-byte little-endian length][bytes].
// The sanitizers report every fault; the limits of the search are checked as well.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "corvane/control/CameraNames.h"
#include "corvane/control/CorvaneCore.h"
#include "corvane/search/SearchRecords.h"
#include "corvane/search/SearchWindow.h"
#include "tests/corvane/control/FakeControlHost.h"

namespace {

// A local code page of one byte per character up to U+00FF, in the form of utf82ansi_n.
bool Utf8ToLatin1(const char* source, int length, char* destination, int size) {
  int out = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(source);
  for (int i = 0; i < length; ++i) {
    unsigned code = s[i];
    if (code >= 0x80) {
      if ((code & 0xE0) != 0xC0 || i + 1 >= length) return false;
      code = ((code & 0x1Fu) << 6) | (s[++i] & 0x3Fu);
      if (code > 0xFF) return false;
    }
    if (out >= size - 1) return false;
    destination[out++] = static_cast<char>(code);
  }
  if (out == 0) return false;
  destination[out] = '\0';
  return true;
}

struct NameHost : corvane::test::FakeControlHost {
  std::string DisplayCameraName(const char* field, std::size_t width) override {
    return corvane::DisplayCameraName(field, width, &Utf8ToLatin1);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* reply = new CRecv_u();  // large: made once
  NameHost host;
  corvane::CorvaneCore core(host);
  corvane::SearchWindow window(0);
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
    // Each datagram in a buffer of its own size, so that a read beyond it shows.
    std::vector<unsigned char> datagram(data + at + 2, data + at + 2 + length);
    at += 2 + length;
    reply->Recv(datagram.data(), static_cast<std::int32_t>(datagram.size()));
    auto found = std::make_unique<corvane::SearchRecordObject>();
    if (!corvane::ReadSearchRecord(*reply, found->record) || !window.AddCamera(found->record.id)) continue;
    core.HandleWindowMessage(1056, 0, reinterpret_cast<std::intptr_t>(found.release()));
  }
  if (window.Cameras() > corvane::kMaxSearchCameras || core.State().SearchResults.size() > window.Cameras())
    __builtin_trap();
  for (const corvane::test::FiredEvent& e : host.events)
    if (e.args.size() != 5 || e.args[1].text.size() > 255) __builtin_trap();
  return 0;
}
