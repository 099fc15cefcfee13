// TJetButton: a push button drawn from bitmaps (up, down, pointer over, disabled) with one colour
// transparent. Only the opaque pixels of its picture take clicks; a caption can be drawn over it.
#pragma once
#include "wendle/win/JetControl.h"

namespace wendle::ui {

class TJetButton : public TJetControl {
 public:
  TJetButton(TComponent* owner, TControl* parent, std::string name) : TJetControl(owner, parent, std::move(name)) {}
  ComponentClass Class() const override { return ComponentClass::BitmapButton; }

  const TBitmap& BitmapUp() const { return up_; }
  const TBitmap& BitmapDown() const { return down_; }
  const TBitmap& BitmapOver() const { return over_picture_; }
  const TBitmap& BitmapDisabled() const { return disabled_; }
  // The setters copy the picture.
  void SetBitmapUp(const TBitmap& picture);
  void SetBitmapDown(const TBitmap& picture);
  void SetBitmapOver(const TBitmap& picture);
  void SetBitmapDisabled(const TBitmap& picture);

  void SetEnabled(bool enabled) override;
  // Look: 0 normal, 1 disabled, 2 pressed.

  const TBitmap& CurrentImage() const;
  void Paint(HDC dc) override;

  void MouseDown(TMouseButton button, int x, int y) override;
  void MouseMove(int x, int y) override;
  void MouseUp(TMouseButton button, int x, int y) override;
  void MouseLeave() override;

 protected:
  const TBitmap& BaseBitmap() const override { return up_; }
  const TBitmap& OverBitmap() const override { return over_picture_; }

 private:
  TBitmap up_, down_, over_picture_, disabled_;
};

}  // namespace wendle::ui
