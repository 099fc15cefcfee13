// The control's video window under Wine, with the control made in this process so that the test
// can hand frames to its media thread as the live-view session does: the picture painted into
// the window (pixels read back), the on-screen text and focus frame, the PTZ grid with its
// events and cursors, full screen, recordings written by the media thread, and snapshots.
#include <gtest/gtest.h>

#include <windowsx.h>

#include <cstring>

#include "corvane/control/CorvaneCtrl.h"
#include "corvane/control/CorvaneIds.h"
#include "corvane/control/ResolvedPaths.h"
#include "corvane/core/ControlMessages.h"
#include "corvane/media/JpegFrame.h"
#include "tests/corvane/control/TestContainer.h"
#include "tests/corvane/control/WindowPixels.h"
#include "tests/corvane/record/RecordTestSupport.h"

namespace corvane::test {
namespace {

// A picture of flat blocks of 16 x 16 pixels, each of its own colour, coded as JPEG.
Bytes BlockJpeg(int width, int height, int seed) {
  Bytes yuv(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int block = (y / 16) * 31 + (x / 16) * 7 + seed;
      std::uint8_t* p = &yuv[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(40 + (block * 37) % 170);
      p[1] = static_cast<std::uint8_t>(90 + (block * 11) % 80);
      p[2] = static_cast<std::uint8_t>(170 - (block * 13) % 80);
    }
  return EncodeYuv(yuv, width, height);
}

class VideoWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OleInitialize(nullptr); }
  void SetUp() override {
    UseUtc();
    IOleObject* object = nullptr;
    ASSERT_EQ(CreateCorvaneCtrl(nullptr, IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
    control = static_cast<CCorvaneCtrl*>(object);
    ASSERT_EQ(container.Create(object, kDiidDCorvaneEvents), S_OK);
    window = container.ControlWindow();
    ASSERT_NE(window, nullptr);
    // Painting reaches the screen only for a visible window.
    ShowWindow(container.HostWindow(), SW_SHOWNOACTIVATE);
    UpdateWindow(container.HostWindow());
  }
  ControlState& State() { return control->Core().State(); }

  void ToMedia(unsigned message, std::intptr_t w = 0, std::intptr_t l = 0, HeapObjectPtr object = nullptr) {
    ThreadMessage m;
    m.message = message;
    m.wParam = w;
    m.lParam = l;
    m.wObject = std::move(object);
    ASSERT_TRUE(control->PostToMedia(std::move(m)));
  }
  void Frame(const Bytes& jpeg, std::uint32_t timeStamp, std::uint32_t time = 1236434709) {
    auto frame = std::make_unique<VideoFrame>();
    frame->data = jpeg;
    frame->time = time;
    frame->time_stamp = timeStamp;
    ++State().FramesInFlight;
    ToMedia(media_msg::kVideoFrame, 0, 1, std::move(frame));
  }
  // Waits, handling the window's messages, until the media thread shows a frame of that width.
  bool WaitShown(const Bytes& jpeg) {
    return TestContainer::PumpUntil([&] {
      std::lock_guard<std::mutex> lock(State().FrameLock);
      return State().Picture.frame && State().Picture.frame->data == jpeg;
    });
  }
  void Resize(int width, int height) {
    IOleInPlaceObject* inPlace = nullptr;
    container.Object()->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace));
    const RECT r = {10, 10, 10 + width, 10 + height};
    inPlace->SetObjectRects(&r, &r);
    inPlace->Release();
  }
  void PostToWindow(UINT message, WPARAM w, LPARAM l) { PostMessageW(window, message, w, l); }

