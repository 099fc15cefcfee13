/*
 * Derives a control's size, transparent colour and clickable area from its pictures. Picture
 * changes refresh the mask through TakeMaskFrom, HitTest reads it, and painting is only requested
 * here.
 */
#include "wendle/win/JetControl.h"

namespace wendle::ui {

TJetControl::TJetControl(TComponent* owner, TControl* parent, std::string name)
    : TGraphicControl(owner, parent, std::move(name)) {
  capture_mouse_ = true;
  // The qualified call matters: this class's own SetBounds asks for BaseBitmap, still pure virtual
  // during construction.
  TGraphicControl::SetBounds(0, 0, 50, 50);
}

void TJetControl::TakeMaskFrom(const TBitmap& picture) {
  transparent_color_ = picture.TransparentColor();
  TBitmap copy;
  copy.Assign(picture);
  mask_ = TMask::Of(copy, transparent_color_);
}

void TJetControl::BaseChanged() {
  // Passing the current size is enough, since SetBounds replaces it with the picture's when
  // auto_size_ is set.
  SetBounds(Left(), Top(), Width(), Height());
  TakeMaskFrom(BaseBitmap());
  Invalidate();
}

void TJetControl::OverChanged() {
  const TBitmap& over = OverBitmap();
  if (BaseBitmap().Empty() && !over.Empty()) {
    // Skips this class's SetBounds, so the over picture sets the size even with auto_size_ off.
    TGraphicControl::SetBounds(Left(), Top(), over.Width(), over.Height());
    TakeMaskFrom(over);
  }
  Invalidate();
}

void TJetControl::Loaded() {
  if (!BaseBitmap().Empty()) {
    TakeMaskFrom(BaseBitmap());
  } else if (!OverBitmap().Empty()) {
    TakeMaskFrom(OverBitmap());
  }
}

void TJetControl::SysColorChanged() {
  Loaded();
  Invalidate();
}

void TJetControl::SetBounds(int left, int top, int width, int height) {
  const TBitmap& base = BaseBitmap();
  if (auto_size_ && !base.Empty()) {
    width = base.Width();
    height = base.Height();
  }
  TGraphicControl::SetBounds(left, top, width, height);
}

bool TJetControl::HitTest(int x, int y) const { return !mask_ || mask_->Opaque(x, y); }

void TJetControl::RepaintAfterOver() {
  if (BaseBitmap().Empty() && Enabled()) {
    Invalidate();
  } else {
    Repaint();
  }
}

bool TJetControl::DialogChar(char key) {
  if (!IsAccel(key, Caption()) || !Enabled()) return false;
  Click();
  return true;
}

}  // namespace wendle::ui
