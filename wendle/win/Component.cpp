/*
 * Binds each control object to a Win32 window: AttachHandle stores the object as a property of the
 * window, and FromHandle reads it back, so that ContainerProc can pass a parent's messages on to
 * the child they concern. Two relations run side by side: an owner deletes its components, while a
 * parent lists the controls standing on it and hands fonts and backgrounds down to them. The
 * object exists before its window, which CreateHandle makes later, so many methods test for a null
 * handle and otherwise just keep the value.
 */
#include "wendle/win/Component.h"

#include <commctrl.h>

#include <algorithm>

#include "wendle/base/IpText.h"
#include "wendle/win/Form.h"
#include "wendle/win/WinText.h"

namespace wendle::ui {

namespace {
const char kControlProp[] = "WendleControl";
}  // namespace

COLORREF ColorToRGB(TColor color) {
  // The top bit marks a system colour and the low byte is its index: 0x8000000F asks GetSysColor
  // for index 15. clDefault lacks that bit and would come out as 0 (black), so BackgroundBrush
  // tests for it first.
  if (color & 0x80000000) return GetSysColor(static_cast<int>(color & 0xFF));
  return static_cast<COLORREF>(color & 0xFFFFFF);
}

// ---- TComponent ----

TComponent::TComponent(TComponent* owner, std::string name) : owner_(owner), name_(std::move(name)) {
  if (owner_) owner_->components_.push_back(this);
}

// For a control, ~TControl has run before this, so its window is gone and its children have lost
// their parent when the owned components are freed here.
TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) {
    auto& list = owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

// The vector shrinks during each delete, so the loop reads back() afresh instead of holding an
// iterator.
void TComponent::DestroyComponents() {
  while (!components_.empty()) delete components_.back();  // each removes itself from the list
}

// Searches direct components only, not those owned by them; of two equal names the one created
// first is found.
TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : components_) {
    if (CompareTextNoCase(c->Name(), name) == 0) return c;
  }
  return nullptr;
}

// ---- TFont ----

void TFont::SetName(const std::string& name) {
  spec_.name = name;
  // Cleared before FontChanged, as in the other setters: from here on the parent's font changes
  // skip this control, even if the value set equals the inherited one.
  parent_font_ = false;
  if (owner_) owner_->FontChanged();
}
void TFont::SetCharset(int charset) {
  spec_.charset = charset;
  parent_font_ = false;
  if (owner_) owner_->FontChanged();
}
void TFont::SetSize(int size) {
  spec_.size = size;
  parent_font_ = false;
  if (owner_) owner_->FontChanged();
}
void TFont::SetStyle(unsigned style) {
  spec_.style = style;
  parent_font_ = false;
  if (owner_) owner_->FontChanged();
}
void TFont::SetColor(unsigned long color) {
  spec_.color = color;
  parent_font_ = false;
  if (owner_) owner_->FontChanged();
}
// Replaces the whole font with one FontChanged, where separate setters would build a new window
// font each time.
void TFont::Assign(const FontSpec& spec) {
  spec_ = spec;
  parent_font_ = false;
  if (owner_) owner_->FontChanged();
}

// ---- TControl ----

TControl::TControl(TComponent* owner, TControl* parent, std::string name)
    : TComponent(owner, std::move(name)), parent_(parent), font_(this) {
  if (parent_) {
    parent_->children_.push_back(this);
    // Written directly to spec_, because Assign would clear parent_font_ and cut the control off
    // from later changes of its parent.
    font_.spec_ = parent_->font_.spec_;  // the window, made next, gets the parent's font
  }
}

TControl::~TControl() {
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  // Children are not deleted here, as they belong to their owners. Without this reset their
  // destructors would reach into the list of a freed parent.
  for (TControl* child : children_) child->parent_ = nullptr;
  if (hwnd_) {
    // From here FromHandle gives null for this window, so messages sent while it is being
    // destroyed no longer reach the half-destroyed object.
    RemovePropA(hwnd_, kControlProp);
    // The system class must get its own procedure back before the window goes: with the property
    // removed, SubclassProc would send the last messages to DefWindowProcW and the class could not
    // release its data.
    if (old_proc_ && IsWindow(hwnd_)) SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old_proc_));
    // The window may already be gone, since destroying a parent window destroys its child windows
    // too.
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  // Font and brush are freed after the window that may still be using them.
  if (hfont_) DeleteObject(hfont_);
  if (brush_) DeleteObject(brush_);
}

