// A small host that lets a person watch the Corvane control at work (corvane/control/demo.sh runs
// it next to a simulated camera on loopback). The control sits in a visible top-level window; the
// host connects the live view, plays the video once the connection is up, prints every event it
// receives, takes a snapshot into the recording folder and, after the given seconds or when the
// window is closed, disconnects and prints what it saw. The control is made in this process, as
// the live tests make it, so that the host can tell which picture the window shows.
//
//   corvane_demo_host --port N [--user NAME] [--seconds S] [--screenshot WINDOWS_PATH.bmp]
//   The camera's password is read from CORVANE_DEMO_PASSWORD, so that no process list shows it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/control/CorvaneCtrl.h"
#include "corvane/control/CorvaneIds.h"
#include "tests/corvane/control/TestContainer.h"
#include "tests/corvane/control/WindowCapture.h"

namespace {

using corvane::test::ShortArg;
using corvane::test::TestContainer;
using corvane::test::TextArg;

constexpr int kWidth = 640, kHeight = 480;

struct Options {
  int port = 0;
  std::wstring user = L"admin";
  double seconds = 20;
  std::string screenshot;  // a BMP of the window, written before disconnecting
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--port") o.port = std::atoi(value.c_str());
    else if (name == "--user") o.user.assign(value.begin(), value.end());
    else if (name == "--seconds") o.seconds = std::atof(value.c_str());
    else if (name == "--screenshot") o.screenshot = value;
    else return false;
  }
  return o.port > 0 && o.port < 65536 && o.seconds > 0;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

// "OnMonitorConnectResult(0, 2)": the event's name and its arguments without their type marks.
std::string EventText(const std::wstring& name, const corvane::test::ReceivedEvent& e) {
  std::string text = Narrow(name) + "(";
  for (std::size_t i = 0; i < e.args.size(); ++i) {
    const std::wstring& arg = e.args[i];
    const std::size_t colon = arg.find(L':');
    text += (i ? ", " : "") + Narrow(colon == std::wstring::npos ? arg : arg.substr(colon + 1));
  }
  return text + ")";
}

short FirstArg(const corvane::test::ReceivedEvent& e) {
  if (e.args.empty()) return -1;
  const std::size_t colon = e.args[0].find(L':');
  return static_cast<short>(std::wcstol(e.args[0].c_str() + (colon == std::wstring::npos ? 0 : colon + 1), nullptr, 10));
}

// The host window's close box ends the demo instead of destroying the window under the control.
bool g_closeAsked = false;
WNDPROC g_hostProc = nullptr;
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_CLOSE) {
    g_closeAsked = true;
    return 0;
  }
  return CallWindowProcW(g_hostProc, window, message, w, l);
}

// A 24-bit BMP, bottom row first, rows padded to four bytes.
bool WriteBmp(const std::string& path, const corvane::test::Pixels& p) {
  const int row = (p.width * 3 + 3) & ~3;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + row * p.height;
  info.biSize = sizeof info;
  info.biWidth = p.width;
  info.biHeight = p.height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(&file, sizeof file, 1, f);
  std::fwrite(&info, sizeof info, 1, f);
  std::vector<unsigned char> line(row, 0);
  for (int y = p.height - 1; y >= 0; --y) {
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t v = p.At(x, y);
      line[x * 3] = v & 0xFF;
      line[x * 3 + 1] = (v >> 8) & 0xFF;
      line[x * 3 + 2] = (v >> 16) & 0xFF;
    }
    std::fwrite(line.data(), 1, line.size(), f);
  }
  return std::fclose(f) == 0;
}

class DemoHost {
 public:
  explicit DemoHost(const Options& o) : options_(o) {}

  int Run() {
    IOleObject* object = nullptr;
    if (FAILED(corvane::CreateCorvaneCtrl(nullptr, IID_IOleObject, reinterpret_cast<void**>(&object))) ||
        FAILED(container_.Create(object, corvane::kDiidDCorvaneEvents))) {
      std::printf("The control could not be made.\n");
      return 1;
    }
    control_ = static_cast<corvane::CCorvaneCtrl*>(object);
    ShowInWindow();
    container_.OnEvent([this](DISPID) { PrintLastEvent(); });
    Put(L"OSD", ShortArg(4));  // the status line in white over the picture
    std::printf("Calling MonitorConnect(\"127.0.0.1\", %d, \"%s\", <password>).\n", options_.port,
                Narrow(options_.user).c_str());
    const char* secret = std::getenv("CORVANE_DEMO_PASSWORD");
    const std::wstring password = secret ? std::wstring(secret, secret + std::strlen(secret)) : L"";
    connect_ = Call(L"MonitorConnect", {TextArg(L"127.0.0.1"), ShortArg(static_cast<short>(options_.port)),
                                        TextArg(options_.user.c_str()), TextArg(password.c_str())});
    std::printf("MonitorConnect returned %d.\n", connect_);
    std::fflush(stdout);
    if (connect_ == 0) Loop();
    if (!options_.screenshot.empty()) SaveWindow();
    if (container_.GetNumber(L"MonitorStatus") != 0) {
      std::printf("Calling MonitorDisconnect: it returned %d.\n", Call(L"MonitorDisconnect"));
      Pump(1000);  // the events of the ending sessions
    }
    PrintSummary();
    container_.Destroy();
    return connect_ == 0 && connected_ == 0 && video_ == 0 && frames_ > 0 ? 0 : 1;
  }

