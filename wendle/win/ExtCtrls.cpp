/*
 * Implements a bitmap image, a timer without a window and a number field with arrows. The image
 * paints itself from its own window procedure, which finds the object through FromHandle. Timers
 * are found by id in a shared map, because their callback receives no object. The number field
 * consists of two sibling windows, an edit and an up-down control, which have to be moved, shown,
 * enabled and destroyed together; its value lives in the edit's text.
 */
#include "wendle/win/ExtCtrls.h"

#include <commctrl.h>

#include <cstdlib>
#include <map>

namespace wendle::ui {

// ---- TImage ----

LRESULT CALLBACK ImageWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Where the picture does not cover it, the image shows the background it stands on.
  if (msg == WM_ERASEBKGND && EraseWithBackground(hwnd, reinterpret_cast<HDC>(wp))) return 1;
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (auto* image = static_cast<TImage*>(TControl::FromHandle(hwnd))) image->Paint(dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TImage::TImage(TComponent* owner, TControl* parent, std::string name) : TControl(owner, parent, std::move(name)) {
  CreateHandle("WendleImage", "", 0, 0, 0, 0, 105, 105);
}

// The window still exists here, as ~TControl destroys it afterwards, so Clear can use the handle.
TImage::~TImage() { Clear(); }

void TImage::Clear() {
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  picture_width_ = picture_height_ = 0;
  if (Handle()) InvalidateRect(Handle(), nullptr, TRUE);
}

bool TImage::LoadFromFile(const std::string& path) {
  // The old picture goes first, so a failed load leaves the image empty.
  Clear();
  auto* bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (!bitmap) return false;
  BITMAP info{};
  if (!GetObjectA(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight == 0) {
    DeleteObject(bitmap);
    return false;
  }
  bitmap_ = bitmap;
  picture_width_ = info.bmWidth;
  // The height may be negative for a bitmap stored top-down: -200 means 200 rows.
  picture_height_ = std::abs(info.bmHeight);
  InvalidateRect(Handle(), nullptr, TRUE);
  return true;
}

void TImage::Paint(HDC dc) {
  if (!bitmap_) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap_);
  if (Stretch) {
    RECT r;
    GetClientRect(Handle(), &r);
    SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, picture_width_, picture_height_, SRCCOPY);
  } else {
    BitBlt(dc, 0, 0, picture_width_, picture_height_, mem, 0, 0, SRCCOPY);
  }
  // A bitmap still selected into a DC cannot be deleted, so it is taken out before Clear can come
  // to free it.
  SelectObject(mem, old);
  DeleteDC(mem);
}

// ---- TTimer ----

namespace {
std::map<UINT_PTR, TTimer*>& Timers() {
  static std::map<UINT_PTR, TTimer*> timers;
  return timers;
}
}  // namespace

TTimer::TTimer(TComponent* owner, std::string name, unsigned interval_ms, bool enabled)
    : TComponent(owner, std::move(name)), enabled_(enabled), interval_(interval_ms) {
  Update();
}

// Disabling first makes Update kill the timer and drop its map entry without starting another, so
// the callback cannot find a freed object.
TTimer::~TTimer() {
  enabled_ = false;
  Update();
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Update();
}

void TTimer::SetInterval(unsigned interval_ms) {
  interval_ = interval_ms;
  Update();
}

// Any change kills the running timer and starts a new one, so the full interval begins again. An
// interval of 0 keeps it stopped even when enabled. SetTimer without a window picks a new id, and
// ticks need a message loop on the calling thread.
void TTimer::Update() {
  if (id_) {
    KillTimer(nullptr, id_);
    Timers().erase(id_);
    id_ = 0;
  }
  if (enabled_ && interval_ > 0) {
    id_ = SetTimer(nullptr, 0, interval_, &TTimer::TimerProc);
    if (id_) Timers()[id_] = this;
  }
}

void CALLBACK TTimer::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  const auto it = Timers().find(id);
  // A tick already queued when its timer was killed can still arrive; its id is no longer in the
  // map and it is ignored.
  if (it == Timers().end()) return;
  TTimer* timer = it->second;
  if (timer->enabled_ && timer->OnTimer) timer->OnTimer(timer);
}

// ---- TSpinEdit ----

TSpinEdit::TSpinEdit(TComponent* owner, TControl* parent, std::string name, int min_value, int max_value)
    : TControl(owner, parent, std::move(name)), min_(min_value), max_(max_value) {
  CreateHandle("EDIT", std::to_string(min_value), ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 0, 0, 121, 21);
  updown_ = CreateWindowExW(0, UPDOWN_CLASSW, L"",
                            WS_CHILD | (visible_ ? WS_VISIBLE : 0) | UDS_SETBUDDYINT | UDS_ALIGNRIGHT |
                                UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                            0, 0, 0, 0, Parent() ? Parent()->Handle() : nullptr, nullptr, LayerInstance(), nullptr);
  // As its buddy, the edit receives the up-down's number as text, and the arrows are placed inside
  // its right edge.
  SendMessageW(updown_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Handle()), 0);
  SetRange(min_value, max_value);
}

TSpinEdit::~TSpinEdit() {
  // The arrows are a separate window that ~TControl knows nothing of; it may already have gone
  // with the parent.
  if (updown_ && IsWindow(updown_)) DestroyWindow(updown_);
}

void TSpinEdit::SetEnabled(bool enabled) {
  TControl::SetEnabled(enabled);
  EnableWindow(updown_, enabled ? TRUE : FALSE);
}

void TSpinEdit::SetRange(int min_value, int max_value) {
  min_ = min_value;
  max_ = max_value;
  SendMessageW(updown_, UDM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
}

// Text that is empty or not wholly a number gives the minimum. With a range of 1 to 100, "250"
// gives 100 and "12a" gives 1. When the maximum is not above the minimum, no limits apply.
int TSpinEdit::Value() const {
  const std::string text = Caption();
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || (end && *end != '\0')) return min_;
  if (max_ > min_) {
    if (v < min_) return min_;
    if (v > max_) return max_;
  }
  return static_cast<int>(v);
}

// The value is written without checking the range; Value applies the limits on reading. A
// single-line edit reports EN_CHANGE for this too, so OnChange runs, and a handler that calls
// SetValue re-enters itself.
void TSpinEdit::SetValue(int value) { SetCaption(std::to_string(value)); }
// Limits what the user can type, not what SetValue writes.
void TSpinEdit::SetMaxLength(int length) { SendMessageW(Handle(), EM_SETLIMITTEXT, static_cast<WPARAM>(length), 0); }

void TSpinEdit::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  SendMessageW(updown_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Handle()), 0);  // re-aligns the arrows
}

void TSpinEdit::SetVisible(bool visible) {
  TControl::SetVisible(visible);
  ShowWindow(updown_, visible ? SW_SHOW : SW_HIDE);
}

bool TSpinEdit::HandleCommand(WORD code) {
  if (code != EN_CHANGE) return false;
  if (OnChange) OnChange(this);
  return true;
}

}  // namespace wendle::ui
