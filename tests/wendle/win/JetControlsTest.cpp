// The bitmap check box and button: painted into a bitmap and read back (the picture of each state,
// the transparent colour, the caption), the hit test on opaque pixels, clicks through the parent
// window's mouse messages, and the language runtime reaching their captions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wendle/win/Form.h"
#include "wendle/win/StrRes.h"
#include "wendle/win/UJetCheckbox.h"
#include "wendle/win/UjetButton.h"
#include "wendle/win/WinText.h"

namespace {

using namespace wendle::ui;
using wendle::fsBold;
using wendle::fsItalic;
using wendle::fsStrikeOut;
using wendle::fsUnderline;

const COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(200, 0, 0), kGreen = RGB(0, 160, 0),
               kYellow = RGB(220, 220, 0), kCyan = RGB(0, 200, 200), kGrey = RGB(128, 128, 128),
               kBlue = RGB(0, 0, 180), kMagenta = RGB(255, 0, 255);

// A picture of `fill` with a border of `border` pixels in the colour `edge` (its bottom-left pixel,
// so the transparent colour).
void Picture(TBitmap& b, COLORREF fill, int w = 30, int h = 20, COLORREF edge = kWhite, int border = 3) {
  b.SetSize(w, h);
  b.Fill(RECT{0, 0, w, h}, edge);
  b.Fill(RECT{border, border, w - border, h - border}, fill);
}

// The control painted over a canvas of `background`, as the parent would show it.
struct Painted {
  TBitmap canvas;
  COLORREF At(int x, int y) const { return canvas.Pixel(x, y); }
};

template <typename Control>
std::unique_ptr<Painted> Paint(Control& c, COLORREF background = kBlue) {
  auto p = std::make_unique<Painted>();
  p->canvas.SetSize(c.Width(), c.Height());
  p->canvas.Fill(RECT{0, 0, c.Width(), c.Height()}, background);
  c.Paint(p->canvas.Canvas());
  return p;
}

// The bounding box of the pixels that differ between two paintings (left, top, right, bottom), or
// all -1 when none do.
RECT Difference(const Painted& a, const Painted& b, int w, int h) {
  RECT r{-1, -1, -1, -1};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      if (r.left < 0 || x < r.left) r.left = x;
      if (r.top < 0) r.top = y;
      if (x > r.right) r.right = x;
      r.bottom = y;
    }
  }
  return r;
}

class JetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application().Initialize();
    form_ = std::make_unique<TForm>(nullptr, "frmJet");
    form_->SetClientSize(200, 120);
  }
  // A mouse message to the parent window at a point of the form.
  void Mouse(UINT msg, int x, int y) {
    SendMessageW(form_->Handle(), msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(x, y));
  }
  std::unique_ptr<TForm> form_;
};

TEST_F(JetTest, ButtonTakesItsPicturesSizeAndTransparentColour) {
  auto* b = new TJetButton(form_.get(), form_.get(), "btnJet");
  EXPECT_EQ(b->Width(), 50);
  EXPECT_EQ(b->Height(), 50);
  EXPECT_EQ(b->TransparentColor(), kWhite);
  TBitmap up;
  Picture(up, kRed, 30, 20, kMagenta);
  b->SetBitmapUp(up);
  EXPECT_EQ(b->Width(), 30);
  EXPECT_EQ(b->Height(), 20);
  EXPECT_EQ(b->TransparentColor(), kMagenta);
  b->SetBounds(10, 12, 100, 100);  // the picture keeps imposing its size
  EXPECT_EQ(b->Left(), 10);
  EXPECT_EQ(b->Top(), 12);
  EXPECT_EQ(b->Width(), 30);
  EXPECT_EQ(b->Height(), 20);
  const auto p = Paint(*b);
  EXPECT_EQ(p->At(0, 0), kBlue);  // transparent border: the canvas shows through
  EXPECT_EQ(p->At(29, 19), kBlue);
  EXPECT_EQ(p->At(15, 10), kRed);
  EXPECT_FALSE(b->HitTest(1, 1));
  EXPECT_TRUE(b->HitTest(15, 10));
  EXPECT_FALSE(b->HitTest(40, 10));  // outside the picture
}