 private:
  void ShowInWindow() {
    const HWND host = container_.HostWindow();
    wchar_t title[80];
    std::swprintf(title, 80, L"Corvane demo - camera at 127.0.0.1:%d", options_.port);
    SetWindowTextW(host, title);
    RECT outer = {0, 0, kWidth, kHeight};
    AdjustWindowRect(&outer, GetWindowLongW(host, GWL_STYLE), FALSE);
    SetWindowPos(host, nullptr, 40, 40, outer.right - outer.left, outer.bottom - outer.top, SWP_NOZORDER);
    g_hostProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostWindowProc)));
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(container_.Object()->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
      const RECT r = {0, 0, kWidth, kHeight};
      inPlace->SetObjectRects(&r, &r);
      inPlace->Release();
    }
    ShowWindow(host, SW_SHOW);
    UpdateWindow(host);
  }

  short Call(const wchar_t* name, std::vector<VARIANT> args = {}) {
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = container_.Call(name, args, &result);
    for (VARIANT& a : args) VariantClear(&a);
    return SUCCEEDED(hr) && V_VT(&result) == VT_I2 ? V_I2(&result) : -1;
  }
  void Put(const wchar_t* name, VARIANT value) {
    container_.Put(name, value);
    VariantClear(&value);
  }

  void PrintLastEvent() {
    const auto& events = container_.Events();
    const auto names = container_.EventNames();
    std::printf("event %s\n", EventText(names.back(), events.back()).c_str());
    std::fflush(stdout);
  }

  // Reacts to the events as a page's script does, and counts the pictures the window shows.
  void Loop() {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(options_.seconds * 1000);
    ULONGLONG videoSince = 0;
    bool photoTaken = false, ended = false;
    while (!g_closeAsked && GetTickCount64() < end) {
      Pump(10);
      const auto names = container_.EventNames();
      for (; handled_ < names.size(); ++handled_) {
        const auto& e = container_.Events()[handled_];
        if (names[handled_] == L"OnMonitorConnectResult") {
          connected_ = FirstArg(e);
          if (connected_ == 0) std::printf("Calling PlayVideo: it returned %d.\n", video_ = Call(L"PlayVideo"));
        } else if (names[handled_] == L"OnPlayVideoResult") {
          video_ = FirstArg(e);
          if (video_ == 0) videoSince = GetTickCount64();
        } else if (names[handled_] == L"OnMonitorDisconnected") {
          ended = true;
        }
      }
      // A refused connection or video, or a session the camera ended, ends the demo early.
      if (ended || (connected_ != kUnknown && connected_ != 0) || (video_ != kUnknown && video_ != 0)) break;
      CountShownFrame();
      if (!photoTaken && videoSince && frames_ > 0 && GetTickCount64() - videoSince > 1000) {
        photoTaken = true;
        TakePhoto();
      }
    }
    if (g_closeAsked) std::printf("The window was closed.\n");
  }

  void CountShownFrame() {
    corvane::ControlState& state = control_->Core().State();
    std::lock_guard<std::mutex> lock(state.FrameLock);
    const corvane::VideoFrame* frame = state.Picture.frame.get();
    if (frame && (frames_ == 0 || frame->time_stamp != lastStamp_)) {
      ++frames_;
      lastStamp_ = frame->time_stamp;
    }
  }

  // Photo2 accepts only a path inside a recording folder: the snapshot goes into RecordPath.
  void TakePhoto() {
    VARIANT folder;
    VariantInit(&folder);
    if (FAILED(container_.Call(L"GetRecordPath", {}, &folder)) || V_VT(&folder) != VT_BSTR) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t name[64];
    std::swprintf(name, 64, L"\\corvane-demo-%04d%02d%02d-%02d%02d%02d.jpg", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    photo_ = std::wstring(V_BSTR(&folder)) + name;
    VariantClear(&folder);
    const short result = Call(L"Photo2", {TextArg(photo_.c_str())});
    std::printf("Calling Photo2(\"%s\"): it returned %d.\n", Narrow(photo_).c_str(), result);
    if (result != 0) photo_.clear();
  }

  void SaveWindow() {
    const HWND window = container_.ControlWindow();
    if (!window) return;
    control_->RepaintVideo();
    const bool saved = WriteBmp(options_.screenshot, corvane::test::ReadWindow(window));
    std::printf(saved ? "The window's picture is saved as %s.\n" : "The window's picture could not be saved as %s.\n",
                options_.screenshot.c_str());
  }

  void PrintSummary() {
    std::printf("Summary: MonitorConnect %d, connection result %d, video result %d, %d frames shown, "
                "MonitorStatus %ld, VideoStatus %ld.\n",
                connect_, connected_, video_, frames_, container_.GetNumber(L"MonitorStatus"),
                container_.GetNumber(L"VideoStatus"));
    // One line for the script that runs the demo.
    std::printf("RESULT connect=%d connected=%d video=%d frames=%d photo=%s\n", connect_, connected_, video_, frames_,
                Narrow(photo_).c_str());
    std::fflush(stdout);
  }

  static void Pump(DWORD ms) { TestContainer::PumpUntil([] { return false; }, ms); }

  Options options_;
  TestContainer container_;
  corvane::CCorvaneCtrl* control_ = nullptr;
  std::size_t handled_ = 0;
  static constexpr short kUnknown = -100;  // no answer (yet)
  short connect_ = kUnknown, connected_ = kUnknown, video_ = kUnknown;
  int frames_ = 0;
  std::uint32_t lastStamp_ = 0;
  std::wstring photo_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: corvane_demo_host --port N [--user NAME] [--seconds S] [--screenshot FILE.bmp]\n");
    return 2;
  }
  OleInitialize(nullptr);
  const int status = DemoHost(options).Run();
  OleUninitialize();
  return status;
}