// Climbs to the topmost parent; null when that is not a form, as for a control whose parent was
// destroyed first.
TForm* TControl::ParentForm() {
  TControl* c = this;
  while (c->parent_) c = c->parent_;
  return c->Class() == ComponentClass::Form ? static_cast<TForm*>(c) : nullptr;
}

TControl* TControl::FromHandle(HWND hwnd) {
  return hwnd ? static_cast<TControl*>(GetPropA(hwnd, kControlProp)) : nullptr;
}

void TControl::AttachHandle(HWND hwnd) {
  hwnd_ = hwnd;
  if (hwnd_) SetPropA(hwnd_, kControlProp, this);
}

// The parent's window must exist already, or the new window is made without WS_CHILD. Messages
// sent during CreateWindowExW find no control yet, because the property is set afterwards. If
// creation fails, the handle stays null.
void TControl::CreateHandle(const char* window_class, const std::string& text, DWORD style, DWORD ex_style,
                            int left, int top, int width, int height) {
  RegisterLayerClasses();
  HWND parent = parent_ ? parent_->Handle() : nullptr;
  if (parent) style |= WS_CHILD;
  if (visible_) style |= WS_VISIBLE;
  // Unicode windows: their texts are UTF-16 whatever the system's ANSI code page is.
  const std::wstring wide_class = ToWideFrom(CP_ACP, window_class);
  HWND hwnd = CreateWindowExW(ex_style, wide_class.c_str(), ToWide(text).c_str(), style, left, top, width, height,
                              parent, nullptr, LayerInstance(), nullptr);
  AttachHandle(hwnd);
  FontChanged();
}

// A message passes FilterMessage first, then ContainerProc if the control is a container, and
// reaches the system class's procedure only when neither handled it.
LRESULT CALLBACK TControl::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TControl* self = FromHandle(hwnd);
  if (!self || !self->old_proc_) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = 0;
  if (self->FilterMessage(msg, wp, lp, result)) return result;
  if (self->container_ && ContainerProc(hwnd, msg, wp, lp, result)) return result;
  return CallWindowProcW(self->old_proc_, hwnd, msg, wp, lp);
}

bool TControl::FilterMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

void TControl::SubclassAsContainer() {
  container_ = true;
  SubclassForFilter();
}

void TControl::SubclassForFilter() {
  // Subclassing twice would store SubclassProc as its own old_proc_ and make it call itself
  // without end, so a second call does nothing.
  if (!hwnd_ || old_proc_) return;
  old_proc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TControl::SubclassProc)));
}

std::string TControl::Caption() const { return WindowText(hwnd_); }

void TControl::SetCaption(const std::string& text) {
  if (hwnd_) SetWindowTextW(hwnd_, ToWide(text).c_str());
}

std::string WindowText(HWND hwnd) {
  if (!hwnd) return std::string();
  const int n = GetWindowTextLengthW(hwnd);
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, &s[0], n + 1);
  // Uses the count actually copied, as GetWindowTextLengthW may report more than the text holds.
  return FromWide(s.c_str(), got > 0 ? got : 0);
}

void TControl::SetHint(const std::string& hint) {
  hint_ = hint;
  if (TForm* form = ParentForm()) form->UpdateToolTip(this);
}

bool TControl::Enabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }
void TControl::SetEnabled(bool enabled) {
  if (hwnd_) EnableWindow(hwnd_, enabled ? TRUE : FALSE);
}

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  if (hwnd_) ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
}

void TControl::SetColor(TColor color) {
  color_ = color;
  if (brush_) {
    DeleteObject(brush_);
    brush_ = nullptr;
  }
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

// The brush is made on first use and stays the control's, so callers must not delete it. With
// clDefault the DC is left untouched.
HBRUSH TControl::BackgroundBrush(HDC dc) {
  if (color_ == clDefault) return nullptr;
  if (!brush_) brush_ = CreateSolidBrush(ColorToRGB(color_));
  SetBkColor(dc, ColorToRGB(color_));
  return brush_;
}

HBRUSH TControl::InheritedBackground(HDC dc) {
  for (TControl* c = this; c; c = c->parent_) {
    if (HBRUSH brush = c->BackgroundBrush(dc)) return brush;
  }
  // A form without a colour or skin of its own: the dialog face, as its window class paints it.
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return GetSysColorBrush(COLOR_BTNFACE);
}

bool EraseWithBackground(HWND hwnd, HDC dc) {
  TControl* c = TControl::FromHandle(hwnd);
  if (!c || !dc) return false;
  RECT r{};
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, c->InheritedBackground(dc));
  return true;
}