  TestContainer container;
  CCorvaneCtrl* control = nullptr;
  HWND window = nullptr;
};

TEST_F(VideoWindow, ShowsTheCamerasPictureStretchedIntoTheWindow) {
  ToMedia(media_msg::kVideoStartResult, 0);
  // 64 x 48 and 162 x 120: rows of 162 * 3 bytes are no multiple of 4.
  for (const auto& size : {std::pair<int, int>{64, 48}, {162, 120}}) {
    const Bytes jpeg = BlockJpeg(size.first, size.second, size.first);
    Frame(jpeg, 0);
    ASSERT_TRUE(WaitShown(jpeg));
    ExpectPictureFillsWindow(window, Decoded(jpeg));
    const Pixels shown = ReadWindow(window);
    ASSERT_EQ(shown.width, 320);
    EXPECT_EQ(shown.At(0, 0), 0xFFFFFFu);  // the focus frame without the focus: white
    EXPECT_EQ(shown.At(319, 239), 0xFFFFFFu);
  }
  // A new window size: the picture fills it again.
  Resize(200, 100);
  const Bytes jpeg = BlockJpeg(64, 48, 3);
  Frame(jpeg, 4);
  ASSERT_TRUE(WaitShown(jpeg));
  ASSERT_EQ(ReadWindow(window).width, 200);
  ExpectPictureFillsWindow(window, Decoded(jpeg));
}

// A black picture coded as JPEG.
Bytes BlackJpeg(int width, int height) {
  Bytes yuv(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < yuv.size(); i += 3) {
    yuv[i] = 0;
    yuv[i + 1] = yuv[i + 2] = 128;
  }
  return EncodeYuv(yuv, width, height);
}

// Pixels of one colour inside a rectangle, and the leftmost column that has one.
struct Found {
  int count = 0;
  int leftmost = 1 << 30;
};
Found FindColour(const Pixels& p, std::uint32_t rgb, int left, int top, int right, int bottom) {
  Found f;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (p.At(x, y) == rgb) {
        ++f.count;
        if (x < f.leftmost) f.leftmost = x;
      }
  return f;
}

TEST_F(VideoWindow, OnScreenTextInItsColourAndTheFocusFrame) {
  // Without a picture: black inside the white frame, and no text whatever OSD says.
  State().OSD = 4;
  control->RepaintVideo();
  Pixels shown = ReadWindow(window);
  EXPECT_EQ(FindColour(shown, 0x000000, 1, 1, 319, 239).count, 318 * 238);
  EXPECT_EQ(shown.At(0, 120), 0xFFFFFFu);

  ToMedia(media_msg::kVideoStartResult, 0);
  const Bytes black = BlackJpeg(320, 240);
  VARIANT name = TextArg(L"cam");
  container.Put(L"DefaultFileName", name);
  VariantClear(&name);
  const struct {
    std::int16_t osd;
    std::uint32_t rgb;  // the text colour as 0xRRGGBB
  } colours[] = {{4, 0xFFFFFF}, {2, 0xFAE13C}, {3, 0xFA0000}, {7, 0x0000FF}};
  std::uint32_t t = 0;
  for (const auto& c : colours) {
    State().OSD = c.osd;
    Frame(black, t += 4);
    ASSERT_TRUE(WaitShown(black));
    // The media thread's own paint may still be under way: read once it has drawn the text.
    TestContainer::PumpUntil([&] {
      shown = ReadWindow(window);
      return FindColour(shown, c.rgb, 250, 1, 319, 30).count > 0 && FindColour(shown, c.rgb, 100, 200, 319, 239).count > 0;
    }, 3000);
    // The status line at the bottom right, DefaultFileName at the top right.
    EXPECT_GT(FindColour(shown, c.rgb, 100, 200, 319, 239).count, 20) << c.osd;
    EXPECT_GT(FindColour(shown, c.rgb, 250, 1, 319, 30).count, 5) << c.osd;
    EXPECT_EQ(FindColour(shown, c.rgb, 1, 40, 319, 190).count, 0) << c.osd;
  }
  // The states in front of the time make the line longer to the left.
  State().OSD = 4;
  control->RepaintVideo();
  const int plain = FindColour(ReadWindow(window), 0xFFFFFF, 1, 200, 319, 239).leftmost;
  State().AlarmState = 1;
  State().RecordStatus = 2;
  control->RepaintVideo();
  const int withStates = FindColour(ReadWindow(window), 0xFFFFFF, 1, 200, 319, 239).leftmost;
  EXPECT_LT(withStates + 60, plain);
  // OSD 0: no text at all.
  State().OSD = 0;
  control->RepaintVideo();
  shown = ReadWindow(window);
  EXPECT_EQ(FindColour(shown, 0xFFFFFF, 1, 1, 319, 239).count, 0);
  // The focus frame turns yellow with the focus.
  VARIANT none;
  ASSERT_EQ(container.Call(L"SetFocus", {LongArg(1)}, &none), S_OK);
  shown = ReadWindow(window);
  EXPECT_EQ(shown.At(0, 0), 0xFAE13Cu);
  EXPECT_EQ(shown.At(160, 239), 0xFAE13Cu);
  // Video stopped: black again.
  ToMedia(media_msg::kVideoStopped, 0);
  ASSERT_TRUE(TestContainer::PumpUntil([&] { return State().VideoStatus == 0 && !container.Events().empty(); }));
  TestContainer::PumpUntil([&] {
    std::lock_guard<std::mutex> lock(State().FrameLock);
    return !State().Picture.image;
  });
  shown = ReadWindow(window);
  EXPECT_EQ(FindColour(shown, 0x000000, 1, 1, 319, 239).count, 318 * 238);
}

LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

std::vector<std::wstring> PtzEvents(const std::vector<ReceivedEvent>& events) {
  std::vector<std::wstring> out;
  for (const ReceivedEvent& e : events)
    out.push_back(e.dispid == 20 ? L"focus" : e.dispid == 28 ? L"ptz " + e.args.at(0) : L"other");
  return out;
}

TEST_F(VideoWindow, PtzGridFiresDirectionsAndStopsAndShowsArrows) {
  Resize(300, 240);
  // The grid needs PTZOnScreen, its own switch (right double-click) and a connected live view.
  PostToWindow(1025, 0, 1);
  TestContainer::PumpUntil([&] { return State().MonitorStatus == 2; });
  container.Put(L"PTZOnScreen", ShortArg(1));
  container.Events().clear();
  auto press = [&](int x, int y) {
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
    SendMessageW(window, WM_LBUTTONUP, 0, Point(x, y));
  };
  press(50, 50);  // grid switched off: focus only
  EXPECT_EQ(PtzEvents(container.Events()), std::vector<std::wstring>{L"focus"});
  SendMessageW(window, WM_RBUTTONDBLCLK, MK_RBUTTON, Point(10, 10));
  ASSERT_EQ(State().PtzGridActive.load(), 1);
  container.Events().clear();
  SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));  // the standard arrow
  const HCURSOR standard = GetCursor();
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, Point(50, 50));
  const HCURSOR upLeft = GetCursor();
  SendMessageW(window, WM_LBUTTONUP, 0, Point(50, 50));
  press(150, 120);  // centre: no direction, the release still stops, the cursor stays
  EXPECT_EQ(GetCursor(), upLeft);
  press(100, 50);   // on the line x = w3: no cell
  SendMessageW(window, WM_MOUSEMOVE, 0, Point(250, 200));  // cell 9: its arrow, no event
  const HCURSOR downRight = GetCursor();
  EXPECT_EQ(PtzEvents(container.Events()),
            (std::vector<std::wstring>{L"ptz s:1", L"focus", L"ptz s:0", L"focus", L"ptz s:0", L"focus", L"ptz s:0"}));
  EXPECT_NE(upLeft, standard);
  EXPECT_NE(upLeft, nullptr);
  EXPECT_NE(downRight, upLeft);
  EXPECT_NE(downRight, nullptr);

  // A press that told a direction is followed by the stop when the capture goes elsewhere, and
  // when the live view ends before the release.
  container.Events().clear();
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, Point(250, 50));
  SetCapture(container.HostWindow());
  ReleaseCapture();
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, Point(50, 200));
  PostToWindow(1026, 0, 0);
  TestContainer::PumpUntil([&] { return State().MonitorStatus == 0; });
  SendMessageW(window, WM_LBUTTONUP, 0, Point(50, 200));
  EXPECT_EQ(PtzEvents(container.Events()), (std::vector<std::wstring>{L"ptz s:3", L"focus", L"ptz s:0", L"ptz s:7",
                                                                       L"focus", L"other", L"ptz s:0"}));
  // Grid not live any more: presses give the focus only, releases nothing.
  container.Events().clear();
  press(50, 50);
  EXPECT_EQ(PtzEvents(container.Events()), std::vector<std::wstring>{L"focus"});
}

