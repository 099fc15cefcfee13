// Dispatch ids of the events of the control's event interface.
#pragma once

namespace corvane {
namespace event_id {
// The values run from 1 to 30 without gaps and fit the int dispid that FireEvent takes. A host's
// event sink recognises an event by its number alone, so existing values have to stay as they are
// and a new event needs an unused one.
enum : int {
  kOnMonitorConnectResult = 1,
  kOnMonitorDisconnected = 2,
  kOnPlayVideoResult = 3,
  kOnVideoStopped = 4,
  kOnPlayAudioResult = 5,
  kOnAudioStopped = 6,
  kOnMonitorParamsChanged = 7,
  kOnAlarm = 8,
  kOnStatistic = 9,
  kOnStartRecordResult = 10,
  kOnRecordStopped = 11,
  kOnManagementConnectResult = 12,
  kOnManagementDisconnected = 13,
  kOnUpgradeProgress = 14,
  kOnManagementParamsChanged = 15,
  kOnImageSizeChanged = 16,
  kOnAlarmStopped = 17,
  kOnNet2ParamsChanged = 18,
  kOnDDNSStatus = 19,
  kOnFocus = 20,
  kOnCameraSearched = 21,
  kOnMail2ParamsChanged = 22,
  kOnWLanParamsChanged = 23,
  kOnFtp2ParamsChanged = 24,
  kOnDatetimeParamsChanged = 25,
  kOnUPNPStatus = 26,
  kOnOtherDevicesParamsChanged = 27,
  kOnPTZOnScreen = 28,
  kOnStartTalkResult = 29,
  kOnTalkStopped = 30,
};
}  // namespace event_id
}  // namespace corvane
