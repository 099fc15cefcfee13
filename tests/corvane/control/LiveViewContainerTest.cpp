// Corvane.ocx in the test container against simulated cameras on loopback (started by
// tests/integration/corvane_live_view.sh, which passes their ports in the environment): the login
// outcomes, the camera's own notices, an alarm behind a burst of them (reported and recorded),
// video frames reaching the media thread, image values, decoder and serial commands, camera audio played and talk-back captured (PulseAudio's null sink), a
// computer without sound devices, a stalled camera that cannot hold up MonitorDisconnect nor the window's destruction,
// and the threads a session leaves behind (none).
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/control/CorvaneIds.h"
#include "tests/corvane/control/OcxModule.h"
#include "tests/corvane/control/ProcessThreads.h"
#include "tests/corvane/control/SimulatorEnvironment.h"
#include "tests/corvane/control/TestContainer.h"

namespace corvane::test {
namespace {

short Port(const char* name) { return static_cast<short>(std::atoi(Env(name).c_str())); }

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The recording folders' registry values: recordings and snapshots go into the work folder, alarm
// recordings into its folder "alarm", while these tests run; the folders the prefix had are put
// back afterwards.
const char* const kFolderKeys[] = {"SOFTWARE\\Quarrendon\\Corvane\\RecordPath",
                                   "SOFTWARE\\Quarrendon\\Corvane\\AlarmRecordPath"};

bool GetFolder(const char* keyName, std::string& folder) {
  char buffer[MAX_PATH] = {};
  DWORD size = sizeof buffer - 1;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, keyName, nullptr, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
    return false;
  folder = buffer;
  return true;
}

void SetFolder(const char* keyName, const std::string* folder) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  if (folder)
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder->c_str()),
                   static_cast<DWORD>(folder->size() + 1));
  else
    RegDeleteValueA(key, nullptr);
  RegCloseKey(key);
}

int ThreadCount() { return static_cast<int>(ThreadsOfThisProcess().size()); }

class LiveView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OleInitialize(nullptr);
    ASSERT_EQ(RegisterOcx(), S_OK);
    for (int i = 0; i < 2; ++i) hadFolder_[i] = GetFolder(kFolderKeys[i], oldFolder_[i]);
  }
  static void TearDownTestSuite() {
    for (int i = 0; i < 2; ++i) SetFolder(kFolderKeys[i], hadFolder_[i] ? &oldFolder_[i] : nullptr);
  }
  void SetUp() override {
    if (Env("CORVANE_CAMERA_PORT").empty()) GTEST_SKIP() << "run by tests/integration/corvane_live_view.sh";
    const std::string folders[] = {WinPath(Env("CORVANE_WORK_DIR")), AlarmFolder()};
    for (int i = 0; i < 2; ++i) SetFolder(kFolderKeys[i], &folders[i]);
    ASSERT_EQ(container.Create(L"CORVANE.CorvaneCtrl.1", kDiidDCorvaneEvents), S_OK);
  }

  short CallShort(const wchar_t* name, std::vector<VARIANT> args = {}) {
    VARIANT result;
    EXPECT_EQ(container.Call(name, std::move(args), &result), S_OK) << name;
    return V_I2(&result);
  }
  short Connect(short port, const wchar_t* user = L"admin", const wchar_t* password = L"secret") {
    return CallShort(L"MonitorConnect", {TextArg(L"127.0.0.1"), ShortArg(port), TextArg(user), TextArg(password)});
  }
  // Waits for the first event of that name not awaited before and returns its arguments.
  std::vector<std::wstring> Await(const wchar_t* event, DWORD timeoutMs = 10000) {
    std::vector<std::wstring> args;
    bool found = false;  // the check runs more than once a turn: it takes the event only once
    const bool seen = TestContainer::PumpUntil(
        [&] {
          if (found) return true;
          const auto names = container.EventNames();
          taken_.resize(names.size(), false);
          for (std::size_t i = 0; i < names.size(); ++i) {
            if (!taken_[i] && names[i] == event) {
              args = container.Events()[i].args;
              taken_[i] = true;
              found = true;
              return true;
            }
          }
          return false;
        },
        timeoutMs);
    EXPECT_TRUE(seen) << "no " << std::string(event, event + wcslen(event));
    return args;
  }
  void Pump(DWORD ms) { TestContainer::PumpUntil([] { return false; }, ms); }
  void ConnectAndLogIn() {
    ASSERT_EQ(Connect(Port("CORVANE_CAMERA_PORT")), 0);
    ASSERT_EQ(Await(L"OnMonitorConnectResult"), (std::vector<std::wstring>{L"s:0", L"s:2"}));
    ASSERT_EQ(container.GetNumber(L"MonitorStatus"), 2);
  }

  // The stalled camera reads nothing after its login: fill the connection with serial data, 255
  // bytes a request, for two seconds (well inside the 5-s bound of one send), so that the session
  // is stuck in a send when the stop comes. (On a slow computer it may not be stuck yet; the stop
  // is then an ordinary one. The stuck send itself is covered by the session's own tests.)
  void FillStalledConnection() {
    const ULONGLONG filling = GetTickCount64();
    while (GetTickCount64() - filling < 2000) {
      CallShort(L"SetCommDataByte", {ShortArg(254), ShortArg(0x55)});
      if (CallShort(L"WriteCommData", {LongArg(9600)}) != 0) break;
    }
  }

  TestContainer container;
  std::vector<bool> taken_;
  static std::string AlarmFolder() { return WinPath(Env("CORVANE_WORK_DIR")) + "\\alarm"; }
  static inline bool hadFolder_[2] = {};
  static inline std::string oldFolder_[2];
};