// A host that lets go of the control inside the event of a press (the PTZ direction) while the
// press still has the focus to give: the handler must finish on a control that still exists.
TEST_F(VideoWindow, HostReleasingTheControlInsideAMouseEventIsSafe) {
  Resize(300, 240);
  PostToWindow(1025, 0, 1);
  TestContainer::PumpUntil([&] { return State().MonitorStatus == 2; });
  container.Put(L"PTZOnScreen", ShortArg(1));
  SendMessageW(window, WM_RBUTTONDBLCLK, MK_RBUTTON, Point(10, 10));
  ASSERT_EQ(State().PtzGridActive.load(), 1);
  container.Events().clear();
  container.OnEvent([&](DISPID dispid) {
    if (dispid == 28) container.Destroy();  // OnPTZOnScreen: the host's last reference goes
  });
  control = nullptr;
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, Point(50, 50));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(PtzEvents(container.Events()), std::vector<std::wstring>{L"ptz s:1"});
}

// The media and audio threads that the window started are the control's MediaThreadId and
// AudioThreadId: two running threads of this process, neither of them the host's.
TEST_F(VideoWindow, WorkerThreadIdsAreTheControlsFields) {
  const DWORD media = State().MediaThreadId, audio = State().AudioThreadId;
  EXPECT_NE(media, 0u);
  EXPECT_NE(audio, 0u);
  EXPECT_NE(media, audio);
  for (DWORD id : {media, audio}) {
    EXPECT_NE(id, GetCurrentThreadId());
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
    ASSERT_NE(thread, nullptr) << id;
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << id;
    CloseHandle(thread);
  }
  // A thread message to the media thread's id reaches the media thread: it answers a video start
  // result with the window message that fires OnPlayVideoResult.
  ASSERT_TRUE(PostThreadMessageW(media, media_msg::kVideoStartResult, static_cast<WPARAM>(-2), 0));
  EXPECT_TRUE(TestContainer::PumpUntil([&] {
    for (const auto& e : container.Events())
      if (e.dispid == 3 && e.args == std::vector<std::wstring>{L"s:-2"}) return true;
    return false;
  }));
}

