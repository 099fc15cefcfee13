// Which message parameters carry heap objects, per receiver.
#include "corvane/core/ControlMessages.h"

namespace corvane {

// The receiver is looked up first because message numbers repeat: 1029 carries a heap object as
// kVideoFrame for Media, but none as kImageValue for MonitorSession. A new message with a heap
// object must be listed here, or the object leaks if it is still queued when the receiver ends;
// listing one that carries a plain number would have that number freed as an object.
HeapSlots HeapSlotsOf(Receiver receiver, unsigned message) {
  switch (receiver) {
    case Receiver::ControlWindow:
      switch (message) {
        case window_msg::kManagementParams:
        case window_msg::kNet2Params:
        case window_msg::kDdnsStatus:
        case window_msg::kMail2Params:
        case window_msg::kWLanParams:
        case window_msg::kFtp2Params:
        case window_msg::kDatetimeParams:
        case window_msg::kOtherDevicesParams:
          return {true, false};
        // The one window message listed here whose object travels in lParam, with none in wParam.
        case window_msg::kCameraSearched:
          return {false, true};
        default:
          return {false, false};
      }
    case Receiver::MonitorSession:
      // Both parameters hold an object, and each has to be freed.
      if (message == monitor_msg::kSerialData) return {true, true};
      if (message == monitor_msg::kTalkFrame) return {true, false};
      return {false, false};
    case Receiver::ManagementSession:
      switch (message) {
        case management_msg::kSetManagementParams:
        case management_msg::kSetNet2Params:
        case management_msg::kSetMail2Params:
        case management_msg::kSetWLanParams:
        case management_msg::kSetFtp2Params:
        case management_msg::kSetDatetimeParams:
        case management_msg::kSetOtherDevicesParams:
        case management_msg::kUpgradeSysWare:
        case management_msg::kUpgradeAppWare:
          return {true, false};
        default:
          return {false, false};
      }
    case Receiver::Media:
      switch (message) {
        case media_msg::kVideoFrame:
        case media_msg::kAudioFrame:
        case media_msg::kStartRecording:
          return {true, false};
        default:
          return {false, false};
      }
    case Receiver::Audio:
      if (message == audio_msg::kAudioFrame) return {true, false};
      return {false, false};
    case Receiver::Search:
      return {false, false};
  }
  // Reached only by a value that is no Receiver enumerator, since each case above returns.
  return {false, false};
}

}  // namespace corvane
