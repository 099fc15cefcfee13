// Benchmark of the live path (not a test): 640 x 480 camera frames at 25 a second handed to the
// control's media thread as the live-view session hands them, decoded and painted into the
// window. It reports the process's CPU time per frame and its share of one core over the run,
// and, as references measured in the same run, the CPU time of decoding alone and of painting
// alone per frame.
//
//   LivePathBench [seconds] [window width] [window height]
#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "corvane/control/ControlMessages.h"
#include "corvane/control/CorvaneCtrl.h"
#include "corvane/control/CorvaneIds.h"
#include "corvane/media/JpegEncoder.h"
#include "corvane/media/JpegFrame.h"
#include "tests/corvane/control/TestContainer.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  using namespace corvane;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int windowWidth = argc > 2 ? std::atoi(argv[2]) : 640;
  const int windowHeight = argc > 3 ? std::atoi(argv[3]) : 480;
  OleInitialize(nullptr);

  std::vector<Bytes> frames;
  std::size_t bytes = 0;
  for (int i = 0; i < 25; ++i) {
    frames.push_back(CameraFrame(640, 480, i));
    bytes += frames.back().size();
  }

  IOleObject* object = nullptr;
  if (FAILED(CreateCorvaneCtrl(nullptr, IID_IOleObject, reinterpret_cast<void**>(&object)))) return 1;
  auto* control = static_cast<CCorvaneCtrl*>(object);
  test::TestContainer container;
  if (FAILED(container.Create(object, kDiidDCorvaneEvents))) return 1;
  SetWindowPos(container.HostWindow(), nullptr, 0, 0, windowWidth + 40, windowHeight + 60, SWP_NOMOVE | SWP_NOZORDER);
  ShowWindow(container.HostWindow(), SW_SHOWNOACTIVATE);
  IOleInPlaceObject* inPlace = nullptr;
  object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace));
  const RECT r = {10, 10, 10 + windowWidth, 10 + windowHeight};
  inPlace->SetObjectRects(&r, &r);
  inPlace->Release();
  ControlState& state = control->Core().State();
  state.OSD = 4;  // the status line is painted with every frame, as a page usually has it

  auto post = [&](unsigned message, std::intptr_t w, std::intptr_t l, HeapObjectPtr heap) {
    ThreadMessage m;
    m.message = message;
    m.wParam = w;
    m.lParam = l;
    m.wObject = std::move(heap);
    return control->PostToMedia(std::move(m));
  };
  post(media_msg::kVideoStartResult, 0, 0, nullptr);

  // The session's part: one frame every 40 ms, posted with the frames-in-flight count.
  std::atomic<bool> done{false};
  const DWORD hostThread = GetCurrentThreadId();
  std::atomic<int> posted{0}, mostInFlight{0};
  const int total = static_cast<int>(seconds * 25);
  const auto threadsStart = ThreadCpu();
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
        const int inFlight = ++state.FramesInFlight;
        if (inFlight > mostInFlight) mostInFlight = inFlight;
        ++posted;
      }
    }
    done = true;
    PostThreadMessageW(hostThread, WM_APP, 0, 0);
  });
  // The host thread handles the window's messages meanwhile, blocked in its message loop as a
  // page's thread is.
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_APP && msg.hwnd == nullptr) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  test::TestContainer::PumpUntil([&] { return state.FramesInFlight.load() == 0; }, 5000);
  const double wall = Now() - wallStart;
  const double cpu = ProcessCpuSeconds() - cpuStart;
  const auto threadsEnd = ThreadCpu();
  feeder.join();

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
  double highCpu = 0;
  // Decoding alone again on a thread of its own at the media thread's priority, one frame every
  // 40 ms as in the live path (the caches go cold between frames).
  std::thread high([&] {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    const double s0 = ThreadCpuSeconds();
    const double start = Now();
    for (int i = 0; i < 50; ++i) {
      const double wait = i * 0.04 - (Now() - start);
      if (wait > 0) Sleep(static_cast<DWORD>(wait * 1000));
      std::uint8_t* image = nullptr;
      std::uint16_t w = 0, h = 0;
      const Bytes& f = frames[i % frames.size()];
      DecodeJpegFrame(f.data(), static_cast<std::uint32_t>(f.size()), &image, &w, &h, false, false);
      FreeJpegImage(image);
    }
    highCpu = (ThreadCpuSeconds() - s0) / 50;
  });
  high.join();
  t0 = ThreadCpuSeconds();
  for (int i = 0; i < refFrames; ++i) control->RepaintVideo();
  const double paintCpu = (ThreadCpuSeconds() - t0) / refFrames;

  std::printf("live path: %d frames of 640x480 (%.1f KB average) at 25/s into a %dx%d window over %.1f s\n",
              posted.load(), bytes / 25.0 / 1024.0, windowWidth, windowHeight, wall);
  std::printf("  most frames in flight: %d (above 5 frames are shed)\n", mostInFlight.load());
  std::printf("  process CPU: %.2f ms a frame, %.1f%% of one core\n", cpu / posted.load() * 1000, cpu / wall * 100);
  std::printf("  reference, same run: decode alone %.2f ms a frame (%.2f ms at 25/s), paint alone %.2f ms a frame\n",
              decodeCpu * 1000, highCpu * 1000, paintCpu * 1000);
  std::printf("  CPU of the threads over the run (ms a frame; the busiest is the media thread):");
  for (const auto& [id, end] : threadsEnd) {
    double start = 0;
    for (const auto& [id0, s0] : threadsStart)
      if (id0 == id) start = s0;
    if (end - start > 0.001) std::printf(" %lu:%.2f", id, (end - start) / posted.load() * 1000);
  }
  std::printf("\n");
  container.Destroy();
  OleUninitialize();
  return 0;
}
