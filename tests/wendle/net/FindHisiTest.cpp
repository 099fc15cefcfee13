// The closed-library binding against our stand-in library in Dorrak\ beside this program: devices
// arrive as records on the user-interface thread, configuration passes the record's values, and
// stopping and unloading is clean even while the library keeps reporting.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "wendle/net/FindHisi.h"
#include "wendle/net/HisiDevicePost.h"

namespace {

// Filled by WindowProc. One record handled on another thread clears allOnOwnThread for good, so a
// single check at the end covers them all.
struct Received {
  std::vector<TDevInfo> records;
  bool allOnOwnThread = true;
  DWORD uiThread = 0;
};

// The window procedure reaches the running test's received_ through this pointer. Null means that
// no test is listening: a record is then still taken and freed, but not kept.
Received* g_received = nullptr;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_HISI_DEVICE) {
    // The message carries an owned record in lp, so it is taken before g_received is looked at;
    // otherwise a message that comes when no test listens would leak it.
    std::unique_ptr<TDevInfo> record = TakeHisiDevice(lp);
    if (g_received) {
      if (GetCurrentThreadId() != g_received->uiThread) g_received->allOnOwnThread = false;
      g_received->records.push_back(*record);
    }
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

class FindHisiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "FindHisiTestWindow";
    // From the second test in one process on, this fails because the class exists already;
    // CreateWindowA then uses the class registered earlier.
    RegisterClassA(&wc);
    window_ = CreateWindowA("FindHisiTestWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    received_.uiThread = GetCurrentThreadId();
    g_received = &received_;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    log_ = std::string(temp) + "sorrel-test-" + std::to_string(GetCurrentProcessId()) + ".log";
    // The tests search the whole log for words such as "stop", so lines left by an earlier test
    // would satisfy them.
    DeleteFileA(log_.c_str());
    SetEnvironmentVariableA("SORREL_TEST_LOG", log_.c_str());
    // A null value removes the variable, so the rounds or script that one test sets do not reach
    // the next.
    SetEnvironmentVariableA("SORREL_TEST_ROUNDS", nullptr);
    SetEnvironmentVariableA("SORREL_TEST_SCRIPT", nullptr);
  }
  void TearDown() override {
    // The order matters: g_received points into this fixture and must be cleared before it goes,
    // and the queue is drained while the window still exists, because destroying it discards
    // posted messages along with the pointers they carry.
    g_received = nullptr;
    DrainHisiDevices(window_);
    DestroyWindow(window_);
    DeleteFileA(log_.c_str());
  }

  // Pumps this thread's messages until count records arrived or 5 s passed.
  void PumpUntil(std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    MSG msg;
    while (received_.records.size() < count && std::chrono::steady_clock::now() < end) {
      // Waits at most 50 ms at a time so that the deadline is looked at even when no message
      // comes. After a timeout the method just returns, so callers check the number of records
      // themselves.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      // Checked after every message: a library that keeps reporting never lets the queue empty.
      while (received_.records.size() < count && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
      }
    }
  }

  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static std::string LibraryPath() { return TFind_Hisi::ProgramFolder() + "Dorrak\\SORRELClient.dll"; }

  HWND window_ = nullptr;
  Received received_;
  std::string log_;
};

}  // namespace

TEST_F(FindHisiTest, MissingLibraryIsSilentAndEveryOperationFails) {
  TFind_Hisi finder(TFind_Hisi::ProgramFolder() + "NoSuchFolder\\SORRELClient.dll");
  EXPECT_EQ(finder.Library(), nullptr);
  finder.SetCallback(MakeHisiDevicePoster(window_));
  EXPECT_FALSE(finder.Search());
  EXPECT_FALSE(finder.Config(TDevInfo()));
}

