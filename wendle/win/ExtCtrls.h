// Image, timer and spin edit.
#pragma once
#include <string>

#include "wendle/win/Component.h"

namespace wendle::ui {

// Shows a bitmap, stretched to the control's size when Stretch is set.
class TImage : public TControl {
 public:
  TImage(TComponent* owner, TControl* parent, std::string name);
  ~TImage() override;
  ComponentClass Class() const override { return ComponentClass::Image; }
  // Loads a .bmp file; false (and an empty image) when it cannot be read.
  bool LoadFromFile(const std::string& path);
  void Clear();
  bool Empty() const { return bitmap_ == nullptr; }
  int PictureWidth() const { return picture_width_; }
  int PictureHeight() const { return picture_height_; }
  bool Stretch = false;
  void Paint(HDC dc);

 private:
  HBITMAP bitmap_ = nullptr;
  int picture_width_ = 0, picture_height_ = 0;
};

// A window-less timer (SetTimer with a callback); runs while Enabled and handled by the message loop.
class TTimer : public TComponent {
 public:
  TTimer(TComponent* owner, std::string name, unsigned interval_ms = 1000, bool enabled = true);
  ~TTimer() override;
  ComponentClass Class() const override { return ComponentClass::Timer; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned interval_ms);
  TNotifyEvent OnTimer;

 private:
  static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);
  void Update();
  bool enabled_;
  unsigned interval_;
  UINT_PTR id_ = 0;
};

// A number edit with up-down arrows (Win32 up-down control bound to an edit).
class TSpinEdit : public TControl {
 public:
  TSpinEdit(TComponent* owner, TControl* parent, std::string name, int min_value = 0, int max_value = 100);
  ~TSpinEdit() override;
  ComponentClass Class() const override { return ComponentClass::SpinEdit; }
  int Value() const;  // the typed number clamped to the range; MinValue when the text is not a number
  void SetValue(int value);
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  void SetRange(int min_value, int max_value);
  void SetMaxLength(int length);
  HWND UpDownHandle() const { return updown_; }
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  TNotifyEvent OnChange;
  bool HandleCommand(WORD code) override;

 private:
  HWND updown_ = nullptr;
  int min_, max_;
};

}  // namespace wendle::ui
