// Benchmark of the live path (not a test). With CORVANE_CAMERA_PORT set (scripts/bench-live-path
// starts a simulated camera sending 640 x 480 pictures at 25 a second), the control connects to
// the camera and plays its video: frames arrive over the live-view session and are decoded and
// painted into the window by the media thread. It reports the process's CPU time per frame and
// its share of one core over the run. References in the same run: the media thread alone, fed
// camera-like frames of its own at 25 a second, and decoding alone and painting alone per frame.
//
// With CORVANE_CAMERA_PORTS set instead (a comma-separated list of camera ports) it runs one
// control per camera in this process, all playing (or, with CORVANE_IDLE_VIEWS=1, connected
// without video), and reports the CPU of this process and of Wine's server (its process id in
// CORVANE_WINESERVER_PID) over the live phase, and the frames received, shown and dropped.
//
//   LivePathBench [seconds] [window width] [window height]
#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "corvane/control/CorvaneCtrl.h"
#include "corvane/control/CorvaneIds.h"
#include "corvane/core/ControlMessages.h"
#include "corvane/core/StageClock.h"
#include "corvane/media/JpegEncoder.h"
#include "corvane/media/JpegFrame.h"
#include "tests/corvane/control/TestContainer.h"
#include "tests/corvane/control/bench/HostLoop.h"

namespace {

using corvane::test::RunHostLoop;

using Bytes = std::vector<std::uint8_t>;

double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](const FILETIME& t) {
    return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

double ThreadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  auto seconds = [](const FILETIME& t) {
    return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// CPU seconds of each thread of the process, by thread id.
std::vector<std::pair<DWORD, double>> ThreadCpu() {
  std::vector<std::pair<DWORD, double>> out;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
    FILETIME created, exited, kernel, user;
    if (thread && GetThreadTimes(thread, &created, &exited, &kernel, &user)) {
      auto secondsOf = [](const FILETIME& t) {
        return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
      };
      out.emplace_back(entry.th32ThreadID, secondsOf(kernel) + secondsOf(user));
    }
    if (thread) CloseHandle(thread);
  }
  CloseHandle(snapshot);
  return out;
}

// CPU seconds Wine's server has used, read from its /proc entry through Wine's Z: drive; -1 when
// its process id was not given or the entry cannot be read.
double WineServerCpuSeconds() {
  const char* pid = std::getenv("CORVANE_WINESERVER_PID");
  if (!pid || !*pid) return -1;
  const std::string path = std::string("Z:\\proc\\") + pid + "\\stat";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  char text[2048];
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = 0;
  // After the command name in parentheses: the state is field 3, user and system time 14 and 15.
  const char* p = std::strrchr(text, ')');
  if (!p) return -1;
  p += 2;
  for (int field = 3; field < 14; ++field) {
    p = std::strchr(p, ' ');
    if (!p) return -1;
    ++p;
  }
  unsigned long long user = 0, system = 0;
  if (std::sscanf(p, "%llu %llu", &user, &system) != 2) return -1;
  const char* hz = std::getenv("CORVANE_CLOCK_TICKS");
  return static_cast<double>(user + system) / (hz ? std::atof(hz) : 100.0);
}

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// A camera-like picture: gradients, a moving square and fine texture, coded at the encoder's
// quality (about the size of a camera's 640 x 480 frame).
Bytes CameraFrame(int width, int height, int n) {
  Bytes yuv(static_cast<std::size_t>(width) * height * 3);
  std::uint32_t noise = 12345u + static_cast<std::uint32_t>(n);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      std::uint8_t* p = &yuv[(static_cast<std::size_t>(y) * width + x) * 3];
      const bool square = x >= (n * 8) % width && x < (n * 8) % width + 80 && y >= 100 && y < 180;
      p[0] = static_cast<std::uint8_t>((square ? 220 : 40 + (x / 3 + y / 2) % 150) + ((noise >> 24) & 15));
      p[1] = static_cast<std::uint8_t>(100 + (x / 20) % 40);
      p[2] = static_cast<std::uint8_t>(150 - (y / 15) % 40);
    }
  Bytes out(yuv.size());
  const int size = corvane::EncodeJpegFrame(yuv.data(), 0, out.data(), width, height, static_cast<int>(out.size()));
  out.resize(size > 0 ? size : 0);
  return out;
}

