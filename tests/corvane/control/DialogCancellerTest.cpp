// The test container's dialog canceller takes this process's dialog only: the tests of a run go side
// by side on one Wine server, and another program's dialog may be open on the desktop.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/corvane/control/DialogCanceller.h"
#include "tests/corvane/control/OcxModule.h"

namespace corvane::test {
namespace {

// Waits up to 20 s for a visible top-level dialog with that caption.
HWND WaitForDialog(const std::wstring& caption) {
  for (int i = 0; i < 1000; ++i) {
    HWND dialog = FindWindowW(L"#32770", caption.c_str());
    if (dialog && IsWindowVisible(dialog)) return dialog;
    Sleep(20);
  }
  return nullptr;
}

TEST(DialogCanceller, CancelsThisProcesssDialogAndLeavesAnotherProgramsAlone) {
  const std::wstring theirCaption = L"Other program of " + std::to_wstring(GetCurrentProcessId());
  std::wstring command = L"\"" + WinePath(OTHER_PROGRAM_DIALOG_UNIX_PATH) + L"\" \"" + theirCaption + L"\"";
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION other = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &other));
  HWND theirs = WaitForDialog(theirCaption);
  ASSERT_NE(theirs, nullptr);

  // Should the canceller take the other program's dialog, this one is closed with OK after 15 s,
  // so that the test fails instead of hanging.
  std::atomic<bool> answered{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 750 && !answered; ++i) Sleep(20);
    if (!answered) PostMessageW(VisibleDialogOfThisProcess(), WM_COMMAND, IDOK, 0);
  });
  int answer = 0;
  {
    DialogCanceller canceller;
    Sleep(300);  // the canceller looks while only the other program's dialog is open
    answer = MessageBoxW(nullptr, L"This test's dialog", L"This process", MB_OKCANCEL);
    answered = true;
    EXPECT_TRUE(canceller.Found());
    EXPECT_EQ(canceller.Title(), L"This process");
  }
  watchdog.join();
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_TRUE(IsWindow(theirs) && IsWindowVisible(theirs)) << "the other program's dialog was closed";

  PostMessageW(theirs, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(WaitForSingleObject(other.hProcess, 20000), WAIT_OBJECT_0);
  CloseHandle(other.hThread);
  CloseHandle(other.hProcess);
}

}  // namespace
}  // namespace corvane::test
