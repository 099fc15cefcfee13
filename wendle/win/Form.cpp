/*
 * Runs top-level windows and the message loop of their thread. FormWindowProc offers a message to
 * the form's own handler map, then to the shared container handling, then to the system default.
 * Messages are pumped by TApplication::HandleMessage and by a nested loop in ShowModal; both offer
 * key presses to OnShortCut before dialog navigation sees them. Work from other threads arrives as
 * heap-allocated functions posted to a message-only window, so Post fails until Initialize has
 * created that window.
 */
#include "wendle/win/Form.h"

#include <commctrl.h>

#include <memory>

#include "wendle/win/WinText.h"

namespace wendle::ui {

namespace {
ModalHook g_modal_hook;
}  // namespace

void SetModalHook(ModalHook hook) { g_modal_hook = std::move(hook); }

LRESULT CALLBACK FormWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* form = static_cast<TForm*>(TControl::FromHandle(hwnd));
  if (!form) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = 0;
  const auto handler = form->message_handlers_.find(msg);
  // A registered handler replaces everything below, even the WM_CLOSE case. An entry holding an
  // empty function counts as absent, so storing one restores the normal handling.
  if (handler != form->message_handlers_.end() && handler->second) return handler->second(wp, lp);
  if (ContainerProc(hwnd, msg, wp, lp, result)) return result;
  switch (msg) {
    case WM_CLOSE:
      // WM_CLOSE must not reach DefWindowProcW, which would destroy the window; Close at most
      // hides it, so the form can be shown again.
      form->Close();
      return 0;
    case WM_SETCURSOR:
      if (Application().Busy()) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        // TRUE ends the cursor processing; otherwise the class or control cursor would replace the
        // hourglass on the next mouse move.
        return TRUE;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TForm::TForm(TComponent* owner, std::string name, TFormBorder border)
    : TControl(owner, nullptr, std::move(name)) {
  visible_ = false;
  DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  DWORD ex_style = WS_EX_CONTROLPARENT;
  if (border == TFormBorder::bsSingle) style |= WS_MINIMIZEBOX;
  if (border == TFormBorder::bsDialog) ex_style |= WS_EX_DLGMODALFRAME;
  CreateHandle("WendleForm", "", style, ex_style, CW_USEDEFAULT, CW_USEDEFAULT, 320, 240);
}

TForm::~TForm() {
  // OnDestroy runs while the components still exist. This call does nothing when a derived
  // destructor has already made it.
  DoDestroy();
  DestroyComponents();
  if (tooltip_) DestroyWindow(tooltip_);
  if (skin_brush_) DeleteObject(skin_brush_);
  if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

void TForm::SetClientSize(int width, int height) {
  // AdjustWindowRectEx grows the rectangle outwards, so left and top turn negative. With 8-pixel
  // borders and 31 pixels on top, 320 x 240 becomes {-8, -31, 328, 248}, a window of 336 x 279.
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(Handle(), GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(Handle(), GWL_EXSTYLE)));
  SetWindowPos(Handle(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int TForm::ClientWidth() const {
  RECT r{};
  GetClientRect(Handle(), &r);
  return r.right;
}
int TForm::ClientHeight() const {
  RECT r{};
  GetClientRect(Handle(), &r);
  return r.bottom;
}

void TForm::DoCreate() {
  if (created_) return;
  // Set before the event, so a DoCreate call from inside OnCreate does not run it a second time.
  created_ = true;
  if (OnCreate) OnCreate(this);
}

void TForm::CenterWindow() {
  RECT area{};
  TForm* main = Application().MainForm();
  // Without a main form, or when this form is the main form, owner centring falls back to the
  // screen's work area.
  if (position_ == TFormPosition::poOwnerFormCenter && main && main != this) {
    GetWindowRect(main->Handle(), &area);
  } else if (position_ != TFormPosition::poDesigned) {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  } else {
    return;
  }
  RECT me{};
  GetWindowRect(Handle(), &me);
  const int w = me.right - me.left, h = me.bottom - me.top;
  // Half of the spare room goes on each side: in an area from 0 to 1920, a window 400 wide starts
  // at 760.
  SetWindowPos(Handle(), nullptr, area.left + (area.right - area.left - w) / 2,
               area.top + (area.bottom - area.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::DoDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (created_ && OnDestroy) {
    // The handler runs from a local, so whatever it captured is released at the end of this block
    // and not with the form.
    auto handler = std::move(OnDestroy);
    handler(this);
  }
}

void TForm::SetMessageHandler(UINT msg, MessageHandler handler) { message_handlers_[msg] = std::move(handler); }

void TForm::Show() {
  // Only the first showing centres the form; a place the user moved it to survives Hide and Show.
  if (!shown_once_) {
    shown_once_ = true;
    CenterWindow();
  }
  visible_ = true;
  ShowWindow(Handle(), SW_SHOW);
  if (OnShow) OnShow(this);
}

void TForm::Hide() {
  visible_ = false;
  ShowWindow(Handle(), SW_HIDE);
}

bool TForm::Showing() const { return IsWindowVisible(Handle()) != FALSE; }

int TForm::ShowModal() {
  TForm* main = Application().MainForm();
  HWND owner = main && main != this ? main->Handle() : nullptr;
  // Nested modal forms share the main form as owner. The inner one finds it disabled already and
  // leaves it so, and the outer one enables it at its end.
  const bool owner_was_enabled = owner && IsWindowEnabled(owner);
  if (owner) EnableWindow(owner, FALSE);
  // Cleared before Show and the hook, since either may set a result; the loop is then not entered
  // at all.
  modal_result_ = mrNone;
  in_modal_ = true;
  Show();
  if (g_modal_hook) g_modal_hook(*this);
  while (modal_result_ == mrNone) {
    MSG msg;
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // leave the quit for the outer loop
      modal_result_ = mrCancel;
      break;
    }
    if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && HandleShortCut(msg)) continue;
    // True means the message has been processed, including its dispatch, so dispatching it again
    // would handle it twice.
    if (IsDialogMessageW(Handle(), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  in_modal_ = false;
  // The owner is enabled before this form hides; with the owner still disabled, Windows could
  // activate another application's window instead.
  if (owner && owner_was_enabled) EnableWindow(owner, TRUE);
  Hide();
  if (owner) SetActiveWindow(owner);
  return modal_result_;
}

void TForm::Close() {
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(this, action);
  if (action == TCloseAction::caNone) return;
  if (in_modal_) {
    // A result already chosen, such as mrOk, is kept. ShowModal's loop sees the value and does the
    // hiding itself.
    if (modal_result_ == mrNone) modal_result_ = mrCancel;
    return;
  }
  Hide();
  if (Application().MainForm() == this) Application().Terminate();
}

void TForm::SetSkinColor(COLORREF color) {
  if (skin_brush_) DeleteObject(skin_brush_);
  skin_color_ = color;
  skin_brush_ = CreateSolidBrush(color);
  InvalidateRect(Handle(), nullptr, TRUE);
}

HBRUSH TForm::BackgroundBrush(HDC dc) {
  if (!skin_brush_) return TControl::BackgroundBrush(dc);
  SetBkColor(dc, skin_color_);
  return skin_brush_;
}

void TForm::UpdateToolTip(TControl* control) {
  if (!control->Handle() || control == this) return;
  if (!tooltip_) {
    tooltip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr, LayerInstance(), nullptr);
  }
  if (!tooltip_) return;
  TTTOOLINFOW ti{};
  // The shorter structure size is accepted by the older common controls too, which reject the full
  // size and would show no tooltip.
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = Handle();
  ti.uId = reinterpret_cast<UINT_PTR>(control->Handle());
  // Removing the tool first keeps one tool per control window however often this is called, and
  // makes an emptied hint take its tooltip away.
  SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  if (control->Hint().empty()) return;
  std::wstring text = ToWide(control->Hint());
  ti.lpszText = &text[0];
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

bool TForm::HandleShortCut(const MSG& msg) {
  if (!OnShortCut) return false;
  TShiftState shift;
  // The high bit of the key state means "down", which makes the returned SHORT negative.
  shift.shift = GetKeyState(VK_SHIFT) < 0;
  shift.ctrl = GetKeyState(VK_CONTROL) < 0;
  shift.alt = GetKeyState(VK_MENU) < 0;
  bool handled = false;
  OnShortCut(this, static_cast<int>(msg.wParam), shift, handled);
  return handled;
}

// ---- TApplication ----

TApplication& TApplication::Instance() {
  static TApplication app;
  return app;
}

namespace {
constexpr UINT kPostedWork = WM_APP + 1;

LRESULT CALLBACK DispatchWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kPostedWork) {
    // Takes ownership before the call, so the function is freed even when it is empty or throws.
    std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lp));
    if (work && *work) (*work)();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}
}  // namespace

void TApplication::Initialize() {
  RegisterLayerClasses();
  if (dispatch_) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DispatchWindowProc;
  wc.hInstance = LayerInstance();
  wc.lpszClassName = L"WendleDispatch";
  RegisterClassExW(&wc);
  dispatch_ = CreateWindowExW(0, L"WendleDispatch", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, LayerInstance(), nullptr);
}

bool TApplication::Post(std::function<void()> work) {
  if (!dispatch_) return false;
  // A message carries only a pointer-sized value, so the function is moved to the heap and its
  // address travels in lParam.
  auto* boxed = new std::function<void()>(std::move(work));
  // The receiver owns the work once the post succeeded; on failure it is freed here.
  if (PostMessageW(dispatch_, kPostedWork, 0, reinterpret_cast<LPARAM>(boxed))) return true;
  delete boxed;
  return false;
}

void TApplication::DropPostedWork() {
  if (!dispatch_) return;
  MSG msg;
  // Messages removed here never reach DispatchWindowProc, so the functions they own must be
  // deleted here.
  while (PeekMessageW(&msg, dispatch_, kPostedWork, kPostedWork, PM_REMOVE)) {
    delete reinterpret_cast<std::function<void()>*>(msg.lParam);
  }
}

void TApplication::CreateForm(TForm* form) {
  // Assigned before OnCreate runs, so the handler can already use MainForm.
  if (!main_form_) main_form_ = form;
  form->DoCreate();
}

bool TApplication::HandleMessage(bool wait) {
  MSG msg;
  if (wait) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      terminated_ = true;
      return true;
    }
  } else {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      return true;
    }
  }
  // Key messages are addressed to the focused control; the form is found through its topmost
  // ancestor.
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  TControl* top = TControl::FromHandle(root);
  TForm* form = top && top->Class() == ComponentClass::Form ? static_cast<TForm*>(top) : nullptr;
  if (form && (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && form->HandleShortCut(msg)) return true;
  if (form && IsDialogMessageW(root, &msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void TApplication::ProcessMessages() {
  while (!terminated_ && HandleMessage(false)) {
  }
}

void TApplication::Run() {
  if (main_form_ && !terminated_) main_form_->Show();
  while (!terminated_) HandleMessage(true);
}

void TApplication::Reset() {
  DropPostedWork();
  MSG msg;
  // A quit message left from the last run would end the next one at once.
  while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  terminated_ = false;
  busy_ = 0;
}

void TApplication::Terminate() {
  if (terminated_) return;
  terminated_ = true;
  // The flag alone would not wake a loop blocked in GetMessageW; the quit message does, and it
  // ends a modal loop as well.
  PostQuitMessage(0);
}

void TApplication::SetBusyCursor(bool busy) {
  // Two calls with true and one with false leave 1, so the hourglass stays. A surplus false stops
  // at 0, so the next true still shows it.
  busy_ += busy ? 1 : -1;
  if (busy_ < 0) busy_ = 0;
  SetCursor(LoadCursor(nullptr, busy_ > 0 ? IDC_WAIT : IDC_ARROW));
}

}  // namespace wendle::ui
