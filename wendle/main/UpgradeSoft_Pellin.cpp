/*
 * Builds the firmware dialog and carries out the upload. The caller fills in the device's address
 * and account before Upgrade is pressed; BitBtn2Click then builds the URL from them, checks the
 * chosen file and posts it through IdHTTP1. Success closes the dialog with mrOk, while a refused
 * file or a failed upload leaves it open for another try.
 */
#include "wendle/main/UpgradeSoft_Pellin.h"

#include <cstdio>
#include <memory>

#include "wendle/app/DetailPanel.h"
#include "wendle/main/FirmwareFilter.h"
#include "wendle/upgrade/UploadRequest.h"
#include "wendle/win/StrRes.h"
#include "wendle/win/WinText.h"

namespace wendle::main {

using namespace wendle::ui;

namespace {

// Busy (hourglass) for a scope.
struct BusyCursor {
  BusyCursor() { Application().SetBusyCursor(true); }
  // Runs however the scope is left, so an exception cannot leave the hourglass on.
  ~BusyCursor() { Application().SetBusyCursor(false); }
};

// The file's first four bytes; false when it cannot be opened or is shorter.
bool ReadHead(const std::string& path, std::uint8_t head[4]) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const std::size_t got = std::fread(head, 1, 4, file);
  std::fclose(file);
  return got == 4;
}

}  // namespace

TfrmUpgradeSoft::TfrmUpgradeSoft(TComponent* owner) : TForm(owner, "frmUpgradeSoft", TFormBorder::bsDialog) {
  SetClientSize(441, 117);
  SetPosition(TFormPosition::poOwnerFormCenter);
  SetCaption("Select Firmware");
  RadioButton2 = new TRadioButton(this, this, "RadioButton2", "Embeded Web UI Firmware");
  RadioButton2->SetBounds(16, 12, 200, 18);
  RadioButton2->SetChecked(true);
  RadioButton1 = new TRadioButton(this, this, "RadioButton1", "System Firmware");
  RadioButton1->SetBounds(232, 12, 190, 18);
  Label1 = new TLabel(this, this, "Label1", "Source File:");
  Label1->SetBounds(16, 46, 80, 16);
  Edit1 = new TEdit(this, this, "Edit1");
  Edit1->SetBounds(100, 42, 290, 21);
  BitBtn1 = new TButton(this, this, "BitBtn1", "...");
  BitBtn1->SetBounds(396, 42, 28, 21);
  BitBtn1->OnClick = [this](TComponent* s) { BitBtn1Click(s); };
  BitBtn2 = new TButton(this, this, "BitBtn2", "&Upgrade");
  BitBtn2->SetBounds(248, 80, 84, 25);
  BitBtn2->OnClick = [this](TComponent* s) { BitBtn2Click(s); };
  BitBtn3 = new TButton(this, this, "BitBtn3", "&Exit");
  BitBtn3->SetBounds(340, 80, 84, 25);
  BitBtn3->OnClick = [this](TComponent* s) { BitBtn3Click(s); };
  OpenDialog1 = new TOpenDialog(this, "OpenDialog1");
  OpenDialog1->Filter = kFirmwareFilter;
  IdHTTP1 = new TIdHTTP(this, "IdHTTP1");
  // Assigned before DoCreate and after the controls are built, so that FormCreate has them all in
  // place when it applies the language.
  OnCreate = [this](TComponent* s) { FormCreate(s); };
  DoCreate();
}

void TfrmUpgradeSoft::FormCreate(TComponent*) { ApplyLanguage(*this, "frmUpgradeSoft"); }

void TfrmUpgradeSoft::BitBtn1Click(TComponent*) {
  // The chosen path (the system's ANSI code page) shown as a text of the form, and taken back so.
  if (OpenDialog1->Execute()) Edit1->SetText(AnsiToText(OpenDialog1->FileName));
}

void TfrmUpgradeSoft::BitBtn3Click(TComponent*) { Close(); }

void TfrmUpgradeSoft::BitBtn2Click(TComponent*) {
  // The two buttons stand for two kinds, so anything but a checked RadioButton1 means the web UI
  // firmware.
  const auto kind = RadioButton1->Checked() ? upgradefiles::UpgradeKind::SysWare : upgradefiles::UpgradeKind::AppWare;
  const std::string path = upgrade::UpgradePath(kind, app::TrimText(UserName), app::TrimText(UserPwd));
  const std::string url = upgrade::UpgradeUrl(DeviceIP, DevicePort, path);
  const std::string file = TextToAnsi(app::TrimText(Edit1->Text()));
  std::uint8_t head[4] = {};
  // ReadHead goes first, so the kind check sees four real bytes. A missing file, one under four
  // bytes and one of the wrong kind all give the same message, and nothing is sent.
  if (!ReadHead(file, head) || !upgrade::UploadFileKindAccepted(kind, head, sizeof head)) {
    ShowResMessage("IDS_ERRFILE", "IDS_ERROR", app::kStyleStop);
    return;
  }
  upgrade::UploadOutcome outcome;
  {
    // The inner scope ends the hourglass before a message box appears.
    BusyCursor busy;
    outcome = IdHTTP1->PostFile(url, file);
  }
  if (outcome.success) {
    ShowResMessage("IDS_UPGRADESUCC", "IDS_INFORMATION", app::kStyleInformation);
    // The only place here that sets mrOk, so a caller can take that result as a completed upload.
    SetModalResult(mrOk);
  } else {
    ShowResMessage("IDS_UPGRADEFAIL", "IDS_ERROR", app::kStyleStop);
  }
}

}  // namespace wendle::main
