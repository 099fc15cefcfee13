// The media thread against the simulated camera (started by tests/integration/corvane_media.sh,
// which passes its port and folders in the environment and afterwards reads the recordings with
// ffprobe, ffmpeg and djpeg): the window shows the camera's picture, and recordings are made
// from the camera's stream, plain and with the time stamp. The control is made in this process
// so that the test can see which frame the window shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/control/CorvaneCtrl.h"
#include "corvane/control/CorvaneIds.h"
#include "corvane/core/MemoryBounds.h"
#include "tests/corvane/control/SimulatorEnvironment.h"
#include "tests/corvane/control/TestContainer.h"
#include "tests/corvane/control/WindowPixels.h"

namespace corvane::test {
namespace {

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class LiveMedia : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OleInitialize(nullptr); }
  void SetUp() override {
    if (Env("CORVANE_CAMERA_PORT").empty()) GTEST_SKIP() << "run by tests/integration/corvane_media.sh";
    IOleObject* object = nullptr;
    ASSERT_EQ(CreateCorvaneCtrl(nullptr, IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
    control = static_cast<CCorvaneCtrl*>(object);
    ASSERT_EQ(container.Create(object, kDiidDCorvaneEvents), S_OK);
    ShowWindow(container.HostWindow(), SW_SHOWNOACTIVATE);
    control->Core().State().RecordPath = WinPath(Env("CORVANE_RECORD_DIR"));
    const short port = static_cast<short>(std::atoi(Env("CORVANE_CAMERA_PORT").c_str()));
    ASSERT_EQ(CallShort(L"MonitorConnect", {TextArg(L"127.0.0.1"), ShortArg(port), TextArg(L"admin"), TextArg(L"secret")}),
              0);
    ASSERT_EQ(Await(L"OnMonitorConnectResult"), (std::vector<std::wstring>{L"s:0", L"s:2"}));
  }
  void TearDown() override {
    if (!control) return;
    CallShort(L"MonitorDisconnect");
    container.Destroy();
  }

  short CallShort(const wchar_t* name, std::vector<VARIANT> args = {}) {
    VARIANT result;
    EXPECT_EQ(container.Call(name, std::move(args), &result), S_OK) << name;
    for (VARIANT& a : args) VariantClear(&a);
    return V_I2(&result);
  }
  short CallWithPath(const wchar_t* name, const std::string& path) {
    const std::wstring wide(path.begin(), path.end());
    return CallShort(name, {TextArg(wide.c_str())});
  }
  // The arguments of the first event of that name not awaited before.
  std::vector<std::wstring> Await(const wchar_t* event, DWORD timeoutMs = 10000) {
    std::vector<std::wstring> args;
    bool found = false;  // the check runs more than once a turn: it takes the event only once
    const bool seen = TestContainer::PumpUntil(
        [&] {
          if (found) return true;
          const auto names = container.EventNames();
          for (std::size_t i = taken_; i < names.size(); ++i)
            if (names[i] == event) {
              args = container.Events()[i].args;
              taken_ = i + 1;
              found = true;
              return true;
            }
          return false;
        },
        timeoutMs);
    EXPECT_TRUE(seen) << "no " << std::string(event, event + wcslen(event));
    return args;
  }
  void Pump(DWORD ms) { TestContainer::PumpUntil([] { return false; }, ms); }
  void Start(const wchar_t* method, const wchar_t* result) {
    ASSERT_EQ(CallShort(method), 0) << method;
    ASSERT_EQ(Await(result), std::vector<std::wstring>{L"s:0"}) << method;
  }
  // Records the seconds a stream ran into a part, for the reader of the recordings.
  void Note(const std::string& line) {
    std::ofstream(Env("CORVANE_RECORD_DIR") + "/manifest.txt", std::ios::app) << line << "\n";
  }

  TestContainer container;
  CCorvaneCtrl* control = nullptr;
  std::size_t taken_ = 0;
};

TEST_F(LiveMedia, TheWindowShowsTheCamerasPicture) {
  Start(L"PlayVideo", L"OnPlayVideoResult");
  std::vector<Pixels> pictures;
  for (int i = 0; i < 10; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame%03d.jpg", i);
    const std::vector<std::uint8_t> jpeg = ReadBytes(Env("CORVANE_FRAMES_DIR") + name);
    if (!jpeg.empty()) pictures.push_back(Decoded(jpeg));
  }
  ASSERT_FALSE(pictures.empty());
  // The window (320 x 240) shows one of the camera's 640 x 480 pictures, scaled to fit.
  int fewest = -1;
  const bool shown = TestContainer::PumpUntil(
      [&] {
        const Pixels window = ReadWindow(container.ControlWindow());
        for (const Pixels& picture : pictures) {
          const int wrong = PixelsUnlikeThePicture(window, picture);
          if (fewest < 0 || wrong < fewest) fewest = wrong;
          if (wrong == 0) return true;
        }
        return false;
      },
      5000);
  EXPECT_TRUE(shown) << "fewest pixels unlike a camera picture: " << fewest;
  EXPECT_EQ(ReadWindow(container.ControlWindow()).width, 320);
  EXPECT_EQ(Await(L"OnImageSizeChanged"), (std::vector<std::wstring>{L"s:640", L"s:480"}));
}

TEST_F(LiveMedia, RecordingsOfTheCamerasStream) {
  const std::string folder = WinPath(Env("CORVANE_RECORD_DIR"));
  // No jitter buffer: frames reach the media thread as they arrive, so that what a part holds
  // follows the time the streams ran into it.
  EXPECT_EQ(container.Put(L"BufferTime", ShortArg(0)), S_OK);
  EXPECT_EQ(container.GetNumber(L"BufferTime"), 0);
  // Audio alone first: the first part holds audio only; starting video closes it and the next
  // part holds both streams.
  Start(L"PlayAudio", L"OnPlayAudioResult");
  ASSERT_EQ(CallWithPath(L"StartRecord2", folder + "\\cam.avi"), 0);
  ASSERT_EQ(Await(L"OnStartRecordResult"), std::vector<std::wstring>{L"s:0"});
  ULONGLONG began = GetTickCount64();
  Pump(1500);
  Start(L"PlayVideo", L"OnPlayVideoResult");
  Note("cam.Avi audio " + std::to_string((GetTickCount64() - began) / 1000.0));
  began = GetTickCount64();
  Pump(3000);
  ASSERT_EQ(CallShort(L"StopRecord"), 0);
  Note("cam_1.Avi video " + std::to_string((GetTickCount64() - began) / 1000.0));
  ASSERT_EQ(Await(L"OnRecordStopped"), std::vector<std::wstring>{L"s:0"});

  // With the time stamp burnt in.
  EXPECT_EQ(container.Put(L"RecordOSD", BoolArg(true)), S_OK);
  ASSERT_EQ(CallWithPath(L"StartRecord2", folder + "\\stamped.avi"), 0);
  ASSERT_EQ(Await(L"OnStartRecordResult"), std::vector<std::wstring>{L"s:0"});
  began = GetTickCount64();
  Pump(2000);
  // A snapshot during a stamped recording is the stamped picture.
  EXPECT_EQ(CallWithPath(L"Photo2", folder + "\\stamped.jpg"), 0);
  ASSERT_EQ(CallShort(L"StopRecord"), 0);
  Note("stamped.Avi stamped " + std::to_string((GetTickCount64() - began) / 1000.0));
  ASSERT_EQ(Await(L"OnRecordStopped"), std::vector<std::wstring>{L"s:0"});
  // After it, the camera's own picture again. The files are read afterwards.
  Pump(500);
  EXPECT_EQ(CallWithPath(L"Photo2", folder + "\\snapshot.jpg"), 0);
}

// The simulated camera runs the scenario that tests/integration/corvane_camera_faults.sh names.
bool Scenario(const char* name) { return Env("CORVANE_SCENARIO") == name; }

// Memory this process holds (the control runs in it), in bytes.
std::size_t ProcessMemory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize;
}

// A camera whose clock jumps back 20 s every 4 s of pictures, with audio on and the jitter buffer
// in use: every picture it sent while recording is in the parts (counted by ffprobe afterwards).
TEST_F(LiveMedia, ACameraWhoseClockJumpsLosesNoPictureOfTheRecording) {
  if (!Scenario("jumps")) GTEST_SKIP() << "run by tests/integration/corvane_camera_faults.sh jumps";
  const std::string folder = WinPath(Env("CORVANE_RECORD_DIR"));
  Start(L"PlayAudio", L"OnPlayAudioResult");
  ASSERT_EQ(CallWithPath(L"StartRecord2", folder + "\\jumps.avi"), 0);
  ASSERT_EQ(Await(L"OnStartRecordResult"), std::vector<std::wstring>{L"s:0"});
  Pump(500);
  // Every picture comes after this: the camera sends a set number, then no more.
  Start(L"PlayVideo", L"OnPlayVideoResult");
  const int pictures = std::atoi(Env("CORVANE_VIDEO_LIMIT").c_str());
  // Until the last picture left the jitter buffer (buffer time 1 s, video 0.3 s after audio).
  Pump(static_cast<DWORD>(pictures * 40 + 4000));
  ASSERT_EQ(CallShort(L"StopRecord"), 0);
  ASSERT_EQ(Await(L"OnRecordStopped"), std::vector<std::wstring>{L"s:0"});
}

// A camera that sends notices and frames as fast as loopback carries them, for 60 s: the
// process's memory stays within the control's bounds, and a disconnect is reported and puts every
// status back to 0.
TEST_F(LiveMedia, SixtySecondsOfFloodStayWithinTheBoundsAndEndCleanly) {
  if (!Scenario("flood")) GTEST_SKIP() << "run by tests/integration/corvane_camera_faults.sh flood";
  Start(L"PlayVideo", L"OnPlayVideoResult");
  Start(L"PlayAudio", L"OnPlayAudioResult");
  Pump(3000);
  const std::size_t before = ProcessMemory();
  ASSERT_GT(before, 0u);
  std::size_t highest = before;
  const ULONGLONG began = GetTickCount64();
  while (GetTickCount64() - began < 60000) {
    Pump(500);
    highest = std::max(highest, ProcessMemory());
  }
  const std::size_t bound = kJitterBufferBytes + kMediaQueueBytes + kAudioQueueBytes + 16u * 1024 * 1024;
  std::printf("process memory: %.1f MiB after the start, %.1f MiB at most in 60 s of flood (growth bound %.1f MiB)\n",
              before / 1048576.0, highest / 1048576.0, bound / 1048576.0);
  std::printf("events fired during the flood: %zu\n", container.EventNames().size());
  EXPECT_LE(highest - before, bound);
  ASSERT_EQ(CallShort(L"MonitorDisconnect"), 0);
  EXPECT_EQ(Await(L"OnMonitorDisconnected", 20000), std::vector<std::wstring>{L"s:0"});
  // The media and audio threads report their ends once they have let go of what the flood left
  // queued: on a busy machine that can take longer than the session's own end.
  const auto statuses = {L"MonitorStatus", L"VideoStatus", L"AudioStatus", L"TalkStatus", L"RecordStatus"};
  TestContainer::PumpUntil([&] {
    for (const wchar_t* status : statuses)
      if (container.GetNumber(status) != 0) return false;
    return true;
  }, 15000);
  for (const wchar_t* status : statuses)
    EXPECT_EQ(container.GetNumber(status), 0) << std::string(status, status + wcslen(status));
}

// The host deactivates the control (its window goes) while a live session with video, a
// recording and a management session run, then activates it again: no worker is left to report
// its end, so every status word must read off, and the control must connect again.
TEST_F(LiveMedia, ReactivatedControlFindsEveryStatusOffAndConnectsAgain) {
  Start(L"PlayVideo", L"OnPlayVideoResult");
  const short mom = static_cast<short>(std::atoi(Env("CORVANE_MOM_PORT").c_str()));
  ASSERT_NE(mom, 0) << "the camera's management port";
  ASSERT_EQ(CallShort(L"ManagementConnect", {TextArg(L"127.0.0.1"), ShortArg(mom), TextArg(L"admin"), TextArg(L"secret")}),
            0);
  ASSERT_EQ(Await(L"OnManagementConnectResult"), std::vector<std::wstring>{L"s:0"});
  const std::string folder = Env("CORVANE_RECORD_DIR") + "/reactivated";  // apart from the checked parts
  CreateDirectoryA(WinPath(folder).c_str(), nullptr);
  ASSERT_EQ(CallWithPath(L"StartRecord2", WinPath(folder) + "\\before.avi"), 0);
  ASSERT_EQ(Await(L"OnStartRecordResult"), std::vector<std::wstring>{L"s:0"});
  const wchar_t* statuses[] = {L"MonitorStatus", L"ManagementStatus", L"VideoStatus", L"RecordStatus"};
  for (const wchar_t* status : statuses) ASSERT_EQ(container.GetNumber(status), 2) << status;

  IOleInPlaceObject* inPlace = nullptr;
  ASSERT_EQ(container.Object()->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)), S_OK);
  EXPECT_EQ(inPlace->InPlaceDeactivate(), S_OK);
  inPlace->Release();
  ASSERT_EQ(container.ControlWindow(), nullptr);
  for (const wchar_t* status : {L"MonitorStatus", L"ManagementStatus", L"VideoStatus", L"AudioStatus", L"TalkStatus",
                                L"RecordStatus"})
    EXPECT_EQ(container.GetNumber(status), 0) << "after deactivation: " << std::wstring(status).c_str();

  ASSERT_EQ(container.DoVerb(OLEIVERB_INPLACEACTIVATE), S_OK);
  ASSERT_NE(container.ControlWindow(), nullptr);
  const short port = static_cast<short>(std::atoi(Env("CORVANE_CAMERA_PORT").c_str()));
  ASSERT_EQ(CallShort(L"MonitorConnect", {TextArg(L"127.0.0.1"), ShortArg(port), TextArg(L"admin"), TextArg(L"secret")}),
            0);
  ASSERT_EQ(Await(L"OnMonitorConnectResult"), (std::vector<std::wstring>{L"s:0", L"s:2"}));
  ASSERT_EQ(CallShort(L"ManagementConnect", {TextArg(L"127.0.0.1"), ShortArg(mom), TextArg(L"admin"), TextArg(L"secret")}),
            0);
  ASSERT_EQ(Await(L"OnManagementConnectResult"), std::vector<std::wstring>{L"s:0"});
  Start(L"PlayVideo", L"OnPlayVideoResult");
  ASSERT_EQ(CallWithPath(L"StartRecord2", WinPath(folder) + "\\after.avi"), 0);
  ASSERT_EQ(Await(L"OnStartRecordResult"), std::vector<std::wstring>{L"s:0"});
  EXPECT_EQ(CallShort(L"StopRecord"), 0);
  EXPECT_EQ(CallShort(L"ManagementDisconnect"), 0);
}

}  // namespace
}  // namespace corvane::test