void TControl::FontChanged() {
  const FontSpec& f = font_.Spec();
  if (hwnd_) {
    HDC dc = GetDC(nullptr);
    // Converts points to pixels: size 9 at 96 dpi gives 9 * 96 / 72 = 12, passed as -12. The minus
    // sign asks for character height rather than cell height.
    const int height = -MulDiv(f.size, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, dc);
    // The face name is a text of the layer (SimSun by its GB2312 name in the Chinese edition).
    HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, static_cast<DWORD>(f.charset), OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, ToWide(f.name).c_str());
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The window does not copy the font it is given, so the old one is deleted only after
    // WM_SETFONT has replaced it.
    if (hfont_) DeleteObject(hfont_);
    hfont_ = font;
  }
  for (TControl* child : children_) {
    // A child with a font of its own is skipped together with everything on it, since those
    // controls follow that child. The others get the spec directly, which keeps them following.
    if (!child->font_.parent_font_) continue;
    child->font_.spec_ = f;
    child->FontChanged();
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (hwnd_) MoveWindow(hwnd_, left, top, width, height, TRUE);
}

namespace {
RECT RectInParent(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  HWND parent = GetParent(hwnd);
  // Screen coordinates become the parent's client coordinates, the ones SetBounds takes; the RECT
  // is mapped as two points. The style test is needed because GetParent returns the owner for an
  // owned top-level window.
  if (parent && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}
}  // namespace

int TControl::Left() const { return hwnd_ ? RectInParent(hwnd_).left : 0; }
int TControl::Top() const { return hwnd_ ? RectInParent(hwnd_).top : 0; }
int TControl::Width() const {
  RECT r{};
  if (hwnd_) GetWindowRect(hwnd_, &r);
  return r.right - r.left;
}
int TControl::Height() const {
  RECT r{};
  if (hwnd_) GetWindowRect(hwnd_, &r);
  return r.bottom - r.top;
}
void TControl::SetFocus() {
  if (hwnd_) ::SetFocus(hwnd_);
}
bool TControl::Focused() const { return hwnd_ && GetFocus() == hwnd_; }

// ---- containers ----

bool ContainerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND: {
      // Menu and accelerator commands have a zero lParam, so no control is found and the message
      // goes on to the caller's default handling.
      TControl* c = TControl::FromHandle(reinterpret_cast<HWND>(lp));
      if (c && c->HandleCommand(HIWORD(wp))) {
        result = 0;
        return true;
      }
      return false;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      TControl* c = header ? TControl::FromHandle(header->hwndFrom) : nullptr;
      return c && c->HandleNotify(header, result);
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      // Edits and lists keep the window colour unless they have a colour of their own.
      TControl* c = TControl::FromHandle(reinterpret_cast<HWND>(lp));
      HBRUSH brush = c ? c->BackgroundBrush(reinterpret_cast<HDC>(wp)) : nullptr;
      if (!brush) return false;
      result = reinterpret_cast<LRESULT>(brush);
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Labels, group boxes, check and radio buttons (and read-only edits) take their own colour, or
      // the background of the control they stand on, as in a dialog: the form's, skin included.
      TControl* c = TControl::FromHandle(reinterpret_cast<HWND>(lp));
      TControl* container = TControl::FromHandle(hwnd);
      HBRUSH brush = c ? c->BackgroundBrush(reinterpret_cast<HDC>(wp)) : nullptr;
      // A child window that is not a control of the layer also gets the container's background
      // this way.
      if (!brush && container) brush = container->InheritedBackground(reinterpret_cast<HDC>(wp));
      if (!brush) return false;
      result = reinterpret_cast<LRESULT>(brush);
      return true;
    }
    case WM_ERASEBKGND:
      // Containers paint their whole area with their background: a group box of the system class
      // paints only its frame and caption, and the form does not paint beneath its children.
      if (!EraseWithBackground(hwnd, reinterpret_cast<HDC>(wp))) return false;
      result = 1;
      return true;
    default:
      return false;
  }
}

}  // namespace wendle::ui