TEST_F(LiveView, LoginOutcomes) {
  struct Case {
    const char* portVariable;
    const wchar_t* password;
    std::vector<std::wstring> result;  // OnMonitorConnectResult's Result and Pri
  };
  const Case cases[] = {
      {"CORVANE_CAMERA_PORT", L"secret", {L"s:0", L"s:2"}},
      {"CORVANE_CAMERA_PORT", L"wrong", {L"s:1", L"s:0"}},  // the camera's refusal
      {"CORVANE_NEWER_PORT", L"secret", {L"s:-4", L"s:0"}},
      {"CORVANE_REFUSED_PORT", L"secret", {L"s:-1", L"s:0"}},
      {"CORVANE_RESET_PORT", L"secret", {L"s:-6", L"s:0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.portVariable);
    ASSERT_EQ(Connect(Port(c.portVariable), L"admin", c.password), 0);
    EXPECT_EQ(container.GetNumber(L"MonitorStatus"), 1);
    EXPECT_EQ(Await(L"OnMonitorConnectResult"), c.result);
    if (c.result[0] == L"s:0") {
      EXPECT_EQ(container.GetNumber(L"MonitorStatus"), 2);
      EXPECT_EQ(CallShort(L"MonitorDisconnect"), 0);
      EXPECT_EQ(Await(L"OnMonitorDisconnected"), std::vector<std::wstring>{L"s:0"});
    }
    EXPECT_EQ(container.GetNumber(L"MonitorStatus"), 0);
  }
  // A camera that never answers: the session waits for its login until stopped.
  ASSERT_EQ(Connect(Port("CORVANE_SILENT_PORT")), 0);
  Pump(500);
  EXPECT_EQ(container.GetNumber(L"MonitorStatus"), 1);
  const ULONGLONG asked = GetTickCount64();
  EXPECT_EQ(CallShort(L"MonitorDisconnect"), 0);
  EXPECT_LT(GetTickCount64() - asked, 2000u);
  EXPECT_EQ(Await(L"OnMonitorConnectResult"), (std::vector<std::wstring>{L"s:-5", L"s:0"}));
}

TEST_F(LiveView, CameraNoticesReachTheHost) {
  // The camera follows its image values with notices of its own: image values 1 := 200 and
  // 5 := 1 and one of an index the control does not know; an alarm with code 1, its end, an
  // alarm with code 7; then its other-devices table with record 2 in use.
  ASSERT_EQ(Connect(Port("CORVANE_NOTICES_PORT")), 0);
  ASSERT_EQ(Await(L"OnMonitorConnectResult"), (std::vector<std::wstring>{L"s:0", L"s:2"}));
  ASSERT_TRUE(TestContainer::PumpUntil(
      [&] {
        const auto names = container.EventNames();
        return std::find(names.begin(), names.end(), L"OnOtherDevicesParamsChanged") != names.end();
      },
      10000));
  // Every alarm report in order, then the table; the image values were reported before them.
  std::vector<std::wstring> notices;
  const auto names = container.EventNames();
  std::size_t lastValues = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == L"OnMonitorParamsChanged") lastValues = i;
    if (names[i] == L"OnMonitorConnectResult" || names[i] == L"OnMonitorParamsChanged") continue;
    const auto& args = container.Events()[i].args;
    notices.push_back(names[i] + (args.empty() ? L"" : L" " + args[0]));
  }
  EXPECT_EQ(notices, (std::vector<std::wstring>{L"OnAlarm s:0", L"OnAlarmStopped", L"OnAlarm s:1",
                                                L"OnOtherDevicesParamsChanged"}));
  EXPECT_GT(lastValues, 0u);
  EXPECT_EQ(names.at(lastValues + 1), L"OnAlarm");
  // Each value went where its index says; the unknown index changed nothing.
  struct Value {
    const wchar_t* property;
    long value;
  };
  for (const Value& v : {Value{L"Resolution", 8}, Value{L"Brightness", 200}, Value{L"Contrast", 128},
                         Value{L"Saturation", 128}, Value{L"Hue", 128}, Value{L"CameraFlip", 1}})
    EXPECT_EQ(container.GetNumber(v.property), v.value) << std::string(v.property, v.property + wcslen(v.property));
  // The table as the camera sent it, record by record.
  auto text = [&](const wchar_t* method, short index) {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(container.Call(method, {ShortArg(index)}, &r), S_OK);
    std::wstring out = V_VT(&r) == VT_BSTR && V_BSTR(&r) ? V_BSTR(&r) : L"";
    VariantClear(&r);
    return out;
  };
  EXPECT_EQ(text(L"GetOtherDeviceMsid", 2), L"CAM000000009");
  EXPECT_EQ(text(L"GetOtherDeviceAlias", 2), L"Porch");
  EXPECT_EQ(text(L"GetOtherDeviceHost", 2), L"10.0.0.9");
  EXPECT_EQ(CallShort(L"GetOtherDevicePort", {ShortArg(2)}), 8081);
  EXPECT_EQ(text(L"GetOtherDeviceUser", 2), L"viewer");
  EXPECT_EQ(text(L"GetOtherDevicePwd", 2), L"porchpw");
  EXPECT_EQ(CallShort(L"GetOtherDeviceMode", {ShortArg(2)}), 1);
  EXPECT_EQ(text(L"GetOtherDeviceMsid", 1), L"");
  // The alarm still runs: the end of the session ends it.
  EXPECT_EQ(CallShort(L"MonitorDisconnect"), 0);
  Await(L"OnMonitorDisconnected");
  const auto atEnd = container.EventNames();
  ASSERT_GE(atEnd.size(), 2u);
  EXPECT_EQ(atEnd[atEnd.size() - 2], L"OnAlarmStopped");
}