// A control in a shown container window with a client area of the given size.
struct Embedded {
  Embedded(int width, int height) {
    IOleObject* object = nullptr;
    if (FAILED(corvane::CreateCorvaneCtrl(nullptr, IID_IOleObject, reinterpret_cast<void**>(&object)))) return;
    control = static_cast<corvane::CCorvaneCtrl*>(object);
    if (FAILED(container.Create(object, corvane::kDiidDCorvaneEvents))) {
      control = nullptr;
      return;
    }
    SetWindowPos(container.HostWindow(), nullptr, 0, 0, width + 40, height + 60, SWP_NOMOVE | SWP_NOZORDER);
    ShowWindow(container.HostWindow(), SW_SHOWNOACTIVATE);
    IOleInPlaceObject* inPlace = nullptr;
    object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace));
    const RECT r = {10, 10, 10 + width, 10 + height};
    inPlace->SetObjectRects(&r, &r);
    inPlace->Release();
    control->Core().State().OSD = 4;  // the status line is painted with every frame, as a page has it
  }
  ~Embedded() { container.Destroy(); }
  short Call(const wchar_t* name, std::vector<VARIANT> args = {}) {
    VARIANT result;
    VariantInit(&result);
    container.Call(name, std::move(args), &result);
    return V_I2(&result);
  }
  bool AwaitEvent(DISPID id, DWORD ms) {
    return corvane::test::TestContainer::PumpUntil(
        [&] {
          for (const auto& e : container.Events())
            if (e.dispid == id) return true;
          return false;
        },
        ms);
  }
  corvane::test::TestContainer container;
  corvane::CCorvaneCtrl* control = nullptr;
};

// The most frames waiting for the media thread, sampled every 20 ms while `running`.
class InFlightWatch {
 public:
  explicit InFlightWatch(std::atomic<std::int32_t>& count)
      : thread_([this, &count] {
          while (running_) {
            const int n = count.load();
            if (n > most_) most_ = n;
            Sleep(20);
          }
        }) {}
  int Stop() {
    running_ = false;
    thread_.join();
    return most_;
  }

 private:
  std::atomic<bool> running_{true};
  std::atomic<int> most_{0};
  std::thread thread_;
};

struct Measured {
  int frames = 0;
  double wall = 0, cpu = 0;
  int mostInFlight = 0;
  std::vector<std::pair<DWORD, double>> threadsStart, threadsEnd;
};

void Report(const char* what, const Measured& m) {
  std::printf("%s: %d frames over %.1f s\n", what, m.frames, m.wall);
  std::printf("  most frames in flight: %d (above 5 frames are shed)\n", m.mostInFlight);
  std::printf("  process CPU: %.2f ms a frame, %.1f%% of one core\n", m.cpu / m.frames * 1000, m.cpu / m.wall * 100);
  std::printf("  CPU of the busy threads (ms a frame):");
  for (const auto& [id, end] : m.threadsEnd) {
    double start = 0;
    for (const auto& [id0, s0] : m.threadsStart)
      if (id0 == id) start = s0;
    if (end - start > 0.001) std::printf(" %lu:%.2f", id, (end - start) / m.frames * 1000);
  }
  std::printf("\n");
}

// Asks the control to connect to the simulated camera on loopback PORT; the result of the call.
short StartConnect(Embedded& e, int port) {
  using corvane::test::ShortArg;
  using corvane::test::TextArg;
  VARIANT host = TextArg(L"127.0.0.1"), user = TextArg(L"admin"), password = TextArg(L"secret");
  const short connected = e.Call(L"MonitorConnect", {host, ShortArg(static_cast<short>(port)), user, password});
  VariantClear(&host);
  VariantClear(&user);
  VariantClear(&password);
  return connected;
}

