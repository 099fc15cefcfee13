// Window-less controls: a graphic control has no window of its own; it paints on its parent's window
// and gets the mouse from it. The parent's window is watched (subclassed) while it holds graphic
// controls: after the parent has painted, each graphic control paints over its rectangle, and mouse
// messages over a control's rectangle go to the topmost visible, enabled control there.
#pragma once
#include <functional>
#include <string>

#include "wendle/win/Component.h"

namespace wendle::ui {

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

class TGraphicControl : public TControl {
 public:
  TGraphicControl(TComponent* owner, TControl* parent, std::string name);
  ~TGraphicControl() override;

  // What a window would keep, kept here.
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& text) override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) override;
  void SetVisible(bool visible) override;
  void SetBounds(int left, int top, int width, int height) override;
  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.right - bounds_.left; }
  int Height() const { return bounds_.bottom - bounds_.top; }
  RECT BoundsRect() const { return bounds_; }
  void FontChanged() override;

  // Invalidates the control's rectangle on its parent's window (erasing the background), when the
  // control is visible and the parent has a window.
  virtual void Invalidate();
  // Paints the control now, on the parent's window, over the background it stands on.
  void Repaint();
  // Draws the control on its parent's window: over what the parent has just painted (its WM_PAINT),
  // or first over the parent's background (`background`).
  void PaintOverParent(bool background);
  // Draws the control into `dc`, whose origin is the control's top-left corner.
  virtual void Paint(HDC dc) = 0;

  // Mouse, in the control's coordinates; the base versions fire the events.
  virtual void MouseDown(TMouseButton button, int x, int y);
  virtual void MouseMove(int x, int y);
  virtual void MouseUp(TMouseButton button, int x, int y);
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  // Fires OnClick.
  virtual void Click();
  // An ASCII character typed while the parent's window had the keyboard; true when the control took
  // it.
  virtual bool DialogChar(char key);
  virtual void SysColorChanged() {}
  bool CapturesMouse() const { return capture_mouse_; }

  std::function<void(TComponent* sender, TMouseButton button, int x, int y)> OnMouseDown, OnMouseUp;
  std::function<void(TComponent* sender, int x, int y)> OnMouseMove;

 protected:
  // The control keeps the mouse from a button press on it until the button is released.
  bool capture_mouse_ = false;
  virtual void TextChanged();

 private:
  std::string caption_;
  bool enabled_ = true;
  RECT bounds_{0, 0, 0, 0};
};

// True when `caption` marks `key` as its accelerator ("&" before it; "&&" is a plain "&"), either case.
bool IsAccel(char key, const std::string& caption);

}  // namespace wendle::ui