// The camera answers the video start with forty image-value changes, then an alarm's start and its
// end, all in one write: the image values use up the burst of the control's notices, and the
// alarm's two reports wait for their pace. The host gets OnAlarm, then OnAlarmStopped, and with
// AutoRecordOnAlarm the alarm recording starts and stops.
TEST_F(LiveView, AnAlarmBehindOtherNoticesIsReportedAndRecorded) {
  VARIANT on;
  VariantInit(&on);
  V_VT(&on) = VT_BOOL;
  V_BOOL(&on) = VARIANT_TRUE;
  ASSERT_EQ(container.Put(L"AutoRecordOnAlarm", on), S_OK);
  ASSERT_EQ(Connect(Port("CORVANE_ALARM_PORT")), 0);
  ASSERT_EQ(Await(L"OnMonitorConnectResult"), (std::vector<std::wstring>{L"s:0", L"s:2"}));
  ASSERT_EQ(CallShort(L"PlayVideo"), 0);
  ASSERT_EQ(Await(L"OnPlayVideoResult"), std::vector<std::wstring>{L"s:0"});
  EXPECT_EQ(Await(L"OnStartRecordResult"), std::vector<std::wstring>{L"s:0"});
  EXPECT_EQ(Await(L"OnRecordStopped"), std::vector<std::wstring>{L"s:0"});
  // The alarm's reports in the camera's order, and the recording's start before its end (these come
  // from the media thread, in no order with the alarm's). The recording is shorter than the time
  // between two pictures, so it may hold none and leave no file.
  std::vector<std::wstring> alarm, recording;
  for (const std::wstring& name : container.EventNames()) {
    if (name == L"OnAlarm" || name == L"OnAlarmStopped") alarm.push_back(name);
    if (name == L"OnStartRecordResult" || name == L"OnRecordStopped") recording.push_back(name);
  }
  EXPECT_EQ(alarm, (std::vector<std::wstring>{L"OnAlarm", L"OnAlarmStopped"}));
  EXPECT_EQ(recording, (std::vector<std::wstring>{L"OnStartRecordResult", L"OnRecordStopped"}));
  EXPECT_EQ(container.GetNumber(L"RecordStatus"), 0);
  EXPECT_EQ(CallShort(L"MonitorDisconnect"), 0);
  Await(L"OnMonitorDisconnected");
}

