// Numbers of the messages that reach the control window from its workers, and of the thread
// messages that each worker takes. Window messages are 1024 + n; each worker numbers its own
// thread messages from 1025 in a space of its own.
#pragma once

namespace corvane {

constexpr unsigned kFirstUserMessage = 1024;

// Posted by the workers to the control window.
namespace window_msg {
enum : unsigned {
  kMonitorConnectResult = 1025,
  kMonitorDisconnected = 1026,
  kPlayVideoResult = 1027,
  kVideoStopped = 1028,
  kPlayAudioResult = 1030,
  kAudioStopped = 1031,
  kMonitorParamChanged = 1033,
  kStatistic = 1034,
  kManagementConnectResult = 1035,
  kManagementDisconnected = 1036,
  kManagementParams = 1037,
  kUpgradeProgress = 1039,
  kStartRecordResult = 1042,
  kRecordStopped = 1043,
  kImageSizeChanged = 1046,
  kAlarm = 1050,
  kNet2Params = 1051,
  kDdnsStatus = 1055,
  kCameraSearched = 1056,
  kMail2Params = 1057,
  kWLanParams = 1058,
  kFtp2Params = 1059,
  kDatetimeParams = 1060,
  kUpnpStatus = 1061,
  kOtherDevicesParams = 1062,
  kStartTalkResult = 1063,
  kTalkStopped = 1064,
};
constexpr unsigned kFirst = 1025;
constexpr unsigned kLast = 1064;
}  // namespace window_msg

// Requests to the live-view session thread.
namespace monitor_msg {
enum : unsigned {
  kStartVideo = 1025,
  kStopVideo = 1026,
  kFrameRate = 1027,
  kBufferTime = 1028,
  kImageValue = 1029,
  kDecoderCommand = 1030,
  kStartAudio = 1031,
  kStopAudio = 1032,
  kSerialData = 1033,
  kStartTalk = 1039,
  kStopTalk = 1040,
  kTalkFrame = 1065,
};
}  // namespace monitor_msg

// Requests to the management session thread.
namespace management_msg {
enum : unsigned {
  kGetManagementParams = 1025,
  kSetManagementParams = 1026,
  kUpgradeSysWare = 1029,
  kUpgradeAppWare = 1030,
  kReboot = 1031,
  kFactoryDefaults = 1032,
  kGetNet2Params = 1035,
  kSetNet2Params = 1036,
  kRestartDdns = 1041,
  kDdnsStatus = 1042,
  kGetMail2Params = 1043,
  kSetMail2Params = 1044,
  kGetWLanParams = 1045,
  kSetWLanParams = 1046,
  kGetFtp2Params = 1047,
  kSetFtp2Params = 1048,
  kGetDatetimeParams = 1049,
  kSetDatetimeParams = 1050,
  kUpnpStatus = 1051,
  kGetOtherDevicesParams = 1052,
  kSetOtherDevicesParams = 1053,
};
}  // namespace management_msg

// Requests and hand-overs to the media thread.
namespace media_msg {
enum : unsigned {
  kVideoStartResult = 1027,
  kVideoStopped = 1028,
  kVideoFrame = 1029,
  kAudioStartResult = 1030,
  kAudioStopped = 1031,
  kAudioFrame = 1032,
  kStartRecording = 1042,
  kStopRecording = 1043,
};
}  // namespace media_msg

// Requests and hand-overs to the audio thread.
namespace audio_msg {
enum : unsigned {
  kAudioStartResult = 1030,
  kAudioStopped = 1031,
  kAudioFrame = 1032,
  kVolume = 1044,
  kTalkStartResult = 1063,
  kTalkStopped = 1064,
};
}  // namespace audio_msg

// The receivers of messages, for the table of which message parameters carry heap objects.
enum class Receiver { ControlWindow, MonitorSession, ManagementSession, Media, Audio, Search };

// Which parameters of a message hold a heap object (a HeapObject, see HeapObjects.h) that the
// receiver owns once the post succeeded. Used to free whatever is still queued when a receiver
// ends, so that nothing handed over at shutdown leaks.
struct HeapSlots {
  bool wParam;
  bool lParam;
};
HeapSlots HeapSlotsOf(Receiver receiver, unsigned message);

}  // namespace corvane