TEST_F(JetTest, ButtonPicturePerStateWithFallbacks) {
  auto* b = new TJetButton(form_.get(), form_.get(), "btnJet");
  TBitmap up, down, over, disabled;
  Picture(up, kRed);
  Picture(down, kGreen);
  Picture(over, kYellow);
  Picture(disabled, kGrey);
  b->SetBitmapUp(up);
  auto centre = [&] { return Paint(*b)->At(15, 10); };
  // Without over, down and disabled pictures, every state shows the up picture.
  b->MouseMove(15, 10);
  EXPECT_TRUE(b->Over());
  EXPECT_EQ(centre(), kRed);
  b->MouseDown(TMouseButton::mbLeft, 15, 10);
  EXPECT_EQ(b->Look(), 2);
  EXPECT_EQ(centre(), kRed);
  b->MouseUp(TMouseButton::mbLeft, 15, 10);
  b->SetEnabled(false);
  EXPECT_EQ(b->Look(), 1);
  EXPECT_EQ(centre(), kRed);
  b->SetEnabled(true);

  b->SetBitmapDown(down);
  b->SetBitmapOver(over);
  b->SetBitmapDisabled(disabled);
  b->MouseLeave();
  EXPECT_EQ(centre(), kRed);
  b->MouseMove(15, 10);
  EXPECT_EQ(centre(), kYellow);
  b->MouseMove(1, 1);  // a transparent pixel is not "over"
  EXPECT_FALSE(b->Over());
  EXPECT_EQ(centre(), kRed);
  b->MouseDown(TMouseButton::mbLeft, 15, 10);
  EXPECT_EQ(centre(), kGreen);
  b->MouseUp(TMouseButton::mbLeft, 15, 10);
  EXPECT_EQ(b->Look(), 0);
  EXPECT_EQ(centre(), kYellow);  // released over the picture
  b->SetEnabled(false);
  EXPECT_EQ(centre(), kGrey);
}

TEST_F(JetTest, ButtonClicksOnlyOnOpaquePixels) {
  auto* b = new TJetButton(form_.get(), form_.get(), "btnJet");
  TBitmap up;
  Picture(up, kRed);
  b->SetBitmapUp(up);
  b->SetBounds(20, 30, 0, 0);
  int clicks = 0;
  b->OnClick = [&](TComponent*) { ++clicks; };
  // Through the parent window's messages: a border pixel neither presses nor clicks.
  Mouse(WM_LBUTTONDOWN, 21, 31);
  EXPECT_EQ(b->Look(), 0);
  Mouse(WM_LBUTTONUP, 21, 31);
  EXPECT_EQ(clicks, 0);
  Mouse(WM_LBUTTONDOWN, 35, 40);
  EXPECT_EQ(b->Look(), 2);
  Mouse(WM_LBUTTONUP, 35, 40);
  EXPECT_EQ(b->Look(), 0);
  EXPECT_EQ(clicks, 1);
  // Pressed on the picture, released beside the control: the capture brings the release, no click.
  Mouse(WM_LBUTTONDOWN, 35, 40);
  Mouse(WM_LBUTTONUP, 150, 100);
  EXPECT_EQ(b->Look(), 0);
  EXPECT_EQ(clicks, 1);
  // A disabled button ignores the mouse.
  b->SetEnabled(false);
  Mouse(WM_LBUTTONDOWN, 35, 40);
  Mouse(WM_LBUTTONUP, 35, 40);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->Look(), 1);
}