TEST_F(LiveView, VideoFramesReachTheMediaThreadAndCommandsReachTheCamera) {
  ConnectAndLogIn();
  // The camera reports its six image values after login.
  for (int i = 0; i < 6; ++i) Await(L"OnMonitorParamsChanged");
  EXPECT_EQ(container.GetNumber(L"Resolution"), 8);
  EXPECT_EQ(container.GetNumber(L"Brightness"), 128);
  // A picture value changes when the camera reports it back.
  EXPECT_EQ(container.Put(L"Brightness", ShortArg(200)), S_OK);
  Await(L"OnMonitorParamsChanged");
  EXPECT_EQ(container.GetNumber(L"Brightness"), 200);

  EXPECT_EQ(CallShort(L"PlayVideo"), 0);
  EXPECT_EQ(container.GetNumber(L"VideoStatus"), 1);
  EXPECT_EQ(Await(L"OnPlayVideoResult"), std::vector<std::wstring>{L"s:0"});
  EXPECT_EQ(container.GetNumber(L"VideoStatus"), 2);
  Pump(1000);
  // The frame the media thread holds is one of the camera's pictures, byte for byte.
  const std::string photo = WinPath(Env("CORVANE_WORK_DIR")) + "\\photo.jpg";
  EXPECT_EQ(CallShort(L"Photo2", {TextArg(Wide(photo).c_str())}), 0);
  const std::string taken = ReadFile(photo);
  ASSERT_GT(taken.size(), 100u);
  bool matches = false;
  for (int i = 0; i < 10 && !matches; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "\\frame%03d.jpg", i);
    matches = ReadFile(WinPath(Env("CORVANE_FRAMES_DIR")) + name) == taken;
  }
  EXPECT_TRUE(matches) << "the photo is none of the camera's pictures";

  EXPECT_EQ(container.Put(L"MaxVideoRate", ShortArg(5)), S_OK);
  EXPECT_EQ(container.GetNumber(L"MaxVideoRate"), 5);
  EXPECT_EQ(CallShort(L"DecoderControl", {ShortArg(101)}), 0);
  EXPECT_EQ(CallShort(L"SetCommDataByte", {ShortArg(2), ShortArg(0x41)}), 0);
  EXPECT_EQ(CallShort(L"WriteCommData", {LongArg(9600)}), 0);
  EXPECT_EQ(CallShort(L"StopVideo"), 0);
  EXPECT_EQ(Await(L"OnVideoStopped"), std::vector<std::wstring>{L"s:0"});
  EXPECT_EQ(CallShort(L"MonitorDisconnect"), 0);
  Await(L"OnMonitorDisconnected");
  // What the camera recorded of this session, in order.
  const std::string log = ReadFile(WinPath(Env("CORVANE_CAMERA_RECORD")));
  const char* expected[] = {"O 19 01c8",                 // Brightness 200
                            "O 4 02",                    // video start
                            "O 7 00000000",              // the rate after the start: 0
                            "O 7 32000000",              // MaxVideoRate 5: 50
                            "O 14 65",                   // decoder code 101
                            "O 15 0300004180250000",     // three serial bytes (the first two zero), 9600
                            "O 6 "};                     // video stop
  std::size_t at = 0;
  for (const char* line : expected) {
    const std::size_t found = log.find(std::string("\n") + line, at);
    EXPECT_NE(found, std::string::npos) << line;
    if (found != std::string::npos) at = found + 1;
  }
}

