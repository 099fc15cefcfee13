/*
 * Checks that message boxes, file dialogs and modal forms can be answered by code instead of a
 * person. A hook replaces the message box or file dialog outright, while the modal hook only
 * queues window messages that the running modal loop then handles. Hooks stay installed after the
 * call that used them, so each test that sets one puts nullptr back before it ends.
 */
#include "wendle/win/Layer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "wendle/win/Form.h"
#include "wendle/win/StdCtrls.h"

namespace {

using namespace wendle::ui;

TEST(Dialogs, MessageBoxHookAnswers) {
  std::string text, caption;
  unsigned style = 0;
  SetMessageBoxHook([&](const std::string& t, const std::string& c, unsigned s) {
    text = t;
    caption = c;
    style = s;
    return IDNO;
  });
  EXPECT_EQ(ShowMessageBox("Continue?", "Error", MB_YESNO | MB_ICONHAND), IDNO);
  // The hook holds references to this test's locals, so it must be gone before they are.
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(text, "Continue?");
  EXPECT_EQ(caption, "Error");
  // MB_YESNO is 4 and MB_ICONHAND is 16, so the combined style reaches the hook unchanged as 20.
  EXPECT_EQ(style, 20u);
}

// The real message box, answered from a helper thread that finds the dialog window.
TEST(Dialogs, RealMessageBoxCanBeAnsweredFromAnotherThread) {
  std::atomic<bool> done{false};
  std::thread answer([&] {
    // 200 tries 25 ms apart give the box about five seconds to appear.
    for (int i = 0; i < 200 && !done; ++i) {
      HWND box = FindWindowA("#32770", "Wendle test box");
      if (box) {
        // A click on Yes reaches the dialog as WM_COMMAND with the button's id. Posting it leaves
        // the handling to the thread that owns the box.
        PostMessageA(box, WM_COMMAND, IDYES, 0);
        return;
      }
      Sleep(25);
    }
  });
  const int result = ShowMessageBox("Answer me", "Wendle test box", MB_YESNO | MB_ICONHAND);
  // Set before the join, so a helper still searching leaves its loop early.
  done = true;
  answer.join();
  EXPECT_EQ(result, IDYES);
}

TEST(Dialogs, FileDialogHookFillsTheName) {
  TForm form(nullptr, "frmFiles");
  TSaveDialog save(&form, "SaveDialog1");
  save.Filter = "*.txt|*.txt";
  save.FileName = "ipcam.txt";
  // The hook's return value becomes Execute's, and the name it writes stays in FileName.
  SetFileDialogHook([](TFileDialog& d) {
    EXPECT_TRUE(d.IsSave());
    EXPECT_EQ(d.FileName, "ipcam.txt");
    d.FileName = "C:\\out\\ipcam.txt";
    return true;
  });
  EXPECT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName, "C:\\out\\ipcam.txt");
  SetFileDialogHook([](TFileDialog&) { return false; });
  TOpenDialog open(&form, "OpenDialog1");
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(open.Class(), ComponentClass::OpenDialog);
  SetFileDialogHook(nullptr);
}

// An account-style dialog: the script fills it and presses OK; the modal loop ends with mrOk.
TEST(Dialogs, ModalFormIsScriptable) {
  Application().Initialize();
  TForm main(nullptr, "frmMain");
  Application().SetMainForm(&main);
  main.Show();
  {
    // The inner scope destroys the dialog while main is still alive, so main's component list can
    // be checked afterwards.
    TForm dialog(&main, "frmInputAuth", TFormBorder::bsDialog);
    dialog.SetPosition(TFormPosition::poOwnerFormCenter);
    auto* user = new TEdit(&dialog, &dialog, "edUser");
    auto* ok = new TButton(&dialog, &dialog, "btnOK", "OK");
    ok->ModalResult = mrOk;
    SetModalHook([](TForm& f) {
      EXPECT_FALSE(IsWindowEnabled(Application().MainForm()->Handle()));  // the owner waits
      static_cast<TEdit*>(f.FindComponent("edUser"))->SetText("admin");
      // Pressed through the window, as a user would: the click reaches the button's ModalResult.
      PostMessageA(static_cast<TButton*>(f.FindComponent("btnOK"))->Handle(), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    SetModalHook(nullptr);
    EXPECT_EQ(user->Text(), "admin");
    EXPECT_FALSE(dialog.Showing());
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
    (void)ok;
  }
  EXPECT_EQ(main.ComponentCount(), 0u);  // the dialog left its owner's list when freed
  // main is a local, so the application must drop its pointer before main is destroyed.
  Application().SetMainForm(nullptr);
}

TEST(Dialogs, ModalFormClosedByTheWindowMenuGivesCancel) {
  Application().Initialize();
  TForm dialog(nullptr, "frmUpgradeSoft", TFormBorder::bsDialog);
  // Posted rather than sent, so the close waits in the queue for the modal loop.
  SetModalHook([](TForm& f) { PostMessageA(f.Handle(), WM_CLOSE, 0, 0); });
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  SetModalHook(nullptr);
}

}  // namespace
