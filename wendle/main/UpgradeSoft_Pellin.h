#pragma once
// TfrmUpgradeSoft: the upgrade dialog of the camera family that takes firmware through its web
// server. The user picks the kind (web UI or system firmware) and the file; Upgrade checks the
// file's first bytes and posts it to the camera's upgrade CGI.
#include <string>

#include "wendle/main/IdHTTP.h"
#include "wendle/win/Dialogs.h"
#include "wendle/win/Form.h"
#include "wendle/win/StdCtrls.h"

namespace wendle::main {

class TfrmUpgradeSoft : public ui::TForm {
 public:
  explicit TfrmUpgradeSoft(ui::TComponent* owner);
  ~TfrmUpgradeSoft() override { DoDestroy(); }

  void FormCreate(ui::TComponent* sender);
  void BitBtn1Click(ui::TComponent* sender);
  void BitBtn2Click(ui::TComponent* sender);
  void BitBtn3Click(ui::TComponent* sender);

  // Handed over by the caller before the dialog is shown.
  std::string DeviceIP;
  int DevicePort = 80;
  std::string UserName;
  std::string UserPwd;

  ui::TRadioButton* RadioButton2;  // web UI (checked at start)
  ui::TRadioButton* RadioButton1;  // system firmware
  ui::TLabel* Label1;
  ui::TEdit* Edit1;
  ui::TButton* BitBtn1;
  ui::TButton* BitBtn2;
  ui::TButton* BitBtn3;
  ui::TOpenDialog* OpenDialog1;
  TIdHTTP* IdHTTP1;
};

}  // namespace wendle::main