TEST_F(JetTest, CheckBoxInvertsThenClicksAndShowsEachState) {
  auto* c = new TJetCheckbox(form_.get(), form_.get(), "chkJet");
  TBitmap unchecked, checked, overUnchecked, overChecked, disabled;
  Picture(unchecked, kRed);
  Picture(checked, kGreen);
  Picture(overUnchecked, kYellow);
  Picture(overChecked, kCyan);
  Picture(disabled, kGrey);
  c->SetBitmapUnchecked(unchecked);
  c->SetBitmapChecked(checked);
  auto centre = [&] { return Paint(*c)->At(15, 10); };
  EXPECT_EQ(c->Width(), 30);
  EXPECT_EQ(centre(), kRed);
  // Fallbacks: over pictures missing.
  c->MouseMove(15, 10);
  EXPECT_EQ(centre(), kRed);
  c->SetChecked(true);
  EXPECT_EQ(centre(), kGreen);
  c->SetChecked(false);

  c->SetBitmapOverUnchecked(overUnchecked);
  c->SetBitmapOverChecked(overChecked);
  c->SetBitmapDisabled(disabled);
  EXPECT_EQ(centre(), kYellow);
  std::vector<std::string> events;
  c->OnClick = [&](TComponent*) { events.push_back(c->Checked() ? "click checked" : "click unchecked"); };
  c->MouseDown(TMouseButton::mbLeft, 15, 10);
  c->MouseUp(TMouseButton::mbLeft, 15, 10);
  EXPECT_EQ(events, std::vector<std::string>{"click checked"});  // inverted first, then OnClick
  EXPECT_EQ(c->Look(), 1);
  EXPECT_EQ(centre(), kCyan);
  c->MouseLeave();
  EXPECT_EQ(centre(), kGreen);
  c->MouseUp(TMouseButton::mbLeft, 1, 1);  // a transparent pixel: nothing
  EXPECT_TRUE(c->Checked());
  EXPECT_EQ(events.size(), 1u);

  c->SetEnabled(false);
  EXPECT_EQ(c->Look(), 2);
  EXPECT_EQ(centre(), kGrey);
  c->SetEnabled(true);  // a checked box shows the checked picture again
  EXPECT_EQ(c->Look(), 1);
  EXPECT_EQ(centre(), kGreen);
}

TEST_F(JetTest, CheckBoxWithoutBasePictureTakesTheOverPicture) {
  auto* c = new TJetCheckbox(form_.get(), form_.get(), "chkJet");
  TBitmap over;
  Picture(over, kYellow, 24, 16, kMagenta);
  c->SetBitmapOverUnchecked(over);
  EXPECT_EQ(c->Width(), 24);
  EXPECT_EQ(c->Height(), 16);
  EXPECT_EQ(c->TransparentColor(), kMagenta);
  EXPECT_FALSE(c->HitTest(0, 0));
  EXPECT_TRUE(c->HitTest(12, 8));
}

TEST_F(JetTest, CaptionIsDrawnCentredAndMovesWhenPressedOrChecked) {
  auto* b = new TJetButton(form_.get(), form_.get(), "btnJet");
  TBitmap up;
  Picture(up, kWhite, 120, 40, kMagenta, 1);
  b->SetBitmapUp(up);
  b->SetBitmapDown(up);
  const auto plain = Paint(*b);
  b->SetCaption("Go");
  const auto normal = Paint(*b);
  const RECT text = Difference(*plain, *normal, 120, 40);
  ASSERT_GE(text.left, 0) << "no caption drawn";
  // Centred: about as much room on the left as on the right.
  EXPECT_LE(std::abs(text.left - (119 - text.right)), 3);
  b->MouseDown(TMouseButton::mbLeft, 60, 20);
  const auto pressed = Paint(*b);
  const RECT moved = Difference(*plain, *pressed, 120, 40);
  EXPECT_EQ(moved.left, text.left + 1);
  EXPECT_EQ(moved.top, text.top + 1);
  b->MouseUp(TMouseButton::mbLeft, 60, 20);

  auto* c = new TJetCheckbox(form_.get(), form_.get(), "chkJet");
  c->SetBitmapUnchecked(up);
  c->SetBitmapChecked(up);
  c->SetCaption("Go");
  const auto unchecked = Paint(*c);
  c->SetChecked(true);
  const auto checked = Paint(*c);
  const RECT a = Difference(*plain, *unchecked, 120, 40), m = Difference(*plain, *checked, 120, 40);
  EXPECT_EQ(m.left, a.left + 1);
  EXPECT_EQ(m.top, a.top + 1);
}