// The camera's video over the live-view session.
bool RunCamera(int port, double seconds, int width, int height, Measured& m) {
  using namespace corvane;
  Embedded e(width, height);
  if (!e.control) return false;
  if (StartConnect(e, port) != 0 || !e.AwaitEvent(1, 20000) || e.container.GetNumber(L"MonitorStatus") != 2) return false;
  if (e.Call(L"PlayVideo") != 0 || !e.AwaitEvent(3, 10000) || e.container.GetNumber(L"VideoStatus") != 2) return false;
  ControlState& state = e.control->Core().State();
  auto shownStamp = [&] {
    std::lock_guard<std::mutex> lock(state.FrameLock);
    return state.Picture.frame ? state.Picture.frame->time_stamp : 0u;
  };
  RunHostLoop(1.5);  // the jitter buffer fills, the stream settles
  InFlightWatch watch(state.FramesInFlight);
  m.threadsStart = ThreadCpu();
  const std::uint32_t firstStamp = shownStamp();
  const double cpuStart = ProcessCpuSeconds();
  const double wallStart = Now();
  RunHostLoop(seconds);
  m.cpu = ProcessCpuSeconds() - cpuStart;
  m.wall = Now() - wallStart;
  m.threadsEnd = ThreadCpu();
  m.frames = static_cast<int>((shownStamp() - firstStamp) / 4);  // the camera's stamps: 4 units a frame
  m.mostInFlight = watch.Stop();
  e.Call(L"MonitorDisconnect");
  return m.frames > 0;
}

// Counts, for each view, the pictures it showed: the shown picture's camera time stamp, sampled
// every 5 ms (a picture replaced within 5 ms goes uncounted; at 25 a second that is a catch-up).
class ShownWatch {
 public:
  explicit ShownWatch(std::vector<corvane::ControlState*> states) : states_(std::move(states)), counts_(states_.size()) {
    if (states_.empty()) return;
    thread_ = std::thread([this] {
      while (running_) {
        for (std::size_t i = 0; i < states_.size(); ++i) {
          std::uint32_t stamp = 0;
          {
            std::lock_guard<std::mutex> lock(states_[i]->FrameLock);
            if (!states_[i]->Picture.frame) continue;
            stamp = states_[i]->Picture.frame->time_stamp;
          }
          Count& c = counts_[i];
          if (c.shown > 0 && stamp == c.last) continue;
          if (c.shown == 0) c.first = stamp;
          c.last = stamp;
          ++c.shown;
        }
        Sleep(5);
      }
    });
  }
  struct Count {
    std::uint32_t first = 0, last = 0;
    int shown = 0;
  };
  std::vector<Count> Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    return counts_;
  }

 private:
  std::vector<corvane::ControlState*> states_;
  std::vector<Count> counts_;
  std::atomic<bool> running_{true};
  std::thread thread_;
};

// The live path's stage clocks (builds with CORVANE_STAGE_CLOCKS only): time and calls a frame.
struct StageTotals {
  std::vector<long long> ticks, calls;
};
StageTotals TakeStageTotals() {
  StageTotals t;
#ifdef CORVANE_STAGE_CLOCKS
  for (int s = 0; s < corvane::stage::kCount; ++s) {
    t.ticks.push_back(corvane::stage::All().ticks[s].load());
    t.calls.push_back(corvane::stage::All().calls[s].load());
  }
#endif
  return t;
}
void PrintStages(const StageTotals& start, const StageTotals& end, long frames) {
#ifdef CORVANE_STAGE_CLOCKS
  using Period = std::chrono::steady_clock::period;
  const double msPerTick = 1000.0 * Period::num / Period::den;
  if (frames <= 0) frames = 1;
  std::printf("  stage: ms a frame (wall time in the stage), calls a frame\n");
  for (int s = 0; s < corvane::stage::kCount; ++s)
    std::printf("    %-20s %7.3f ms %6.2f\n", corvane::stage::Name(s),
                (end.ticks[s] - start.ticks[s]) * msPerTick / frames,
                static_cast<double>(end.calls[s] - start.calls[s]) / frames);
#else
  (void)start, (void)end, (void)frames;
#endif
}

