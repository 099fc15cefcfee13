// The upgrade dialog, the firmware file dialogs and the message boxes in the Chinese edition on a
// system whose ANSI code page is not 936 (the test prefix's): their texts read back through the
// Unicode window functions are Chinese; a chosen path outside ASCII survives its round through the
// dialog's edit box.
#include <fstream>
#include <memory>

#include "DialogReader.h"
#include "MainFormFixture.h"
#include "wendle/lang/StrResourceData.h"
#include "wendle/main/UpgradeSoft_Pellin.h"
#include "wendle/win/StrRes.h"
#include "wendle/win/WinText.h"

namespace {

using namespace mainform;

const std::wstring kChineseFilter = L"\x56FA\x4EF6\x5305\x6587\x4EF6 (*.bin)";  // firmware package files
const std::wstring kEnglishFilter = L"Firmware package files (*.bin)";

void InstallEdition(const std::string& code) {
  const bool cn = code == "cn";
  wendle::InstallLanguageTable(code,
                               reinterpret_cast<const char*>(cn ? wendle::kChineseLanguageTable
                                                                : wendle::kEnglishLanguageTable),
                               cn ? wendle::kChineseLanguageTableSize : wendle::kEnglishLanguageTableSize);
}

std::wstring WideText(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

class ChineseEditionTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    InstallEdition("cn");
    wendle::ApplyLanguage(*form_, "frmMain");
  }
  void TearDown() override {
    SetFileDialogHook(nullptr);
    InstallEdition("en");
    MainFormTest::TearDown();
  }
};

TEST_F(ChineseEditionTest, UpgradeDialogShowsChinese) {
  TfrmUpgradeSoft dialog(form_);
  EXPECT_EQ(WideText(dialog.Handle()), L"\x9009\x62E9\x56FA\x4EF6");
  EXPECT_EQ(WideText(dialog.Label1->Handle()), L"\x6E90\x6587\x4EF6:");
  EXPECT_EQ(WideText(dialog.RadioButton1->Handle()), L"\x7CFB\x7EDF\x56FA\x4EF6");
  EXPECT_EQ(WideText(dialog.RadioButton2->Handle()), L"\x5185\x5D4C\x7F51\x9875\x56FA\x4EF6");
  EXPECT_EQ(WideText(dialog.BitBtn2->Handle()), L"\x5347\x7EA7(&U)");
  EXPECT_EQ(WideText(dialog.BitBtn3->Handle()), L"\x9000\x51FA(&E)");
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog.BitBtn2->Handle(), WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_EQ(std::wstring(font.lfFaceName), L"\x5B8B\x4F53");
  EXPECT_EQ(ToWide(dialog.OpenDialog1->Filter), kChineseFilter + L"|*.bin");
  EXPECT_EQ(ToWide(form_->OpenDialog1->Filter), kChineseFilter + L"|*.bin");
}

// The file dialog itself lists the Chinese description of the firmware files.
TEST_F(ChineseEditionTest, FirmwareFileDialogListsTheChineseDescription) {
  TfrmUpgradeSoft dialog(form_);
  DialogReader reader(IDCANCEL);
  dialog.BitBtn1Click(dialog.BitBtn1);
  reader.Join();
  ASSERT_TRUE(reader.Found());
  EXPECT_TRUE(reader.Shows(kChineseFilter)) << "no item " << FromWideTo(CP_UTF8, kChineseFilter.c_str(), -1);
  EXPECT_EQ(dialog.Edit1->Text(), "");
}

// A real message box of the upgrade dialog: caption and text are Chinese.
TEST_F(ChineseEditionTest, UpgradeMessageBoxShowsChinese) {
  SetMessageBoxHook(nullptr);
  TfrmUpgradeSoft dialog(form_);
  dialog.Edit1->SetText("Z:\\nonexistent\\firmware.bin");
  DialogReader reader(IDOK);
  dialog.BitBtn2Click(dialog.BitBtn2);
  reader.Join();
  ASSERT_TRUE(reader.Found());
  EXPECT_EQ(reader.Caption(), L"\x9519\x8BEF");  // IDS_ERROR
  EXPECT_TRUE(reader.Shows(L"\x6240\x9009\x6587\x4EF6\x4E0D\x6B63\x786E\x3002"));  // IDS_ERRFILE
}

// A path chosen in the file dialog (the system's ANSI code page) with a letter outside ASCII is
// shown as the same letter and taken back as the same path: the file is read, and the upload (to a
// port where nothing listens) is what fails.
TEST_F(ChineseEditionTest, ChosenPathSurvivesTheEditBox) {
  if (GetACP() == 936) GTEST_SKIP() << "the system's code page is the edition's";
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string ansiName = "fw\xE9.bin";  // an e with acute accent in the system's code page
  const std::wstring wideName = ToWideFrom(CP_ACP, ansiName);
  ASSERT_EQ(wideName.size(), 7u);
  const std::string path = std::string(temp) + ansiName;
  {
    std::ofstream out(path, std::ios::binary);
    out << "BNEG and the rest of a system image";
  }
  TfrmUpgradeSoft dialog(form_);
  dialog.DeviceIP = "127.0.0.1";
  dialog.DevicePort = 9;  // discard: nothing listens on loopback
  dialog.RadioButton1->SetChecked(true);
  SetFileDialogHook([&](TFileDialog& d) {
    d.FileName = path;
    return true;
  });
  dialog.BitBtn1Click(dialog.BitBtn1);
  const std::wstring shown = WideText(dialog.Edit1->Handle());
  EXPECT_EQ(shown.substr(shown.size() - wideName.size()), wideName);
  boxes_.clear();
  dialog.BitBtn2Click(dialog.BitBtn2);
  DeleteFileA(path.c_str());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], wendle::GetResString("IDS_UPGRADEFAIL"));
}

TEST(EnglishEdition, FirmwareFilterIsEnglish) {
  InstallEdition("en");
  Application().Initialize();
  TfrmUpgradeSoft dialog(nullptr);
  EXPECT_EQ(ToWide(dialog.OpenDialog1->Filter), kEnglishFilter + L"|*.bin");
  EXPECT_EQ(WideText(dialog.BitBtn2->Handle()), L"&Upgrade");
}

}  // namespace
