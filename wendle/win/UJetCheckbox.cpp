/*
 * Keeps a check box's state and picks the picture for it. Property setters and mouse events change
 * the checked flag or the pointer flag, UpdateLook folds enabled and checked into look_, and Paint
 * draws what CurrentImage chooses. A change to either input of look_ has to be followed by
 * UpdateLook before repainting.
 */
#include "wendle/win/UJetCheckbox.h"

#include "wendle/win/JetPaint.h"

namespace wendle::ui {

void TJetCheckbox::SetBitmapUnchecked(const TBitmap& picture) {
  unchecked_.Assign(picture);
  BaseChanged();
}

void TJetCheckbox::SetBitmapOverUnchecked(const TBitmap& picture) {
  over_unchecked_.Assign(picture);
  OverChanged();
}

void TJetCheckbox::SetBitmapChecked(const TBitmap& picture) {
  checked_.Assign(picture);
  Invalidate();
}

void TJetCheckbox::SetBitmapOverChecked(const TBitmap& picture) {
  over_checked_.Assign(picture);
  Invalidate();
}

void TJetCheckbox::SetBitmapDisabled(const TBitmap& picture) {
  disabled_.Assign(picture);
  Invalidate();
}

// Disabled wins over checked; the flag itself is kept, so enabling again restores the checked
// look.
void TJetCheckbox::UpdateLook() { look_ = !Enabled() ? 2 : checked_state_ ? 1 : 0; }

void TJetCheckbox::SetChecked(bool checked) {
  checked_state_ = checked;
  UpdateLook();
  Invalidate();
}

void TJetCheckbox::SetEnabled(bool enabled) {
  if (enabled == Enabled()) return;
  TGraphicControl::SetEnabled(enabled);
  UpdateLook();
  Invalidate();
}

const TBitmap& TJetCheckbox::CurrentImage() const {
  // Missing optional pictures fall back: disabled to unchecked, even for a checked box, and an
  // over picture to its plain one.
  if (look_ == 2) return disabled_.Empty() ? unchecked_ : disabled_;
  if (look_ == 0) return over_ && !over_unchecked_.Empty() ? over_unchecked_ : unchecked_;
  if (!over_) return checked_;
  return over_checked_.Empty() ? checked_ : over_checked_;
}

void TJetCheckbox::Paint(HDC dc) {
  DrawTransparent(dc, Width(), Height(), CurrentImage());
  DrawCaption(dc, Width(), Height(), Caption(), Font().Spec(), look_ == 1);
}

void TJetCheckbox::MouseMove(int x, int y) {
  TGraphicControl::MouseMove(x, y);
  const std::uint8_t over = HitTest(x, y) ? 1 : 0;
  if (over != over_) {
    over_ = over;
    RepaintAfterOver();
  }
}

void TJetCheckbox::MouseDown(TMouseButton button, int x, int y) {
  TGraphicControl::MouseDown(button, x, y);
  if (button == TMouseButton::mbLeft && Enabled() && HitTest(x, y)) {
    over_ = 1;
    Repaint();
  }
}

void TJetCheckbox::MouseUp(TMouseButton button, int x, int y) {
  TGraphicControl::MouseUp(button, x, y);
  if (!HitTest(x, y)) return;
  over_ = 1;
  if (Enabled()) {
    // Switched before Click, so code run from there reads the new value through Checked().
    checked_state_ = !checked_state_;
    UpdateLook();
  }
  Click();
  Repaint();
}

void TJetCheckbox::MouseLeave() {
  over_ = 0;
  RepaintAfterOver();
}

}  // namespace wendle::ui
