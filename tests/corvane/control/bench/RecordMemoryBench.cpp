// Benchmark of a recording's memory (not a test). scripts/bench-record-memory starts a simulated
// camera on loopback (CORVANE_CAMERA_PORT) and gives a folder (CORVANE_RECORD_DIR, a path of this
// machine); the control connects, plays the camera's video and audio and records both into that
// folder for the given seconds. Every ten seconds it prints the process's working set as Windows
// reports it; at the end, its slope over the recording (least squares, kB a minute), the parts
// written and their bytes, and the working set after StopRecord.
//
//   RecordMemoryBench [seconds]
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "corvane/control/CorvaneCtrl.h"
#include "corvane/control/CorvaneIds.h"
#include "tests/corvane/control/SimulatorEnvironment.h"
#include "tests/corvane/control/TestContainer.h"
#include "tests/corvane/control/bench/HostLoop.h"

namespace {

using corvane::test::Env;
using corvane::test::RunHostLoop;

using corvane::test::ShortArg;
using corvane::test::TestContainer;
using corvane::test::TextArg;
using corvane::test::WinPath;

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

double WorkingSetKb() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.WorkingSetSize / 1024.0;
}

// Least-squares slope of y over x.
double Slope(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    sxy += x[i] * y[i];
  }
  const double d = n * sxx - sx * sx;
  return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

class Host {
 public:
  bool Create() {
    IOleObject* object = nullptr;
    if (FAILED(corvane::CreateCorvaneCtrl(nullptr, IID_IOleObject, reinterpret_cast<void**>(&object)))) return false;
    control_ = static_cast<corvane::CCorvaneCtrl*>(object);
    if (FAILED(container_.Create(object, corvane::kDiidDCorvaneEvents))) return false;
    ShowWindow(container_.HostWindow(), SW_SHOWNOACTIVATE);
    return true;
  }
  ~Host() { container_.Destroy(); }
  corvane::CCorvaneCtrl& Control() { return *control_; }
  short Call(const wchar_t* name, std::vector<VARIANT> args = {}) {
    VARIANT result;
    VariantInit(&result);
    container_.Call(name, args, &result);
    for (VARIANT& a : args) VariantClear(&a);
    return V_I2(&result);
  }
  // Waits for the event and gives its first argument (-32768 when it did not come).
  short Await(DISPID id, DWORD ms) {
    short first = -32768;
    TestContainer::PumpUntil(
        [&] {
          for (const auto& e : container_.Events())
            if (e.dispid == id) {
              first = e.args.empty() ? 0 : static_cast<short>(std::wcstol(e.args[0].c_str() + 2, nullptr, 10));
              return true;
            }
          return false;
        },
        ms);
    return first;
  }

 private:
  TestContainer container_;
  corvane::CCorvaneCtrl* control_ = nullptr;
};

// The parts in `folder` (this machine's path) and their bytes.
void CountParts(const std::string& folder, int& parts, double& megabytes) {
  parts = 0;
  megabytes = 0;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((WinPath(folder) + "\\*.Avi").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    ++parts;
    megabytes += ((static_cast<double>(found.nFileSizeHigh) * 4294967296.0) + found.nFileSizeLow) / 1048576.0;
  } while (FindNextFileA(h, &found));
  FindClose(h);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
  const std::string port = Env("CORVANE_CAMERA_PORT"), folder = Env("CORVANE_RECORD_DIR");
  if (port.empty() || folder.empty()) {
    std::printf("CORVANE_CAMERA_PORT and CORVANE_RECORD_DIR must be set (scripts/bench-record-memory)\n");
    return 2;
  }
  OleInitialize(nullptr);
  int status = 1;
  {
    Host host;
    if (!host.Create()) {
      std::printf("the control could not be created\n");
      return 1;
    }
    host.Control().Core().State().RecordPath = WinPath(folder);
    const short cameraPort = static_cast<short>(std::atoi(port.c_str()));
    short result = host.Call(L"MonitorConnect", {TextArg(L"127.0.0.1"), ShortArg(cameraPort), TextArg(L"admin"),
                                                 TextArg(L"secret")});
    if (result == 0) result = host.Await(1, 30000);
    if (result == 0) result = host.Call(L"PlayVideo");
    if (result == 0) result = host.Await(3, 10000);
    if (result == 0) result = host.Call(L"PlayAudio");
    if (result == 0) result = host.Await(5, 10000);
    if (result != 0) {
      std::printf("the simulated camera's video and audio did not play (%d)\n", result);
      return 1;
    }
    RunHostLoop(2);  // the jitter buffer fills, the stream settles
    const std::string path = WinPath(folder) + "\\memory.avi";
    if (host.Call(L"StartRecord2", {TextArg(std::wstring(path.begin(), path.end()).c_str())}) != 0 ||
        host.Await(10, 10000) != 0) {
      std::printf("the recording did not start\n");
      return 1;
    }
    const double first = WorkingSetKb();
    std::vector<double> minutes, workingKb;
    const double start = Now();
    std::printf("recording for %.0f s; the process's working set every 10 s (kB, as Windows reports it)\n", seconds);
    for (double t = 0; t < seconds; t += 10) {
      RunHostLoop(10);
      minutes.push_back((Now() - start) / 60);
      workingKb.push_back(WorkingSetKb());
      std::printf("%8.0f s %10.0f kB\n", minutes.back() * 60, workingKb.back());
      std::fflush(stdout);
    }
    int parts = 0;
    double megabytes = 0;
    CountParts(folder, parts, megabytes);
    const bool recording = host.Control().Core().State().RecordStatus == 2;
    host.Call(L"StopRecord");
    RunHostLoop(2);
    const double stopped = WorkingSetKb();
    std::printf("recording ran to the end: %s; %d parts, %.0f MB\n", recording ? "yes" : "no", parts, megabytes);
    std::printf("working set: %.0f kB at the start, %.0f kB at the end, %.0f kB after StopRecord\n", first,
                workingKb.back(), stopped);
    std::printf("slope of the working set over the recording: %.0f kB a minute\n", Slope(minutes, workingKb));
    host.Call(L"MonitorDisconnect");
    status = recording ? 0 : 1;
  }
  OleUninitialize();
  return status;
}
