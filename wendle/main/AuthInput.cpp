/*
 * Asks for an account name and password in a small modal dialog. AskAccount creates the form,
 * fills in the presets, shows it and copies the texts out only after OK. The captions given in the
 * constructor are the built-in ones; the language table is applied to them when the form shows.
 */
#include "wendle/main/AuthInput.h"

#include <memory>

#include "wendle/win/StrRes.h"

namespace wendle::main {

using namespace wendle::ui;

TfrmInputAuth::TfrmInputAuth(TComponent* owner) : TForm(owner, "frmInputAuth", TFormBorder::bsDialog) {
  SetClientSize(244, 130);
  SetPosition(TFormPosition::poOwnerFormCenter);
  Label1 = new TLabel(this, this, "Label1", "Account:");
  Label1->SetBounds(16, 18, 70, 16);
  edUser = new TEdit(this, this, "edUser");
  edUser->SetBounds(96, 14, 130, 21);
  edUser->SetMaxLength(13);
  Label2 = new TLabel(this, this, "Label2", "Password:");
  Label2->SetBounds(16, 52, 70, 16);
  edPwd = new TEdit(this, this, "edPwd");
  edPwd->SetBounds(96, 48, 130, 21);
  edPwd->SetMaxLength(13);
  // This masks the display only; AskAccount still reads the typed text.
  edPwd->SetPasswordChar('*');
  btnOK = new TButton(this, this, "btnOK", "&OK");
  btnOK->SetBounds(56, 90, 75, 25);
  btnOK->ModalResult = mrOk;
  btnCancel = new TButton(this, this, "btnCancel", "&Cancel");
  btnCancel->SetBounds(144, 90, 75, 25);
  btnCancel->ModalResult = mrCancel;
  OnShow = [this](TComponent* sender) { FormShow(sender); };
}

void TfrmInputAuth::FormShow(TComponent*) { ApplyLanguage(*this, Name()); }

bool AskAccount(TComponent* owner, const std::string& presetUser, const std::string& presetPassword,
                std::string* user, std::string* password) {
  // Owned by the main form while it exists, and freed right after its one question.
  auto dialog = std::make_unique<TfrmInputAuth>(owner);
  dialog->edUser->SetText(presetUser);
  dialog->edPwd->SetText(presetPassword);
  // Any result but mrOk counts as cancelling, and the caller's two strings then keep their values.
  if (dialog->ShowModal() != mrOk) return false;
  *user = dialog->edUser->Text();
  *password = dialog->edPwd->Text();
  return true;
}

}  // namespace wendle::main
