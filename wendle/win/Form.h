// Forms and the application object: a top-level window holding named components, its events, modal
// showing and the message loop.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "wendle/win/Component.h"

namespace wendle::ui {

enum TModalResult { mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrYes = IDYES, mrNo = IDNO };
enum class TCloseAction { caNone, caHide, caFree };
enum class TFormPosition { poDesigned, poScreenCenter, poOwnerFormCenter };
enum class TFormBorder { bsSingle, bsDialog };

// Shift keys held with a shortcut key.
struct TShiftState {
  bool shift = false, ctrl = false, alt = false;
};

class TForm : public TControl {
 public:
  // `owner` frees the form (null: freed by its creator). The window is created hidden.
  TForm(TComponent* owner, std::string name, TFormBorder border = TFormBorder::bsSingle);
  ~TForm() override;
  ComponentClass Class() const override { return ComponentClass::Form; }

  void SetClientSize(int width, int height);
  int ClientWidth() const;
  int ClientHeight() const;
  void SetPosition(TFormPosition position) { position_ = position; }

  TNotifyEvent OnCreate, OnShow, OnDestroy;
  std::function<void(TComponent* sender, TCloseAction& action)> OnClose;
  // Every key press the form sees before it reaches a control (VK code and shift state).
  std::function<void(TComponent* sender, int key, TShiftState shift, bool& handled)> OnShortCut;

  // Runs OnCreate; called once by whoever constructed the form, after its components exist.
  void DoCreate();
  // Runs OnDestroy once. A derived form calls it first in its own destructor, while its members still
  // exist; ~TForm calls it for forms that did not.
  void DoDestroy();
  // A handler for a private window message of this form (for example WM_USER + n from a worker).
  using MessageHandler = std::function<LRESULT(WPARAM wp, LPARAM lp)>;
  void SetMessageHandler(UINT msg, MessageHandler handler);
  void Show();
  void Hide();
  bool Showing() const;
  // Shows the form modally until ModalResult is set (a button with a ModalResult, Close, a script).
  int ShowModal();
  int ModalResult() const { return modal_result_; }
  void SetModalResult(int result) { modal_result_ = result; }
  // Asks OnClose; the main form's close ends the application's message loop.
  void Close();

  // Built-in skin look: the background colour of the form and of the captions on it.
  void SetSkinColor(COLORREF color);
  HBRUSH BackgroundBrush(HDC dc) override;

  void UpdateToolTip(TControl* control);
  bool HandleShortCut(const MSG& msg);

 private:
  friend LRESULT CALLBACK FormWindowProc(HWND, UINT, WPARAM, LPARAM);
  void CenterWindow();
  TFormPosition position_ = TFormPosition::poScreenCenter;
  int modal_result_ = mrNone;
  bool in_modal_ = false;
  bool shown_once_ = false;
  bool created_ = false;
  bool destroyed_ = false;
  std::map<UINT, MessageHandler> message_handlers_;
  HWND tooltip_ = nullptr;
  HBRUSH skin_brush_ = nullptr;
  COLORREF skin_color_ = 0;
};

// The application: main form, title, message loop, busy cursor, message boxes.
class TApplication {
 public:
  static TApplication& Instance();
  void Initialize();
  // Makes the form the main form if there is none yet and runs its OnCreate.
  void CreateForm(TForm* form);
  TForm* MainForm() const { return main_form_; }
  void SetMainForm(TForm* form) { main_form_ = form; }
  // Shows the main form and dispatches messages until it closes or Terminate is called.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Forgets a finished run (clears Terminated and a pending quit), so a test can run forms again.
  void Reset();
  void ProcessMessages();
  // Dispatches one message if there is one (returns false when the queue was empty).
  bool HandleMessage(bool wait);

  std::string Title;

  // Hourglass while busy (a counter, so nested users restore it correctly).
  void SetBusyCursor(bool busy);
  bool Busy() const { return busy_ > 0; }

  // Runs `work` on the user-interface thread (the thread that called Initialize) from its message loop.
  // Callable from any thread; never waits. False when the post failed (the work is then dropped here).
  // Work still queued when the application is Reset is dropped, never run.
  bool Post(std::function<void()> work);

 private:
  void DropPostedWork();
  TForm* main_form_ = nullptr;
  HWND dispatch_ = nullptr;
  bool terminated_ = false;
  int busy_ = 0;
};

inline TApplication& Application() { return TApplication::Instance(); }

}  // namespace wendle::ui

namespace wendle::ui {
// Tests script modal forms: when set, the hook runs right after a modal form is shown, inside
// ShowModal, and may fill its controls and set its ModalResult (which ends the modal loop at once).
using ModalHook = std::function<void(TForm& form)>;
void SetModalHook(ModalHook hook);
}  // namespace wendle::ui