// The pixels of a painting in one colour, the lowest row that has any, and the columns they span.
struct Ink {
  int count = 0;
  int bottom = -1;
  int left = -1;
  int right = -1;
  int Width() const { return left < 0 ? 0 : right - left + 1; }
};
Ink InkOf(const Painted& p, int w, int h, COLORREF colour) {
  Ink ink;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (p.At(x, y) != colour) continue;
      ++ink.count;
      ink.bottom = y;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      if (x > ink.right) ink.right = x;
    }
  }
  return ink;
}

// The caption is drawn in the font's colour and style: each style changes the drawn text the way it
// should, and the colour is the only ink colour of the text.
TEST_F(JetTest, CaptionTakesTheFontsStyleAndColour) {
  auto* b = new TJetButton(form_.get(), form_.get(), "btnJet");
  TBitmap up;
  Picture(up, kWhite, 120, 40, kMagenta, 1);
  b->SetBitmapUp(up);
  b->SetCaption("Gate");
  b->Font().SetSize(14);
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  const Ink plain = InkOf(*Paint(*b), 120, 40, text);
  ASSERT_GT(plain.count, 0);

  b->Font().SetColor(kGreen);
  const auto green = Paint(*b);
  EXPECT_EQ(InkOf(*green, 120, 40, text).count, 0);
  EXPECT_EQ(InkOf(*green, 120, 40, kGreen).count, plain.count);
  b->Font().SetColor(0x80000000 | COLOR_WINDOWTEXT);

  b->Font().SetStyle(fsBold);
  EXPECT_GT(InkOf(*Paint(*b), 120, 40, text).Width(), plain.Width()) << "bold is wider";
  b->Font().SetStyle(fsUnderline);
  const Ink underlined = InkOf(*Paint(*b), 120, 40, text);
  EXPECT_GT(underlined.bottom, plain.bottom) << "a line under the text";
  b->Font().SetStyle(fsStrikeOut);
  EXPECT_GT(InkOf(*Paint(*b), 120, 40, text).count, plain.count) << "a line through the text";
  b->Font().SetStyle(fsItalic);
  const auto italic = Paint(*b);
  b->Font().SetStyle(0);
  EXPECT_GE(Difference(*italic, *Paint(*b), 120, 40).left, 0) << "slanted";

  // The check box draws its caption the same way.
  auto* c = new TJetCheckbox(form_.get(), form_.get(), "chkJet");
  c->SetBitmapUnchecked(up);
  c->SetCaption("Gate");
  c->Font().SetSize(14);
  c->Font().SetColor(kGreen);
  c->Font().SetStyle(fsBold);
  EXPECT_GT(InkOf(*Paint(*c), 120, 40, kGreen).Width(), plain.Width()) << "bold and green";
}

TEST_F(JetTest, LongCaptionIsDrawnAsItsFirst255Characters) {
  auto* b = new TJetButton(form_.get(), form_.get(), "btnJet");
  TBitmap up;
  Picture(up, kWhite, 160, 30, kMagenta, 1);
  b->SetBitmapUp(up);
  std::string caption;
  for (int i = 0; i < 300; ++i) caption += static_cast<char>('a' + i % 26);
  b->SetCaption(caption);
  const auto whole = Paint(*b);
  b->SetCaption(caption.substr(0, 255));
  const auto cut = Paint(*b);
  b->SetCaption(caption.substr(0, 254));
  const auto shorter = Paint(*b);
  EXPECT_LT(Difference(*whole, *cut, 160, 30).left, 0);   // the same picture
  EXPECT_GE(Difference(*cut, *shorter, 160, 30).left, 0);  // one character less shows
}

