// The platform-free heart of the Corvane control: its state, the handlers of the window messages
// that the workers post (1025-1064) and the automation members. Everything here runs on the
// host's thread; it reaches workers, the shell and the host through ControlHost.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/control/AutoValue.h"
#include "corvane/control/ControlHost.h"
#include "corvane/control/MemberTable.h"
#include "corvane/core/ControlState.h"

namespace corvane {

enum class InvokeStatus {
  Ok,
  SetNotSupported,  // a set of a read-only property
  BadParamCount,
  UnknownMember,
};

class CorvaneCore {
 public:
  explicit CorvaneCore(ControlHost& host) : host_(host) {}

  ControlState& State() { return state_; }
  // The state as the worker threads hold it: they may outlive the control by a bounded wait.
  std::shared_ptr<ControlState> SharedState() const { return sharedState_; }

  // Handles one window message posted by a worker. Returns false for a number that has no
  // handler. Heap objects carried by the message are freed in every case.
  bool HandleWindowMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam);

  // Calls a member: a property get (put false), a property set (put true, one argument) or a
  // method. Arguments are already converted to the member's parameter types.
  InvokeStatus Invoke(const MemberInfo& member, bool put, const std::vector<AutoValue>& args,
                      AutoValue& result);

  // The control window is gone and with it every report still queued for it. Which workers
  // have ended: their status words return to off (no event: there is no window to fire from).
  struct EndedWorkers {
    bool monitor = false;     // the live-view session thread
    bool management = false;  // the management session thread
    bool media = false;       // video, audio and recording reach the window through it
    bool audio = false;       // talk reaches the window through it
  };
  void WindowGone(const EndedWorkers& ended);

  // Methods that the handlers and the platform layer also use.
  std::int16_t StopRecord();
  std::int16_t StartRecord2(const std::string& path);

 private:
  AutoValue GetProperty(int dispid);
  void PutProperty(int dispid, const AutoValue& value);
  AutoValue CallMethod(int dispid, const std::vector<AutoValue>& args);

  void Fire(int dispid, std::vector<AutoValue> args = {}) { host_.FireEvent(dispid, args); }
  void AlarmRule(std::int16_t code);
  void StartAlarmRecording();
  void StopAlarmRecording();
  // Whether a media-thread reply carrying `request` answers the running alarm recording.
  bool AnswersAlarmRecording(std::intptr_t request) const;
  void CameraSearched(std::intptr_t status, std::intptr_t record);

  std::int16_t Connect(SessionKind kind, const std::string& host, std::int16_t port,
                       const std::string& user, const std::string& password);
  std::int16_t Disconnect(SessionKind kind);
  std::int16_t PostMonitor(unsigned message, std::intptr_t w = 0, std::intptr_t l = 0);
  std::int16_t PostManagement(unsigned message);
  template <BlockKind K>
  std::int16_t PostBlockCopy(unsigned message, const BlockImage<K>& block);
  std::int16_t StartRecordDialog();
  std::int16_t StartRecord3(const std::string& folder);
  std::int16_t StartRecording(const std::string& path, bool scriptChosen);
  std::string ConfinedPath(const std::string& path);
  std::int16_t Photo(bool ask, const std::string& path);
  std::int16_t Upgrade(unsigned message);
  std::int16_t SetFolder(bool alarm);
  std::int16_t SetManagementParams();
  std::int16_t SetCommDataByte(std::int16_t number, std::int16_t value);
  std::int16_t WriteCommData(std::int32_t baud);
  void SetLiveViewValue(int dispid, std::int16_t value);
  void SetVolume(std::int16_t value);

  AutoValue TableMethod(int dispid, const std::vector<AutoValue>& args);
  AutoValue GetBlockField(int dispid, bool& handled);
  void PutBlockField(int dispid, const AutoValue& value, bool& handled);
  bool StoreCameraNameField(const BlockField& field, std::uint8_t* block, const std::string& text);

  ControlHost& host_;
  std::shared_ptr<ControlState> sharedState_ = std::make_shared<ControlState>();
  ControlState& state_ = *sharedState_;
};

// Sign-extends the low 16 bits of a message parameter.
inline std::int16_t Low16(std::intptr_t v) { return static_cast<std::int16_t>(v & 0xFFFF); }

}  // namespace corvane
