#pragma once
// TfrmInputAuth: the account dialog asked before configuring devices of some families.
#include "wendle/win/Form.h"
#include "wendle/win/StdCtrls.h"

namespace wendle::main {

class TfrmInputAuth : public ui::TForm {
 public:
  explicit TfrmInputAuth(ui::TComponent* owner);
  void FormShow(ui::TComponent* sender);

  ui::TLabel* Label1;
  ui::TEdit* edUser;
  ui::TLabel* Label2;
  ui::TEdit* edPwd;
  ui::TButton* btnOK;
  ui::TButton* btnCancel;
};

// One question: the dialog with the presets, shown modally and freed. True with the answers (as
// typed) on OK.
bool AskAccount(ui::TComponent* owner, const std::string& presetUser, const std::string& presetPassword,
                std::string* user, std::string* password);

}  // namespace wendle::main
