// Everything a Wendle form needs, in one include.
//
// A form is a class derived from ui::TForm whose constructor creates its components; each component
// takes (owner, parent, name[, caption]): the owner (the form) frees it and lists it in creation order
// for the language runtime, the parent is the control whose window holds it (the form, a group box, a
// tab sheet). Events are std::function members assigned to the form's own named handlers:
//
//   class TfrmMain : public ui::TForm {
//    public:
//     explicit TfrmMain() : TForm(nullptr, "frmMain") {
//       SetClientSize(645, 439);
//       btnFind = new ui::TButton(this, this, "btnFind", "&Find");
//       btnFind->SetBounds(400, 405, 75, 25);
//       btnFind->OnClick = [this](ui::TComponent* s) { btnFindClick(s); };
//       OnCreate = [this](ui::TComponent* s) { FormCreate(s); };
//     }
//     ~TfrmMain() override { DoDestroy(); }  // OnDestroy while the members still exist
//     void FormCreate(ui::TComponent*);
//     void btnFindClick(ui::TComponent*);
//     ui::TButton* btnFind;
//   };
//
//   int main() {  // program entry
//     ui::Application().Initialize();
//     auto* form = new TfrmMain;
//     ui::Application().CreateForm(form);  // main form; runs OnCreate
//     ui::Application().Run();             // shows it; returns when it closes (or Terminate)
//     delete form;
//   }
//
// Modal dialogs: TForm::ShowModal() returns the ModalResult set by a button's ModalResult, Close or
// SetModalResult. Message boxes go through ui::ShowMessageBox (wendle::ShowResMessage by string id) and
// file dialogs through TFileDialog::Execute. Tests answer all three without windows via SetModalHook,
// SetMessageBoxHook and SetFileDialogHook (Form.h, Dialogs.h). Workers hand work to the user-interface
// thread with Application().Post (never waits) or a private message handled by SetMessageHandler.
//
// Texts: every text a form or component takes or gives (captions, items, hints, message boxes) is
// an 8-bit string in the layer's text code page (WinText.h): the edition's, 936 in the Chinese
// edition, else the system's ANSI code page. The layer shows them through the Unicode window
// functions, so the Chinese edition shows Chinese on any system. A component that draws text itself
// converts it with ui::ToWide and draws with the W functions (DrawTextW) in its window's font
// (WM_GETFONT); texts of the system's ANSI code page (registry, adapters) go through ui::AnsiToText.
// Paths stay in the system's ANSI code page.
#pragma once

#include "wendle/win/ComCtrls.h"
#include "wendle/win/Dialogs.h"
#include "wendle/win/ExtCtrls.h"
#include "wendle/win/Form.h"
#include "wendle/win/IPEdit.h"
#include "wendle/win/Skin.h"
#include "wendle/win/StdCtrls.h"
#include "wendle/win/StrRes.h"
#include "wendle/win/StrResource.h"
#include "wendle/win/Tools.h"
#include "wendle/win/Tools_Net.h"
#include "wendle/win/WinText.h"
