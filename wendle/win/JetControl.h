// What the bitmap check box and button share: the size that follows the base picture, the
// transparent colour and mask taken from it (or from the over picture while there is no base
// picture), the hit test on opaque pixels, the pointer-over flag and its repaint rule, and the
// caption's accelerator.
#pragma once
#include <cstdint>
#include <memory>

#include "wendle/win/GraphicControl.h"
#include "wendle/win/Graphics.h"

namespace wendle::ui {

class TJetControl : public TGraphicControl {
 public:
  COLORREF TransparentColor() const { return transparent_color_; }
  bool Over() const { return over_ != 0; }
  int Look() const { return look_; }
  // True on an opaque pixel of the base picture (everywhere when there is no mask).
  bool HitTest(int x, int y) const;
  // After the control's values were set from outside: the mask from the base picture, or else from
  // the over picture.
  void Loaded();
  void SetBounds(int left, int top, int width, int height) override;
  bool DialogChar(char key) override;
  void SysColorChanged() override;

 protected:
  TJetControl(TComponent* owner, TControl* parent, std::string name);
  virtual const TBitmap& BaseBitmap() const = 0;
  virtual const TBitmap& OverBitmap() const = 0;
  // A new base picture: the size follows it, the transparent colour and the mask come from it.
  void BaseChanged();
  // A new over picture: while there is no base picture, size, colour and mask come from it.
  void OverChanged();
  // After the over flag changed: invalidate while there is no base picture and the control is
  // enabled, otherwise repaint at once.
  void RepaintAfterOver();
  void TakeMaskFrom(const TBitmap& picture);

  std::uint8_t auto_size_ = 1;
  std::unique_ptr<TMask> mask_;
  std::uint8_t over_ = 0;
  COLORREF transparent_color_ = RGB(255, 255, 255);
  std::uint8_t look_ = 0;
};

}  // namespace wendle::ui