TEST_F(FindHisiTest, FoundDevicesArriveAsRecordsOnTheWindowThread) {
  {
    // The inner scope destroys the finder before the checks below, which expect its stop in the
    // log and the library gone from the process.
    TFind_Hisi finder;  // the program folder's Dorrak\SORRELClient.dll
    ASSERT_NE(finder.Library(), nullptr);
    finder.SetCallback(MakeHisiDevicePoster(window_));
    ASSERT_TRUE(finder.Search());
    PumpUntil(2);
  }
  ASSERT_EQ(received_.records.size(), 2u);
  EXPECT_TRUE(received_.allOnOwnThread);
  const TDevInfo& hall = received_.records[0];
  EXPECT_EQ(hall.Family, 4);
  EXPECT_EQ(hall.SubType, 0);
  EXPECT_EQ(hall.Name, "Hall");
  EXPECT_EQ(hall.IP, "192.168.1.31");
  EXPECT_EQ(hall.Mac, "001A2B3C4D5E");
  EXPECT_TRUE(hall.MacNormalized.empty());
  EXPECT_EQ(hall.HttpPort, 80);
  EXPECT_EQ(hall.DataPort, 5000);
  EXPECT_EQ(hall.Mask, "255.255.255.0");
  EXPECT_EQ(hall.Gateway, "192.168.1.1");
  EXPECT_EQ(hall.HisiParam10, "p10");
  EXPECT_EQ(hall.Dns1, "192.168.1.1");
  EXPECT_EQ(hall.HisiParam12, 7);
  EXPECT_EQ(hall.HisiParam13, 99u);
  EXPECT_EQ(hall.IpMode, kIpModeDhcp);
  EXPECT_EQ(received_.records[1].Name, "Shed");
  EXPECT_EQ(received_.records[1].IpMode, kIpModeFixed);
  EXPECT_NE(Log().find("search 3000 1 0"), std::string::npos);
  EXPECT_NE(Log().find("stop"), std::string::npos);
  EXPECT_EQ(GetModuleHandleA("SORRELClient.dll"), nullptr);  // unloaded
}

TEST_F(FindHisiTest, ScriptedDhcpValuesAndConfigArguments) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string script = std::string(temp) + "sorrel-script-" + std::to_string(GetCurrentProcessId()) + ".txt";
  // The temporary stream is closed at the end of this statement, so the rows are written out
  // before the search starts. The last field of a row decides IpMode: 2 and 0 both come out as
  // fixed.
  std::ofstream(script) << "A|10.0.0.2|AABBCCDDEEFF|81|0|255.0.0.0|10.0.0.1||10.0.0.1|0|0|2\n"
                           "B|10.0.0.3|010203040506|82|0|255.0.0.0|10.0.0.1||10.0.0.1|0|0|0\n";
  SetEnvironmentVariableA("SORREL_TEST_SCRIPT", script.c_str());
  TFind_Hisi finder(LibraryPath());
  finder.SetCallback(MakeHisiDevicePoster(window_));
  ASSERT_TRUE(finder.Search());
  PumpUntil(2);
  DeleteFileA(script.c_str());
  ASSERT_EQ(received_.records.size(), 2u);
  EXPECT_EQ(received_.records[0].IpMode, kIpModeFixed);  // 2 is not DHCP
  EXPECT_EQ(received_.records[1].IpMode, kIpModeFixed);
  EXPECT_EQ(received_.records[0].Mac, "AABBCCDDEEFF");

  TDevInfo device = received_.records[0];
  device.AuthUser = "admin";
  device.AuthPassword = "pelut";
  device.Name = "Porch";
  device.IpMode = kIpModeDhcp;
  device.HisiParam10 = "x10";
  device.HisiParam12 = 12;
  EXPECT_TRUE(finder.Config(device));
  // Values that the test left alone, such as the address, port 81 and the mask, come from the
  // found record; the changed ones replace theirs, and kIpModeDhcp is passed as the closing 1.
  EXPECT_NE(Log().find("config AABBCCDDEEFF|admin|pelut|Porch|10.0.0.2|81|0|255.0.0.0|10.0.0.1|x10|10.0.0.1|12|1"),
            std::string::npos)
      << Log();
  device.Name = "refuse";
  EXPECT_FALSE(finder.Config(device));  // a non-zero result
}

TEST_F(FindHisiTest, StopAndUnloadWhileTheLibraryKeepsReportingDoesNotDeadlock) {
  SetEnvironmentVariableA("SORREL_TEST_ROUNDS", "100000000");
  {
    TFind_Hisi finder(LibraryPath());
    finder.SetCallback(MakeHisiDevicePoster(window_));
    ASSERT_TRUE(finder.Search());
    PumpUntil(10);
    // The window thread now stops the library without pumping: the library's thread must not be
    // waiting for it.
  }
  EXPECT_GE(received_.records.size(), 10u);
  EXPECT_NE(Log().find("stop"), std::string::npos);
  EXPECT_EQ(GetModuleHandleA("SORRELClient.dll"), nullptr);
  DrainHisiDevices(window_);  // copies posted before the stop are freed, not leaked
  MSG msg;
  // Looks for device messages only; one found here would be a record that the drain missed.
  EXPECT_FALSE(PeekMessageA(&msg, window_, WM_HISI_DEVICE, WM_HISI_DEVICE, PM_NOREMOVE));
}