// Plays the tone into the default sound output from this process, as a microphone would hear it.
class TonePlayer {
 public:
  explicit TonePlayer(double hz, int ms) : pcm_(static_cast<std::size_t>(8 * ms)) {
    for (std::size_t i = 0; i < pcm_.size(); ++i)
      pcm_[i] = static_cast<short>(10000 * std::sin(2 * 3.14159265358979 * hz * static_cast<double>(i) / 8000.0));
    WAVEFORMATEX f = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    if (waveOutOpen(&out_, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
      out_ = nullptr;
      return;
    }
    header_.lpData = reinterpret_cast<LPSTR>(pcm_.data());
    header_.dwBufferLength = static_cast<DWORD>(pcm_.size() * 2);
    waveOutPrepareHeader(out_, &header_, sizeof header_);
    waveOutWrite(out_, &header_, sizeof header_);
  }
  ~TonePlayer() {
    if (!out_) return;
    waveOutReset(out_);
    waveOutUnprepareHeader(out_, &header_, sizeof header_);
    waveOutClose(out_);
  }
  bool Playing() const { return out_ != nullptr; }

 private:
  std::vector<short> pcm_;
  HWAVEOUT out_ = nullptr;
  WAVEHDR header_ = {};
};

TEST_F(LiveView, CameraAudioIsPlayedAndTalkBackReachesTheCamera) {
  if (Env("CORVANE_EXPECT_SOUND") != "1") GTEST_SKIP() << "no sound devices in this run";
  // The audio thread opens the devices after the window was made.
  EXPECT_TRUE(TestContainer::PumpUntil([&] { return container.GetNumber(L"AudioEnabled") != 0; }, 5000));
  EXPECT_EQ(container.GetNumber(L"AudioEnabled"), -1);  // VARIANT_TRUE
  EXPECT_EQ(container.GetNumber(L"Volume"), 255);
  ConnectAndLogIn();
  EXPECT_EQ(CallShort(L"PlayAudio"), 0);
  EXPECT_EQ(Await(L"OnPlayAudioResult"), std::vector<std::wstring>{L"s:0"});
  EXPECT_EQ(container.Put(L"Volume", ShortArg(200)), S_OK);
  EXPECT_EQ(container.GetNumber(L"Volume"), 200);
  Pump(4000);  // the camera's tone plays into the null sink (recorded by the script)
  EXPECT_EQ(CallShort(L"StopAudio"), 0);
  EXPECT_EQ(Await(L"OnAudioStopped"), std::vector<std::wstring>{L"s:0"});
  // A new session starts with the control's buffer time: talk-back asks the camera with it.
  EXPECT_EQ(container.Put(L"BufferTime", ShortArg(2)), S_OK);
  EXPECT_EQ(container.GetNumber(L"BufferTime"), 2);
  EXPECT_EQ(CallShort(L"MonitorDisconnect"), 0);
  Await(L"OnMonitorDisconnected");
  ConnectAndLogIn();
  Pump(500);

  EXPECT_EQ(CallShort(L"StartTalk"), 0);
  EXPECT_EQ(container.GetNumber(L"TalkStatus"), 1);
  EXPECT_EQ(Await(L"OnStartTalkResult"), std::vector<std::wstring>{L"s:0"});
  EXPECT_EQ(container.GetNumber(L"TalkStatus"), 2);
  {
    TonePlayer tone(1000.0, 4000);
    ASSERT_TRUE(tone.Playing());
    Pump(4000);
  }
  EXPECT_EQ(CallShort(L"StopTalk"), 0);
  EXPECT_EQ(Await(L"OnTalkStopped"), std::vector<std::wstring>{L"s:0"});
  EXPECT_EQ(CallShort(L"MonitorDisconnect"), 0);
  Await(L"OnMonitorDisconnected");
  const std::string log = ReadFile(WinPath(Env("CORVANE_CAMERA_RECORD")));
  EXPECT_NE(log.find("\nO 11 02\n"), std::string::npos) << "talk-back start without the buffer time 2";
}

TEST_F(LiveView, WithoutSoundDevicesNothingPlaysAndTalkBackIsRefused) {
  if (Env("CORVANE_EXPECT_SOUND") != "0") GTEST_SKIP() << "sound devices in this run";
  EXPECT_EQ(container.GetNumber(L"AudioEnabled"), 0);
  ConnectAndLogIn();
  EXPECT_EQ(CallShort(L"StartTalk"), -11);
  EXPECT_EQ(container.Put(L"Volume", ShortArg(100)), S_OK);
  EXPECT_EQ(container.GetNumber(L"Volume"), 0);  // not stored without devices
  // Camera audio still runs as a stream (its frames are freed unplayed).
  EXPECT_EQ(CallShort(L"PlayAudio"), 0);
  EXPECT_EQ(Await(L"OnPlayAudioResult"), std::vector<std::wstring>{L"s:0"});
  Pump(500);
  EXPECT_EQ(CallShort(L"MonitorDisconnect"), 0);
  EXPECT_EQ(Await(L"OnAudioStopped"), std::vector<std::wstring>{L"s:0"});
  Await(L"OnMonitorDisconnected");
}

// A camera whose data link announces a payload far over the link's cap: the data link ends with
// its streams, the session goes on, and a new start opens a new data link.
TEST_F(LiveView, AnOversizedLengthEndsTheDataLinkNotTheSession) {
  ASSERT_EQ(Connect(Port("CORVANE_OVERSIZE_PORT")), 0);
  ASSERT_EQ(Await(L"OnMonitorConnectResult"), (std::vector<std::wstring>{L"s:0", L"s:2"}));
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(CallShort(L"PlayVideo"), 0);
    EXPECT_EQ(Await(L"OnPlayVideoResult"), std::vector<std::wstring>{L"s:0"});
    EXPECT_EQ(Await(L"OnVideoStopped"), std::vector<std::wstring>{L"s:-2"});
    EXPECT_EQ(container.GetNumber(L"VideoStatus"), 0);
    EXPECT_EQ(container.GetNumber(L"MonitorStatus"), 2);
  }
  EXPECT_EQ(CallShort(L"MonitorDisconnect"), 0);
  EXPECT_EQ(Await(L"OnMonitorDisconnected"), std::vector<std::wstring>{L"s:0"});
}