TEST_F(VideoWindow, DoubleClickSwitchesFullScreenAndBack) {
  RECT before;
  GetWindowRect(window, &before);
  const LONG_PTR styleBefore = GetWindowLongPtrW(window, GWL_STYLE);
  SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(5, 5));
  EXPECT_EQ(State().InFullScreen.load(), 1);
  EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow());
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_POPUP);
  EXPECT_FALSE(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT full;
  GetWindowRect(window, &full);
  EXPECT_EQ(full.left, 0);
  EXPECT_EQ(full.top, 0);
  EXPECT_EQ(full.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(full.bottom, GetSystemMetrics(SM_CYSCREEN));
  SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(5, 5));
  EXPECT_EQ(State().InFullScreen.load(), 0);
  EXPECT_EQ(GetParent(window), container.HostWindow());
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE), styleBefore);
  EXPECT_FALSE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT after;
  GetWindowRect(window, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  // Locked: nothing happens.
  container.Put(L"FullScreenEnabled", BoolArg(true));
  SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(5, 5));
  EXPECT_EQ(State().InFullScreen.load(), 0);
  EXPECT_EQ(GetParent(window), container.HostWindow());
  // The control can be destroyed while in full screen.
  container.Put(L"FullScreenEnabled", BoolArg(false));
  SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(5, 5));
  EXPECT_EQ(State().InFullScreen.load(), 1);
  container.Destroy();
  EXPECT_FALSE(IsWindow(window));
}

