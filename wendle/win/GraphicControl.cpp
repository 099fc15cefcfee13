/*
 * Lets controls without a window draw on their parent's window and receive its mouse input. The
 * first control on a parent installs ParentProc as a subclass, and the destructor of the last one
 * removes it. A static map from window handle to ParentWatch holds the control list, capture and
 * hover state that painting and mouse handling share. That map has no lock and window subclassing
 * is tied to the window's thread, so controls must be created, used and destroyed on that thread.
 */
#include "wendle/win/GraphicControl.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <map>
#include <vector>

namespace wendle::ui {

namespace {

constexpr UINT_PTR kSubclassId = 0x57474354;  // one watch per parent window

// What the watch of one parent window knows.
struct ParentWatch {
  std::vector<TGraphicControl*> controls;  // in creation order: the last is on top
  // Receives the mouse messages wherever the pointer is, from a press until a release; null
  // otherwise.
  TGraphicControl* captured = nullptr;
  TGraphicControl* hovered = nullptr;
  // True while a leave notification is requested. Windows drops the request once it has sent
  // WM_MOUSELEAVE, so it has to be made anew.
  bool tracking = false;
};

std::map<HWND, ParentWatch>& Watches() {
  static std::map<HWND, ParentWatch> watches;
  return watches;
}

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR);

TGraphicControl* ControlAt(ParentWatch& watch, int x, int y) {
  // Walks backwards, so of overlapping controls the one created last wins. PtInRect leaves out the
  // right and bottom edges: a control from 10 to 60 contains 59 but not 60, and neighbours share
  // no pixel.
  for (auto it = watch.controls.rbegin(); it != watch.controls.rend(); ++it) {
    TGraphicControl* c = *it;
    const RECT r = c->BoundsRect();
    const POINT p{x, y};
    if (c->Visible() && c->Enabled() && PtInRect(&r, p)) return c;
  }
  return nullptr;
}

void SetHovered(HWND hwnd, ParentWatch& watch, TGraphicControl* now) {
  if (watch.hovered == now) return;
  TGraphicControl* before = watch.hovered;
  // Updated before the notifications, so code they run already finds the new state.
  watch.hovered = now;
  if (before) before->MouseLeave();
  if (now) now->MouseEnter();
  if (now && !watch.tracking) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
    watch.tracking = TrackMouseEvent(&track) != FALSE;
  }
}

bool MouseMessage(HWND hwnd, UINT msg, WPARAM, LPARAM lp) {
  auto found = Watches().find(hwnd);
  if (found == Watches().end()) return false;
  ParentWatch& watch = found->second;
  // These macros keep the sign. With the mouse captured, a pointer 5 pixels left of the window
  // gives -5, where LOWORD would give 65531.
  const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  if (msg == WM_MOUSELEAVE) {
    watch.tracking = false;
    // While a control holds the mouse the hover state is frozen; the button release brings it up
    // to date.
    if (!watch.captured) SetHovered(hwnd, watch, nullptr);
    return false;
  }
  TGraphicControl* target = watch.captured ? watch.captured : ControlAt(watch, x, y);
  if (msg == WM_MOUSEMOVE && !watch.captured) SetHovered(hwnd, watch, target);
  if (!target) return false;
  // For a control at left 40, a pointer at 55 becomes 15; during capture a pointer at 30 becomes
  // -10, so handlers must accept values outside the control.
  const int cx = x - target->Left(), cy = y - target->Top();
  switch (msg) {
    case WM_MOUSEMOVE:
      target->MouseMove(cx, cy);
      return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const TMouseButton b = msg == WM_LBUTTONDOWN ? TMouseButton::mbLeft
                             : msg == WM_RBUTTONDOWN ? TMouseButton::mbRight
                                                     : TMouseButton::mbMiddle;
      if (target->CapturesMouse()) {
        watch.captured = target;
        // Makes Windows send the parent mouse messages from outside its window too, so the release
        // is not missed.
        SetCapture(hwnd);
      }
      target->MouseDown(b, cx, cy);
      return true;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      const TMouseButton b = msg == WM_LBUTTONUP ? TMouseButton::mbLeft
                             : msg == WM_RBUTTONUP ? TMouseButton::mbRight
                                                   : TMouseButton::mbMiddle;
      if (watch.captured) {
        watch.captured = nullptr;
        // The capture is given up only if this window still has it; another window may have taken
        // it meanwhile.
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      target->MouseUp(b, cx, cy);
      // The release may have left the control: the one under the pointer now is the hovered one.
      auto again = Watches().find(hwnd);
      // Looked up again because MouseUp may run code that destroys controls; when the last one
      // goes, its watch goes too and the earlier reference is no longer valid.
      if (again != Watches().end()) SetHovered(hwnd, again->second, ControlAt(again->second, x, y));
      return true;
    }
    default:
      return false;
  }
}

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  switch (msg) {
    case WM_PAINT: {
      // The parent must finish painting first, or its own drawing would cover the controls.
      const LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
      auto found = Watches().find(hwnd);
      if (found != Watches().end()) {
        // Walks a copy, since a control created during painting would grow the original vector and
        // invalidate the iteration.
        const std::vector<TGraphicControl*> controls = found->second.controls;
        for (TGraphicControl* c : controls) {
          if (c->Visible()) c->PaintOverParent(false);
        }
      }
      return result;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSELEAVE:
      if (MouseMessage(hwnd, msg, wp, lp)) return 0;
      break;
    case WM_CHAR:
    case WM_SYSCHAR: {
      // The parent is a Unicode window: the character is UTF-16. Accelerators are ASCII characters
      // of the caption; any other character is nobody's (its low byte could pass for a letter).
      auto found = Watches().find(hwnd);
      if (found != Watches().end() && wp < 0x80) {
        const std::vector<TGraphicControl*> controls = found->second.controls;
        for (TGraphicControl* c : controls) {
          // The first control to take the character ends the search, and the parent's own
          // procedure does not see it.
          if (c->Visible() && c->DialogChar(static_cast<char>(wp))) return 0;
        }
      }
      break;
    }
    case WM_SYSCOLORCHANGE: {
      auto found = Watches().find(hwnd);
      if (found != Watches().end()) {
        const std::vector<TGraphicControl*> controls = found->second.controls;
        for (TGraphicControl* c : controls) c->SysColorChanged();
      }
      break;
    }
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace

TGraphicControl::TGraphicControl(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name)) {
  HWND host = parent ? parent->Handle() : nullptr;
  // Without a parent window the control joins no watch, so it gets neither painting nor mouse
  // messages.
  if (!host) return;
  ParentWatch& watch = Watches()[host];
  if (watch.controls.empty()) SetWindowSubclass(host, ParentProc, kSubclassId, 0);
  watch.controls.push_back(this);
}

TGraphicControl::~TGraphicControl() {
  for (auto it = Watches().begin(); it != Watches().end(); ++it) {
    ParentWatch& watch = it->second;
    auto& list = watch.controls;
    if (std::find(list.begin(), list.end(), this) == list.end()) continue;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (watch.captured == this) watch.captured = nullptr;
    if (watch.hovered == this) watch.hovered = nullptr;
    if (list.empty()) {
      // The parent's window may be gone before its controls; the subclass is removed only from a
      // window that still exists.
      if (IsWindow(it->first)) RemoveWindowSubclass(it->first, ParentProc, kSubclassId);
      // Erasing invalidates the iterator, so the loop must be left right after. Nothing is missed,
      // since the constructor adds a control to a single watch.
      Watches().erase(it);
    } else if (IsWindow(it->first)) {
      InvalidateRect(it->first, &bounds_, TRUE);
    }
    break;
  }
}

void TGraphicControl::SetCaption(const std::string& text) {
  if (text == caption_) return;
  caption_ = text;
  TextChanged();
}

void TGraphicControl::TextChanged() { Invalidate(); }

void TGraphicControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Invalidate();
}

void TGraphicControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  HWND host = Parent() ? Parent()->Handle() : nullptr;
  // Invalidate would do nothing here when hiding, as visible_ is already false, and the control's
  // picture would stay on the parent.
  if (host) InvalidateRect(host, &bounds_, TRUE);
}

void TGraphicControl::SetBounds(int left, int top, int width, int height) {
  HWND host = Parent() ? Parent()->Handle() : nullptr;
  // The old rectangle is invalidated before the change and the new one after it. Moving from 0-50
  // to 30-80 thus also clears the strip from 0 to 30.
  if (host && visible_) InvalidateRect(host, &bounds_, TRUE);
  bounds_ = RECT{left, top, left + width, top + height};
  Invalidate();
}

void TGraphicControl::FontChanged() { Invalidate(); }

void TGraphicControl::Invalidate() {
  HWND host = Parent() ? Parent()->Handle() : nullptr;
  if (visible_ && host) InvalidateRect(host, &bounds_, TRUE);
}

void TGraphicControl::Repaint() { PaintOverParent(true); }

void TGraphicControl::PaintOverParent(bool background) {
  HWND host = Parent() ? Parent()->Handle() : nullptr;
  if (!visible_ || !host) return;
  HDC dc = GetDC(host);
  if (!dc) return;
  const int saved = SaveDC(dc);
  // Painted at once, outside the parent's paint: the control's area first gets the background it
  // stands on, as the parent erases it, so that nothing of the picture before shows through.
  if (background) FillRect(dc, &bounds_, Parent()->InheritedBackground(dc));
  SetViewportOrgEx(dc, bounds_.left, bounds_.top, nullptr);
  IntersectClipRect(dc, 0, 0, Width(), Height());
  Paint(dc);
  // Undoes the origin and clipping, which a window class with its own device context would
  // otherwise keep for the parent's next painting.
  RestoreDC(dc, saved);
  ReleaseDC(host, dc);
}

void TGraphicControl::MouseDown(TMouseButton button, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, x, y);
}

void TGraphicControl::MouseMove(int x, int y) {
  if (OnMouseMove) OnMouseMove(this, x, y);
}

void TGraphicControl::MouseUp(TMouseButton button, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, x, y);
}

void TGraphicControl::Click() {
  if (OnClick) OnClick(this);
}

bool TGraphicControl::DialogChar(char) { return false; }

bool IsAccel(char key, const std::string& caption) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  // Writing the bound as i + 1 keeps an empty caption from wrapping the unsigned size, and a lone
  // "&" at the end marks nothing.
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;  // "&&" is a plain "&"
      continue;
    }
    // The first single "&" decides. In "A&&B &Copy" the pair at index 1 is skipped and the "&" at
    // 5 marks "C", so "c" matches and "B" does not.
    return upper(caption[i + 1]) == upper(key);
  }
  return false;
}

}  // namespace wendle::ui