TEST_F(LiveView, AStalledCameraCannotHoldUpMonitorDisconnect) {
  ASSERT_EQ(Connect(Port("CORVANE_STALL_PORT")), 0);
  ASSERT_EQ(Await(L"OnMonitorConnectResult"), (std::vector<std::wstring>{L"s:0", L"s:2"}));
  FillStalledConnection();
  const ULONGLONG asked = GetTickCount64();
  EXPECT_EQ(CallShort(L"MonitorDisconnect"), 0);
  // Well inside the send bound (5 s) and the stop's own bound: the stop ended the waiting send.
  // What takes time is freeing the requests still queued.
  EXPECT_LT(GetTickCount64() - asked, 4000u);
  EXPECT_EQ(Await(L"OnMonitorDisconnected"), std::vector<std::wstring>{L"s:0"});
}

// The window goes (in-place deactivation) while the session waits on a stalled camera: its
// destruction ends the session thread, well within the send bound.
TEST_F(LiveView, DestroyingTheWindowEndsASessionStuckOnAStalledCamera) {
  Pump(300);
  const std::set<DWORD> before = ThreadsOfThisProcess();
  ASSERT_EQ(Connect(Port("CORVANE_STALL_PORT")), 0);
  const std::vector<DWORD> session = NewThreads(before);
  ASSERT_EQ(session.size(), 1u) << "the session thread";
  ASSERT_EQ(Await(L"OnMonitorConnectResult"), (std::vector<std::wstring>{L"s:0", L"s:2"}));
  FillStalledConnection();
  IOleInPlaceObject* inPlace = nullptr;
  ASSERT_EQ(container.Object()->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)), S_OK);
  const ULONGLONG asked = GetTickCount64();
  EXPECT_EQ(inPlace->InPlaceDeactivate(), S_OK);
  const ULONGLONG took = GetTickCount64() - asked;
  inPlace->Release();
  std::printf("window destruction with a stalled session took %llu ms\n", took);
  // Well inside the send bound (5 s): the stop ended the waiting send, not its time-out.
  EXPECT_LT(took, 4000u);
  EXPECT_EQ(container.ControlWindow(), nullptr);
  EXPECT_TRUE(ThreadHasEnded(session[0])) << "the session thread still runs";
}

TEST_F(LiveView, ASessionLeavesNoThreadBehindAndTheWindowEndsTheWorkers) {
  Pump(300);
  const int withWindow = ThreadCount();
  ConnectAndLogIn();
  EXPECT_EQ(CallShort(L"PlayVideo"), 0);
  Await(L"OnPlayVideoResult");
  EXPECT_EQ(CallShort(L"PlayAudio"), 0);
  Await(L"OnPlayAudioResult");
  Pump(500);
  EXPECT_GT(ThreadCount(), withWindow);
  EXPECT_EQ(CallShort(L"MonitorDisconnect"), 0);
  Await(L"OnMonitorDisconnected");
  EXPECT_EQ(ThreadCount(), withWindow);
  container.Destroy();
  // The media and audio threads end; the sound system may keep threads of its own.
  EXPECT_LE(ThreadCount(), withWindow - 2);
}

}  // namespace
}  // namespace corvane::test