// The Unix name of a Windows path when running under Wine (its own helper), else empty.
std::string UnixName(const std::string& path) {
  using Convert = char*(CDECL*)(LPCWSTR);
  auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!convert) return {};
  const std::wstring wide(path.begin(), path.end());
  char* name = convert(wide.c_str());
  if (!name) return {};
  std::string out(name);
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// Runs a Unix program under Wine and waits for it.
bool RunUnix(std::string command) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  const bool ended = WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0;
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return ended;
}

// Makes a folder link. Wine's own link call does not make one, so under Wine the link is a Unix
// symbolic link made with ln, which Wine follows as Windows follows a link.
bool MakeFolderLink(const std::string& link, const std::string& target) {
  const std::string unixTarget = UnixName(target);
  if (unixTarget.empty()) {
    const std::wstring wideLink(link.begin(), link.end()), wideTarget(target.begin(), target.end());
    return CreateSymbolicLinkW(wideLink.c_str(), wideTarget.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
  }
  // The link's folder exists, the link itself not yet: name it through its folder.
  const std::size_t cut = link.find_last_of('\\');
  const std::string unixLink = UnixName(link.substr(0, cut)) + "/" + link.substr(cut + 1);
  RunUnix("Z:\\bin\\ln -s " + unixTarget + " " + unixLink);
  return TestContainer::PumpUntil([&] { return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES; }, 5000);
}

// A folder of this test run under the temporary folder; removed, links and all, at the end
// (without following the links).
class ScratchRoot {
 public:
  ScratchRoot() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static int count = 0;
    path_ = std::string(temp) + "corvane_window_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++count);
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~ScratchRoot() {
    const std::string unixPath = UnixName(path_);
    if (!unixPath.empty()) RunUnix("Z:\\bin\\rm -rf " + unixPath);
    else std::system(("rmdir /s /q \"" + path_ + "\" >nul 2>&1").c_str());
  }
  // A new folder inside, without a trailing separator.
  std::string Folder(const std::string& name) const {
    const std::string folder = path_ + "\\" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
  }

 private:
  std::string path_;
};

class Recording : public VideoWindow {
 protected:
  void SetUp() override {
    VideoWindow::SetUp();
    folder = root.Folder("rec");
    outside = root.Folder("outside");
    State().RecordPath = folder;
    State().AlarmRecordPath = root.Folder("alarm");
    ToMedia(media_msg::kVideoStartResult, 0);
    ToMedia(media_msg::kAudioStartResult, 0);
    ASSERT_TRUE(TestContainer::PumpUntil([&] { return State().VideoStatus == 2 && State().AudioStatus == 2; }));
    container.Events().clear();
  }
  short CallShort(const wchar_t* name, std::vector<VARIANT> args = {}) {
    VARIANT result;
    EXPECT_EQ(container.Call(name, std::move(args), &result), S_OK) << name;
    return V_I2(&result);
  }
  short CallWithPath(const wchar_t* name, const std::string& path) {
    VARIANT arg = TextArg(std::wstring(path.begin(), path.end()).c_str());
    const short r = CallShort(name, {arg});
    VariantClear(&arg);
    return r;
  }
  bool WaitEvent(DISPID id) {
    return TestContainer::PumpUntil([&] {
      for (const ReceivedEvent& e : container.Events())
        if (e.dispid == id) return true;
      return false;
    });
  }
  void Audio(std::uint32_t timeStamp) {
    auto frame = std::make_unique<AudioFrame>();
    frame->data.assign(640, 0x31);
    frame->time_stamp = timeStamp;
    ToMedia(media_msg::kAudioFrame, 0, 1, std::move(frame));
  }

  ScratchRoot root;
  std::string folder, outside;
};

TEST_F(Recording, TheMediaThreadRecordsIntoPartsInsideTheRecordingFolder) {
  ASSERT_EQ(CallWithPath(L"StartRecord2", folder + "\\cam.avi"), 0);
  ASSERT_TRUE(WaitEvent(10));  // OnStartRecordResult
  EXPECT_EQ(container.Events().back().args, std::vector<std::wstring>{L"s:0"});
  EXPECT_EQ(State().RecordStatus.load(), 2);
  std::vector<Bytes> sent;
  for (int i = 0; i < 10; ++i) {
    sent.push_back(BlockJpeg(64, 48, i));
    Frame(sent.back(), 100 + 4 * i);
    Audio(100 + 4 * i);
  }
  ASSERT_EQ(CallShort(L"StopRecord"), 0);
  EXPECT_EQ(State().RecordStatus.load(), 0);
  ASSERT_TRUE(WaitEvent(11));  // OnRecordStopped
  EXPECT_EQ(container.Events().back().args, std::vector<std::wstring>{L"s:0"});
  const AviInfo info = ReadAvi(ReadWholeFile(folder + "\\cam.Avi"));
  ASSERT_TRUE(info.ok);
  ASSERT_EQ(info.streams.size(), 2u);
  EXPECT_EQ(info.Samples("00dc"), sent);
  EXPECT_EQ(info.streams[1].length, 3200u);

  // Recording again under the same name leaves the first file alone.
  const Bytes first = ReadWholeFile(folder + "\\cam.Avi");
  container.Events().clear();
  ASSERT_EQ(CallWithPath(L"StartRecord2", folder + "\\cam.avi"), 0);
  Frame(sent[0], 500);
  ASSERT_EQ(CallShort(L"StopRecord"), 0);
  ASSERT_TRUE(WaitEvent(11));
  EXPECT_TRUE(Exists(folder + "\\cam_1.Avi"));
  EXPECT_EQ(ReadWholeFile(folder + "\\cam.Avi"), first);

  // A part that cannot be created ends the recording with a file error.
  container.Events().clear();
  ASSERT_EQ(CallWithPath(L"StartRecord2", folder + "\\missing\\cam.avi"), 0);
  Frame(sent[0], 600);
  ASSERT_TRUE(WaitEvent(11));
  EXPECT_EQ(container.Events().back().args, std::vector<std::wstring>{L"s:-8"});
  EXPECT_EQ(State().RecordStatus.load(), 0);
}

TEST_F(Recording, PageChosenPathsOutsideTheFoldersAreRefused) {
  const Bytes jpeg = BlockJpeg(64, 48, 1);
  Frame(jpeg, 0);
  ASSERT_TRUE(WaitShown(jpeg));
  const std::string escape = folder + "\\..\\outside\\x";
  const struct {
    std::string path;
    short result;
  } cases[] = {
      {folder + "\\snap.jpg", 0},
      {folder + "\\SUB\\..\\snap2.jpg", 0},
      {escape + ".jpg", -8},
      {outside + "\\snap.jpg", -8},
      {folder + "_other\\snap.jpg", -8},
      {folder + "\\NUL", -8},
      {"snap.jpg", -8},
  };
  for (const auto& c : cases) EXPECT_EQ(CallWithPath(L"Photo2", c.path), c.result) << c.path;
  EXPECT_EQ(ReadWholeFile(folder + "\\snap.jpg"), jpeg);
  EXPECT_EQ(ReadWholeFile(folder + "\\snap2.jpg"), jpeg);
  EXPECT_FALSE(Exists(escape + ".jpg"));
  EXPECT_FALSE(Exists(outside + "\\snap.jpg"));
  // Only a regular file is written: a folder of that name is not.
  CreateDirectoryA((folder + "\\dir.jpg").c_str(), nullptr);
  EXPECT_EQ(CallWithPath(L"Photo2", folder + "\\dir.jpg"), -8);
  // Recordings: the same rule, and RecordStatus stays off.
  EXPECT_EQ(CallWithPath(L"StartRecord2", escape + ".avi"), -8);
  EXPECT_EQ(State().RecordStatus.load(), 0);
  // A link inside the folder that leads outside it does not let the page out.
  ASSERT_TRUE(MakeFolderLink(folder + "\\link", outside));
  FILE* probe = std::fopen((outside + "\\probe").c_str(), "wb");
  ASSERT_TRUE(probe);
  std::fclose(probe);
  ASSERT_TRUE(Exists(folder + "\\link\\probe"));  // the link does lead outside
  EXPECT_EQ(CallWithPath(L"Photo2", folder + "\\link\\snap.jpg"), -8);
  EXPECT_EQ(CallWithPath(L"StartRecord2", folder + "\\link\\cam.avi"), -8);
  EXPECT_FALSE(Exists(outside + "\\snap.jpg"));
}

// Page paths in a form that is not a plain path on a local drive are refused by their text: -8,
// and not one file-system call (a share would make the computer connect out with the user's
// credentials, a device or pipe would be opened).
TEST_F(Recording, RefusedPathFormsNeverReachTheFileSystem) {
  const Bytes jpeg = BlockJpeg(64, 48, 2);
  Frame(jpeg, 0);
  ASSERT_TRUE(WaitShown(jpeg));
  const std::string forms[] = {
      "\\\\127.0.0.1\\share\\x.jpg", "//127.0.0.1/share/x.jpg", "\\\\.\\C:\\x.jpg", "\\\\?\\" + folder + "\\x.jpg",
      "\\\\.\\pipe\\corvane", "\\\\?\\UNC\\127.0.0.1\\share\\x.jpg", folder + "\\x.jpg:hidden",
      folder + "\\x.jpg::$DATA", folder + "\\COM1.jpg", folder + "\\CONOUT$", folder + "\\x.jpg.", "x.jpg", "C:x.jpg",
      "\\x.jpg", folder + "\\*.jpg"};
  for (const std::string& form : forms) {
    const unsigned long before = PathFileSystemCalls();
    EXPECT_EQ(CallWithPath(L"Photo2", form), -8) << form;
    EXPECT_EQ(CallWithPath(L"StartRecord2", form), -8) << form;
    EXPECT_EQ(PathFileSystemCalls() - before, 0u) << form;
  }
  EXPECT_EQ(State().RecordStatus.load(), 0);
  // A plain local path does reach it, and is written.
  const unsigned long before = PathFileSystemCalls();
  EXPECT_EQ(CallWithPath(L"Photo2", folder + "\\snap.jpg"), 0);
  EXPECT_GT(PathFileSystemCalls() - before, 0u);
  EXPECT_EQ(ReadWholeFile(folder + "\\snap.jpg"), jpeg);
}

// The recording's folder is replaced by a link that leads outside after StartRecord2 checked it:
// the next part is not created through the link, and the recording ends with a file error.
TEST_F(Recording, AFolderReplacedByALinkAfterTheStartIsNotFollowed) {
  const std::string sub = root.Folder("rec\\sub");
  ASSERT_EQ(CallWithPath(L"StartRecord2", sub + "\\cam.avi"), 0);
  ASSERT_TRUE(WaitEvent(10));  // OnStartRecordResult
  ASSERT_EQ(container.Events().back().args, std::vector<std::wstring>{L"s:0"});
  Frame(BlockJpeg(64, 48, 0), 100);
  // The open part is not shared: its name is looked up, not opened.
  ASSERT_TRUE(TestContainer::PumpUntil(
      [&] { return GetFileAttributesA((sub + "\\cam.Avi").c_str()) != INVALID_FILE_ATTRIBUTES; }));
  // A new video start closes the part: the next frame opens the next one.
  ToMedia(media_msg::kVideoStartResult, 0);
  ASSERT_TRUE(WaitEvent(3));  // OnPlayVideoResult: the part is closed
  ASSERT_TRUE(MoveFileA(sub.c_str(), (sub + "_moved").c_str()));
  ASSERT_TRUE(MakeFolderLink(sub, outside));
  Frame(BlockJpeg(64, 48, 1), 104);
  ASSERT_TRUE(WaitEvent(11));  // OnRecordStopped
  EXPECT_EQ(container.Events().back().args, std::vector<std::wstring>{L"s:-8"});
  EXPECT_EQ(State().RecordStatus.load(), 0);
  EXPECT_FALSE(Exists(outside + "\\cam_1.Avi"));
  EXPECT_FALSE(Exists(outside + "\\cam.Avi"));
  EXPECT_TRUE(Exists(sub + "_moved\\cam.Avi"));
}

}  // namespace
}  // namespace corvane::test
