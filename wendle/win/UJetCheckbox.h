// TJetCheckbox: a check box drawn entirely from bitmaps, one picture per state (unchecked, checked,
// each also with the pointer over it, and disabled), with one colour transparent. Only the opaque
// pixels of its picture take clicks; a caption can be drawn over the picture.
#pragma once
#include "wendle/win/JetControl.h"

namespace wendle::ui {

class TJetCheckbox : public TJetControl {
 public:
  TJetCheckbox(TComponent* owner, TControl* parent, std::string name) : TJetControl(owner, parent, std::move(name)) {}
  ComponentClass Class() const override { return ComponentClass::BitmapCheckBox; }

  const TBitmap& BitmapUnchecked() const { return unchecked_; }
  const TBitmap& BitmapChecked() const { return checked_; }
  const TBitmap& BitmapOverUnchecked() const { return over_unchecked_; }
  const TBitmap& BitmapOverChecked() const { return over_checked_; }
  const TBitmap& BitmapDisabled() const { return disabled_; }
  // The setters copy the picture.
  void SetBitmapUnchecked(const TBitmap& picture);
  void SetBitmapChecked(const TBitmap& picture);
  void SetBitmapOverUnchecked(const TBitmap& picture);
  void SetBitmapOverChecked(const TBitmap& picture);
  void SetBitmapDisabled(const TBitmap& picture);

  bool Checked() const { return checked_state_; }
  void SetChecked(bool checked);
  void SetEnabled(bool enabled) override;
  // Look: 0 unchecked, 1 checked, 2 disabled.

  // The picture of the current state.
  const TBitmap& CurrentImage() const;
  void Paint(HDC dc) override;

  void MouseDown(TMouseButton button, int x, int y) override;
  void MouseMove(int x, int y) override;
  void MouseUp(TMouseButton button, int x, int y) override;
  void MouseLeave() override;

 protected:
  const TBitmap& BaseBitmap() const override { return unchecked_; }
  const TBitmap& OverBitmap() const override { return over_unchecked_; }

 private:
  void UpdateLook();
  TBitmap unchecked_, checked_, over_unchecked_, over_checked_, disabled_;
  bool checked_state_ = false;
};

}  // namespace wendle::ui
