/*
 * Runs a push button's picture from two values: look_ (0 normal, 1 disabled, 2 pressed) and over_,
 * the pointer flag. Mouse events change them and repaint, and CurrentImage turns them into a
 * picture, with the over picture used only in the normal look.
 */
#include "wendle/win/UjetButton.h"

#include "wendle/win/JetPaint.h"

namespace wendle::ui {

void TJetButton::SetBitmapUp(const TBitmap& picture) {
  up_.Assign(picture);
  // An empty picture is stored but does not trigger BaseChanged.
  if (up_.Width() > 0 && up_.Height() > 0) BaseChanged();
}

void TJetButton::SetBitmapOver(const TBitmap& picture) {
  over_picture_.Assign(picture);
  OverChanged();
}

// These two repaint nothing by themselves.
void TJetButton::SetBitmapDown(const TBitmap& picture) { down_.Assign(picture); }
void TJetButton::SetBitmapDisabled(const TBitmap& picture) { disabled_.Assign(picture); }

void TJetButton::SetEnabled(bool enabled) {
  if (enabled == Enabled()) return;
  TGraphicControl::SetEnabled(enabled);
  look_ = enabled ? 0 : 1;
  Invalidate();
}

const TBitmap& TJetButton::CurrentImage() const {
  const TBitmap* chosen = &up_;
  if (look_ == 1) {
    chosen = &disabled_;
  } else if (look_ == 2) {
    chosen = &down_;
  } else if (over_) {
    chosen = &over_picture_;
  }
  // The up picture stands in for a missing one.
  return chosen->Empty() ? up_ : *chosen;
}

void TJetButton::Paint(HDC dc) {
  DrawTransparent(dc, Width(), Height(), CurrentImage());
  DrawCaption(dc, Width(), Height(), Caption(), Font().Spec(), look_ == 2);
}

void TJetButton::MouseMove(int x, int y) {
  TGraphicControl::MouseMove(x, y);
  const std::uint8_t over = HitTest(x, y) ? 1 : 0;
  if (over != over_) {
    over_ = over;
    // While pressed, the down picture shows either way, so only the flag is updated.
    if (look_ != 2) RepaintAfterOver();
  }
}

void TJetButton::MouseDown(TMouseButton button, int x, int y) {
  TGraphicControl::MouseDown(button, x, y);
  if (button == TMouseButton::mbLeft && Enabled() && HitTest(x, y)) {
    look_ = 2;
    Repaint();
  }
}

void TJetButton::MouseUp(TMouseButton button, int x, int y) {
  TGraphicControl::MouseUp(button, x, y);
  if (look_ == 2) {
    look_ = 0;
    Repaint();
    RepaintAfterOver();
  }
  // A release off the button ends the pressed look without a click.
  if (HitTest(x, y)) {
    over_ = 1;
    if (Enabled()) Click();
  }
}

void TJetButton::MouseLeave() {
  over_ = 0;
  if (look_ != 2) RepaintAfterOver();
}

}  // namespace wendle::ui