// One control per camera port, all in this process and on this thread, playing video unless idle.
bool RunViews(const std::vector<int>& ports, bool idle, double seconds, int width, int height) {
  using namespace corvane;
  std::vector<std::unique_ptr<Embedded>> views;
  for (int port : ports) {
    views.push_back(std::make_unique<Embedded>(width, height));
    Embedded& e = *views.back();
    if (!e.control || StartConnect(e, port) != 0) return false;
  }
  for (auto& e : views)
    if (!e->AwaitEvent(1, 30000) || e->container.GetNumber(L"MonitorStatus") != 2) return false;
  if (!idle) {
    for (auto& e : views)
      if (e->Call(L"PlayVideo") != 0) return false;
    for (auto& e : views)
      if (!e->AwaitEvent(3, 30000) || e->container.GetNumber(L"VideoStatus") != 2) return false;
  }
  RunHostLoop(1.5);  // the streams settle
  // Idle views show nothing: no sampler runs beside them, so that only the controls are measured.
  std::vector<ControlState*> states;
  if (!idle)
    for (auto& e : views) states.push_back(&e->control->Core().State());
  ShownWatch watch(states);
  const StageTotals stagesStart = TakeStageTotals();
  const double serverStart = WineServerCpuSeconds();
  const double cpuStart = ProcessCpuSeconds();
  const double wallStart = Now();
  RunHostLoop(seconds);
  const double cpu = ProcessCpuSeconds() - cpuStart;
  const double server = serverStart < 0 ? -1 : WineServerCpuSeconds() - serverStart;
  const double wall = Now() - wallStart;
  const StageTotals stagesEnd = TakeStageTotals();
  const std::vector<ShownWatch::Count> counts = watch.Stop();
  long received = 0, shown = 0;
  for (const ShownWatch::Count& c : counts) {
    if (c.shown == 0) continue;
    received += static_cast<long>((c.last - c.first) / 4) + 1;  // the camera's stamps: 4 units a frame
    shown += c.shown;
  }
  const long dropped = received - shown;
  for (auto& e : views) e->Call(L"MonitorDisconnect");
  const int n = static_cast<int>(ports.size());
  std::printf("%d %s view%s, %dx%d windows, %.1f s\n", n, idle ? "idle" : "playing", n == 1 ? "" : "s", width, height,
              wall);
  std::printf("  frames: %ld received, %ld shown, %ld dropped\n", received, shown, dropped);
  auto line = [&](const char* what, double seconds) {
    if (seconds < 0) {
      std::printf("  %s: not measured\n", what);
      return;
    }
    if (received > 0)
      std::printf("  %s: %.2f ms a frame, %.1f %% of one core\n", what, seconds / received * 1000, seconds / wall * 100);
    else
      std::printf("  %s: %.1f %% of one core\n", what, seconds / wall * 100);
  };
  line("control's process", cpu);
  line("Wine's server", server);
  line("together", server < 0 ? -1 : cpu + server);
  std::printf("%d views: %.1f %% of one core (control %.1f %%, Wine's server %.1f %%), %ld frames dropped\n", n,
              (cpu + (server < 0 ? 0 : server)) / wall * 100, cpu / wall * 100, server < 0 ? 0 : server / wall * 100,
              dropped);
  PrintStages(stagesStart, stagesEnd, received);
  return idle || received > 0;
}