// In the Chinese edition the caption is cut after 255 characters, not 255 bytes.
TEST_F(JetTest, LongChineseCaptionIsCutInCharacters) {
  SetTextCodePage(936);
  auto* b = new TJetButton(form_.get(), form_.get(), "btnJet");
  TBitmap up;
  Picture(up, kWhite, 160, 30, kMagenta, 1);
  b->SetBitmapUp(up);
  std::string caption;
  for (int i = 0; i < 300; ++i) caption += i % 2 ? "\xC9\xFD" : "\xBC\xB6";  // GB2312 characters
  b->SetCaption(caption);
  const auto whole = Paint(*b);
  b->SetCaption(caption.substr(0, 2 * 255));
  const auto cut = Paint(*b);
  b->SetCaption(caption.substr(0, 2 * 254));
  const auto shorter = Paint(*b);
  SetTextCodePage(CP_ACP);
  EXPECT_LT(Difference(*whole, *cut, 160, 30).left, 0);
  EXPECT_GE(Difference(*cut, *shorter, 160, 30).left, 0);
}

// The Chinese edition's captions are drawn as Chinese whatever the system's ANSI code page is: the
// same pixels as the Unicode text drawn in the same font asked for by its Unicode name. So in the
// edition's own font (SimSun, GB2312 character set) and in a font of the default character set.
TEST_F(JetTest, ChineseEditionCaptionsAreDrawnInChinese) {
  auto* b = new TJetButton(form_.get(), form_.get(), "btnJet");
  auto* c = new TJetCheckbox(form_.get(), form_.get(), "chkJet");
  TBitmap up;
  Picture(up, kWhite, 120, 40, kMagenta, 1);
  b->SetBitmapUp(up);
  c->SetBitmapUnchecked(up);
  const auto plain = Paint(*b);
  auto drawn = [&](const std::wstring& face, int charset, int size, const std::wstring& text) {
    auto p = std::make_unique<Painted>();
    p->canvas.Assign(plain->canvas);
    HDC dc = p->canvas.Canvas();
    HFONT font = CreateFontW(-MulDiv(size, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                             static_cast<DWORD>(charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT r{0, 0, 120, 40};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    SelectObject(dc, old);
    DeleteObject(font);
    return p;
  };
  const std::string gbUpgrade = "\xC9\xFD\xBC\xB6(&U)";
  const std::wstring upgrade = L"\x5347\x7EA7(&U)";

  // Through the language table: captions and the edition's font.
  const std::string table = "[Form_frmJet]\r\nbtnJet.Caption=" + gbUpgrade + "\r\nchkJet.Caption=" + gbUpgrade + "\r\n";
  wendle::InstallLanguageTable("cn", table.data(), table.size());
  wendle::ApplyLanguage(*form_);
  const auto button = Paint(*b);
  const auto box = Paint(*c);
  const int size = b->Font().Size();
  EXPECT_EQ(b->Font().Charset(), 134);
  const auto simsun = drawn(L"\x5B8B\x4F53", 134, size, upgrade);
  EXPECT_LT(Difference(*button, *simsun, 120, 40).left, 0) << "the button's caption is not the Chinese text";
  EXPECT_LT(Difference(*box, *simsun, 120, 40).left, 0) << "the check box's caption is not the Chinese text";

  // A font of the default character set, the texts still of the edition's code page.
  b->Font().Assign({"Tahoma", 1, 8});
  const auto tahomaButton = Paint(*b);
  wendle::InstallLanguageTable("en", "", 0);
  const auto tahoma = drawn(L"Tahoma", 1, 8, upgrade);
  // What the GB2312 bytes look like when taken as the system's code page: another picture.
  const auto garbled = drawn(L"Tahoma", 1, 8, ToWideFrom(CP_ACP, gbUpgrade));
  ASSERT_GE(Difference(*tahoma, *garbled, 120, 40).left, 0);
  EXPECT_LT(Difference(*tahomaButton, *tahoma, 120, 40).left, 0) << "the caption is not the Chinese text";
}

TEST_F(JetTest, AcceleratorClicksWithoutInverting) {
  auto* c = new TJetCheckbox(form_.get(), form_.get(), "chkJet");
  c->SetCaption("&Go");
  int clicks = 0;
  c->OnClick = [&](TComponent*) { ++clicks; };
  EXPECT_FALSE(c->DialogChar('x'));
  EXPECT_TRUE(c->DialogChar('g'));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(c->Checked());
  c->SetEnabled(false);
  EXPECT_FALSE(c->DialogChar('G'));
  EXPECT_TRUE(IsAccel('a', "Save &As"));
  EXPECT_FALSE(IsAccel('b', "A&&B"));
  EXPECT_FALSE(IsAccel('g', "Go"));
}

// The parent is a Unicode window: a character whose low byte is that of the accelerator is not it.
TEST_F(JetTest, OnlyTheAcceleratorsOwnCharacterClicks) {
  auto* c = new TJetCheckbox(form_.get(), form_.get(), "chkJet");
  c->SetCaption("&Go");
  int clicks = 0;
  c->OnClick = [&](TComponent*) { ++clicks; };
  SendMessageW(form_->Handle(), WM_CHAR, 0x0147, 0);  // U+0147, low byte "G"
  SendMessageW(form_->Handle(), WM_CHAR, 0x6F47, 0);  // a CJK character, low byte "G"
  EXPECT_EQ(clicks, 0);
  SendMessageW(form_->Handle(), WM_CHAR, L'g', 0);
  EXPECT_EQ(clicks, 1);
}

TEST_F(JetTest, LanguageTableSetsTheirCaptions) {
  auto* b = new TJetButton(form_.get(), form_.get(), "btnJet");
  auto* c = new TJetCheckbox(form_.get(), form_.get(), "chkJet");
  const std::string table = "[Form_frmJet]\r\nbtnJet.Caption=&Start\r\nchkJet.Caption=Keep$bgoing\r\nchkJet.Hint=tip\r\n";
  wendle::InstallLanguageTable("en", table.data(), table.size());
  wendle::ApplyLanguage(*form_);
  EXPECT_EQ(b->Caption(), "&Start");
  EXPECT_EQ(c->Caption(), "Keep going");
  EXPECT_EQ(c->Hint(), "tip");
  wendle::InstallLanguageTable("en", "", 0);
}

TEST_F(JetTest, ParentWindowPaintsThem) {
  auto* b = new TJetButton(form_.get(), form_.get(), "btnJet");
  TBitmap up;
  Picture(up, kRed);
  b->SetBitmapUp(up);
  b->SetBounds(40, 50, 0, 0);
  int painted = 0;
  // Through the parent's paint: the control is drawn at its place on the window.
  form_->Show();
  RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HDC dc = GetDC(form_->Handle());
  painted = GetPixel(dc, 55, 60) == kRed;
  const bool border = GetPixel(dc, 41, 51) != kRed;
  ReleaseDC(form_->Handle(), dc);
  EXPECT_TRUE(painted);
  EXPECT_TRUE(border);
  form_->Hide();
}

// Repainted at once (pressed), the control stands on its parent's background: where the new picture
// is transparent, nothing of the picture before shows.
TEST_F(JetTest, RepaintShowsTheParentsBackgroundWhereThePictureIsTransparent) {
  auto* b = new TJetButton(form_.get(), form_.get(), "btnJet");
  TBitmap up, down;
  Picture(up, kRed, 30, 20, kWhite, 1);
  Picture(down, kGreen, 30, 20, kWhite, 8);
  b->SetBitmapUp(up);
  b->SetBitmapDown(down);
  b->SetBounds(40, 50, 0, 0);
  form_->Show();
  RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HDC dc = GetDC(form_->Handle());
  const COLORREF background = GetPixel(dc, 5, 5);
  const COLORREF before = GetPixel(dc, 43, 53);
  Mouse(WM_LBUTTONDOWN, 55, 60);
  const COLORREF pressedRing = GetPixel(dc, 43, 53), pressedCentre = GetPixel(dc, 55, 60);
  Mouse(WM_LBUTTONUP, 55, 60);
  ReleaseDC(form_->Handle(), dc);
  form_->Hide();
  EXPECT_EQ(before, kRed);
  EXPECT_EQ(b->Look(), 0);
  EXPECT_EQ(pressedCentre, kGreen);
  EXPECT_EQ(pressedRing, background) << "the up picture shows through the pressed one";
}

}  // namespace
