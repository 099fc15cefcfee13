// The management session object on Windows: its start, stop and posting operations with their
// results, its end reported to the control window, what it was handed freed whether it used it
// or not, a result whose window is gone (or whose mailbox was closed) freed with what it carried,
// and a stop that ends an upload to a camera that stopped reading within its bound.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "corvane/control/ManagementThread.h"
#include "corvane/core/ControlMessages.h"
#include "tests/corvane/management/ManagementTestSupport.h"
#include "tests/support/LoopbackSockets.h"

namespace corvane::test {
namespace {

std::atomic<int> g_freed{0};

struct CountedBlock : BlockObject<BlockKind::Net2> {
  ~CountedBlock() override { ++g_freed; }
};

ThreadMessage SetNet2() {
  ThreadMessage m;
  m.message = management_msg::kSetNet2Params;
  m.wObject = std::make_unique<CountedBlock>();
  return m;
}

// A message-only window that records what the session posts to it.
class ResultWindow {
 public:
  ResultWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ManagementResultWindow";
    RegisterClassW(&wc);
    window_ = CreateWindowW(L"ManagementResultWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  }
  ~ResultWindow() {
    if (window_) DestroyWindow(window_);
  }
  HWND Handle() const { return window_; }
  // The next session message (1035 to 1062) within timeoutMs; message 0 when none came.
  MSG Next(DWORD timeoutMs = 5000) {
    const ULONGLONG start = GetTickCount64();
    MSG msg = {};
    while (GetTickCount64() - start < timeoutMs) {
      if (PeekMessageW(&msg, window_, window_msg::kFirst, window_msg::kLast, PM_REMOVE)) return msg;
      Sleep(5);
    }
    return MSG{};
  }

 private:
  HWND window_ = nullptr;
};

class WinsockUser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
};

using ManagementThread = WinsockUser;

TEST_F(ManagementThread, WithoutAThreadStopAndPostsAnswerWrongStateAndFree) {
  ResultWindow window;
  CManagementSession session(std::make_shared<WindowMailbox>(window.Handle()));
  g_freed = 0;
  EXPECT_EQ(session.Stop(), -11);
  EXPECT_EQ(session.Post(SetNet2()), -11);
  EXPECT_EQ(g_freed, 1);
}

TEST_F(ManagementThread, ARefusedConnectIsReportedAndTheEndedThreadRefusesPosts) {
  ResultWindow window;
  CManagementSession session(std::make_shared<WindowMailbox>(window.Handle()));
  std::string user = "admin", password = "secret";
  ASSERT_EQ(session.Start(loopback::LoopbackAddressNet(), loopback::PortNet(loopback::RefusingPort()), user, password),
            0);
  EXPECT_TRUE(user.empty());  // the account went to the thread; the caller's copies are wiped
  EXPECT_TRUE(password.empty());
  const MSG end = window.Next();
  EXPECT_EQ(end.message, window_msg::kManagementConnectResult);
  EXPECT_EQ(static_cast<std::int16_t>(end.wParam), -1);
  Sleep(100);  // the thread frees its queue and ends
  g_freed = 0;
  EXPECT_EQ(session.Post(SetNet2()), -10);
  EXPECT_EQ(g_freed, 1);
  EXPECT_EQ(session.Stop(), 0);
  EXPECT_EQ(session.Stop(), -11);
}

TEST_F(ManagementThread, StartWhileRunningIsRefusedAndStopEndsTheSessionBeforeLogin) {
  std::uint16_t port = 0;
  const CodecSocket listener = loopback::TcpListener(&port);  // accepts, never answers the login
  ResultWindow window;
  CManagementSession session(std::make_shared<WindowMailbox>(window.Handle()));
  std::string user = "a", password = "b";
  ASSERT_EQ(session.Start(loopback::LoopbackAddressNet(), loopback::PortNet(port), user, password), 0);
  const CodecSocket camera = loopback::Accept(listener, 5000);
  ASSERT_NE(camera, loopback::kInvalid);
  // A start refused while the thread runs wipes the account it was handed all the same.
  user = "operator7";
  password = "Pa55word!";
  const char* const userText = user.data();
  const char* const passwordText = password.data();
  EXPECT_EQ(session.Start(loopback::LoopbackAddressNet(), loopback::PortNet(port), user, password), -11);
  EXPECT_TRUE(user.empty());
  EXPECT_TRUE(password.empty());
  EXPECT_EQ(std::string(userText, 9), std::string(9, '\0'));  // the characters themselves, not only the length
  EXPECT_EQ(std::string(passwordText, 9), std::string(9, '\0'));
  // A quit ahead of a set: the session ends on the quit, and the set left in its queue is freed.
  g_freed = 0;
  ThreadMessage quit;
  quit.message = WM_QUIT;
  ASSERT_EQ(session.Post(std::move(quit)), 0);
  // On a busy machine the thread may have taken the quit already and refuse the set: it is freed
  // then as well.
  const int posted = session.Post(SetNet2());
  EXPECT_TRUE(posted == 0 || posted == -10) << posted;
  const MSG end = window.Next();
  EXPECT_EQ(end.message, window_msg::kManagementConnectResult);
  EXPECT_EQ(static_cast<std::int16_t>(end.wParam), -5);
  EXPECT_EQ(session.Stop(), 0);
  EXPECT_EQ(g_freed, 1);
  loopback::Close(camera);
  loopback::Close(listener);
}

ThreadMessage Net2Result() {
  ThreadMessage m;
  m.message = window_msg::kNet2Params;
  m.wObject = std::make_unique<CountedBlock>();
  return m;
}

TEST_F(ManagementThread, AResultForAWindowThatIsGoneOrClosedIsFreed) {
  HWND gone = nullptr;
  {
    ResultWindow window;
    gone = window.Handle();
  }
  g_freed = 0;
  EXPECT_FALSE(WindowMailbox(gone).Post(Net2Result()));
  EXPECT_EQ(g_freed, 1);
  ResultWindow window;
  WindowMailbox closed(window.Handle());
  closed.Close();
  EXPECT_FALSE(closed.Post(Net2Result()));
  EXPECT_EQ(g_freed, 2);
  EXPECT_TRUE(WindowMailbox(window.Handle()).Post(Net2Result()));
  EXPECT_EQ(g_freed, 2);  // delivered: it belongs to the window now
  const MSG delivered = window.Next();
  EXPECT_EQ(delivered.message, window_msg::kNet2Params);
  delete reinterpret_cast<HeapObject*>(delivered.wParam);
  EXPECT_EQ(g_freed, 3);
}

// The camera logs the session in, then reads nothing more: once the socket buffers are full, the
// upload's chunk send waits for it. Stop ends that wait (the quit, not the send's own 5-s bound),
// the session reports its end, and Stop returns within its bound.
TEST_F(ManagementThread, StopEndsAnUploadBlockedOnACameraThatStoppedReading) {
  const std::string path = ::testing::TempDir() + "mgmt_stalled_upload.bin";
  {
    std::ofstream out(path, std::ios::binary);
    const std::vector<char> block(1024 * 1024, '\x5a');
    for (int i = 0; i < 16; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  FakeCamera camera(4096);
  ResultWindow window;
  CManagementSession session(std::make_shared<WindowMailbox>(window.Handle()));
  std::string user = "admin", password = "secret";
  ASSERT_EQ(session.Start(loopback::LoopbackAddressNet(), camera.PortNet(), user, password), 0);
  ASSERT_TRUE(camera.Accept());
  camera.Login();
  const MSG login = window.Next();
  ASSERT_EQ(login.message, window_msg::kManagementConnectResult);
  ASSERT_EQ(static_cast<std::int16_t>(login.wParam), 0);
  ThreadMessage upgrade;
  upgrade.message = management_msg::kUpgradeSysWare;
  upgrade.wObject = std::make_unique<PathObject>(path);
  ASSERT_EQ(session.Post(std::move(upgrade)), 0);
  // Progress comes while the buffers take the chunks; a second without any means the send waits.
  int percent = -1;
  for (MSG m = window.Next(1000); m.message != 0; m = window.Next(1000)) {
    ASSERT_EQ(m.message, window_msg::kUpgradeProgress);
    ASSERT_EQ(static_cast<std::int16_t>(m.wParam), 0);
    percent = static_cast<int>(m.lParam);
  }
  ASSERT_GE(percent, 0) << "the upload never started";
  ASSERT_LT(percent, 100) << "the whole file fitted into the socket buffers";

  const ULONGLONG asked = GetTickCount64();
  EXPECT_EQ(session.Stop(), 0);
  const ULONGLONG took = GetTickCount64() - asked;
  std::printf("stop during an upload blocked at %d%% took %llu ms\n", percent, took);
  EXPECT_LT(took, static_cast<ULONGLONG>(kManagementStopBoundMs));
  // The thread posted its end before it ended: the report waits in the window's queue. A quit
  // after login ends the session regularly (0); a send that ran into its own bound would end it
  // with the socket error instead.
  MSG end = window.Next(500);
  while (end.message == window_msg::kUpgradeProgress) {
    EXPECT_EQ(static_cast<std::int16_t>(end.wParam), 0) << "the upload failed instead of being stopped";
    end = window.Next(500);
  }
  EXPECT_EQ(end.message, window_msg::kManagementDisconnected);
  EXPECT_EQ(static_cast<std::int16_t>(end.wParam), 0);
  EXPECT_EQ(session.Stop(), -11);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace corvane::test