// The media thread alone, fed frames of its own as the session would hand them.
Measured RunInjected(const std::vector<Bytes>& frames, double seconds, int width, int height) {
  using namespace corvane;
  Measured m;
  Embedded e(width, height);
  if (!e.control) return m;
  ControlState& state = e.control->Core().State();
  auto post = [&](unsigned message, std::intptr_t w, std::intptr_t l, HeapObjectPtr heap) {
    ThreadMessage msg;
    msg.message = message;
    msg.wParam = w;
    msg.lParam = l;
    msg.wObject = std::move(heap);
    return e.control->PostToMedia(std::move(msg));
  };
  post(media_msg::kVideoStartResult, 0, 0, nullptr);
  const int total = static_cast<int>(seconds * 25);
  InFlightWatch watch(state.FramesInFlight);
  m.threadsStart = ThreadCpu();
  const double cpuStart = ProcessCpuSeconds();
  const double wallStart = Now();
  std::thread feeder([&] {
    for (int i = 0; i < total; ++i) {
      const double wait = i * 0.04 - (Now() - wallStart);
      if (wait > 0) Sleep(static_cast<DWORD>(wait * 1000));
      auto frame = std::make_unique<VideoFrame>();
      frame->data = frames[i % frames.size()];
      frame->time = 1236434709u + static_cast<std::uint32_t>(i / 25);
      frame->time_stamp = static_cast<std::uint32_t>(4 * i);
      if (post(media_msg::kVideoFrame, 0, 1, std::move(frame))) {
        ++state.FramesInFlight;
        ++m.frames;
      }
    }
  });
  RunHostLoop(seconds);
  feeder.join();
  corvane::test::TestContainer::PumpUntil([&] { return state.FramesInFlight.load() == 0; }, 5000);
  m.cpu = ProcessCpuSeconds() - cpuStart;
  m.wall = Now() - wallStart;
  m.threadsEnd = ThreadCpu();
  m.mostInFlight = watch.Stop();
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace corvane;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int width = argc > 2 ? std::atoi(argv[2]) : 640;
  const int height = argc > 3 ? std::atoi(argv[3]) : 480;
  OleInitialize(nullptr);
  std::printf("window %dx%d\n", width, height);

  if (const char* list = std::getenv("CORVANE_CAMERA_PORTS")) {
    std::vector<int> ports;
    for (const char* p = list; *p;) {
      ports.push_back(std::atoi(p));
      const char* comma = std::strchr(p, ',');
      if (!comma) break;
      p = comma + 1;
    }
    const char* idle = std::getenv("CORVANE_IDLE_VIEWS");
    const bool ran = RunViews(ports, idle && std::strcmp(idle, "1") == 0, seconds, width, height);
    OleUninitialize();
    if (!ran) std::printf("the simulated cameras' video did not play\n");
    return ran ? 0 : 1;
  }

  const char* port = std::getenv("CORVANE_CAMERA_PORT");
  if (port) {
    Measured camera;
    if (!RunCamera(std::atoi(port), seconds, width, height, camera)) {
      std::printf("the simulated camera's video did not play\n");
      return 1;
    }
    Report("live path, 640x480 frames from the simulated camera at 25/s", camera);
  }

  std::vector<Bytes> frames;
  std::size_t bytes = 0;
  for (int i = 0; i < 25; ++i) {
    frames.push_back(CameraFrame(640, 480, i));
    bytes += frames.back().size();
  }
  char title[128];
  std::snprintf(title, sizeof title, "reference: the media thread alone, 640x480 frames of %.1f KB at 25/s",
                bytes / 25.0 / 1024.0);
  Report(title, RunInjected(frames, seconds, width, height));

  // References in the same run: decoding alone and painting alone, on this thread.
  const int refFrames = 250;
  double t0 = ThreadCpuSeconds();
  for (int i = 0; i < refFrames; ++i) {
    std::uint8_t* image = nullptr;
    std::uint16_t w = 0, h = 0;
    const Bytes& f = frames[i % frames.size()];
    DecodeJpegFrame(f.data(), static_cast<std::uint32_t>(f.size()), &image, &w, &h, false, false);
    FreeJpegImage(image);
  }
  const double decodeCpu = (ThreadCpuSeconds() - t0) / refFrames;
  double paintCpu = 0;
  {
    Embedded e(width, height);
    auto frame = std::make_unique<VideoFrame>();
    frame->data = frames[0];
    ThreadMessage start;
    start.message = media_msg::kVideoStartResult;
    e.control->PostToMedia(std::move(start));
    ThreadMessage m;
    m.message = media_msg::kVideoFrame;
    m.lParam = 1;
    m.wObject = std::move(frame);
    ++e.control->Core().State().FramesInFlight;
    e.control->PostToMedia(std::move(m));
    corvane::test::TestContainer::PumpUntil([&] { return e.control->Core().State().FramesInFlight.load() == 0; }, 5000);
    Sleep(100);
    t0 = ThreadCpuSeconds();
    for (int i = 0; i < refFrames; ++i) e.control->RepaintVideo();
    paintCpu = (ThreadCpuSeconds() - t0) / refFrames;
  }
  std::printf("reference, same run: decoding alone %.2f ms a frame, painting alone %.2f ms a frame\n",
              decodeCpu * 1000, paintCpu * 1000);
  OleUninitialize();
  return 0;
}
