// The component layer of Wendle's forms: components owned by a form and addressed by name and class,
// over real Win32 controls. Each control's window is created with the control and is the home of its
// state (text, items, checks); the C++ object adds names, events and the few properties Win32 lacks.
#pragma once
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h: the common controls need its types.
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wendle/base/LanguageFont.h"

namespace wendle::ui {

// What the language runtime and the forms need to know of a component's kind.
enum class ComponentClass {
  Form, Label, Button, SpeedButton, Edit, ComboBox, CheckBox, RadioButton, GroupBox, ListView,
  PageControl, TabSheet, Image, SpinEdit, IPEdit, Timer, OpenDialog, SaveDialog, SkinData,
  BitmapButton, BitmapCheckBox, Other
};

class TComponent;
class TControl;
class TForm;

using TNotifyEvent = std::function<void(TComponent* sender)>;

// Colours: an RGB value, or a system colour as 0x80000000 | COLOR_xxx (clBtnFace, clWindow).
using TColor = unsigned long;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBtnFace = 0x80000000 | COLOR_BTNFACE;
constexpr TColor clWindow = 0x80000000 | COLOR_WINDOW;
COLORREF ColorToRGB(TColor color);

// A component: a name, an owner that frees it, a tag. The owner keeps its components in creation order.
class TComponent {
 public:
  TComponent(TComponent* owner, std::string name);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  virtual ComponentClass Class() const = 0;
  const std::string& Name() const { return name_; }
  TComponent* Owner() const { return owner_; }
  int Tag = 0;

  size_t ComponentCount() const { return components_.size(); }
  TComponent* Components(size_t i) const { return components_[i]; }
  // The owned component of that name (ASCII case ignored), or null.
  TComponent* FindComponent(const std::string& name) const;
  // Frees every owned component, last created first.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::string name_;
  std::vector<TComponent*> components_;
};

// A control's font. As long as none of its own was set (ParentFont), a control has the font of the
// control it stands on and follows its changes; setting any part of it makes it the control's own.
class TFont {
 public:
  explicit TFont(TControl* owner) : owner_(owner) {}
  const FontSpec& Spec() const { return spec_; }
  const std::string& Name() const { return spec_.name; }  // a text of the layer (WinText.h)
  int Charset() const { return spec_.charset; }
  int Size() const { return spec_.size; }
  void SetName(const std::string& name);
  void SetCharset(int charset);
  void SetSize(int size);
  unsigned Style() const { return spec_.style; }
  void SetStyle(unsigned style);  // FontStyle bits
  unsigned long Color() const { return spec_.color; }
  void SetColor(unsigned long color);
  void Assign(const FontSpec& spec);
  bool ParentFont() const { return parent_font_; }

 private:
  friend class TControl;
  TControl* owner_;
  FontSpec spec_;
  bool parent_font_ = true;
};

// A control with a window. Parent: the control whose window holds this one (null for a form).
class TControl : public TComponent {
 public:
  TControl(TComponent* owner, TControl* parent, std::string name);
  ~TControl() override;

  HWND Handle() const { return hwnd_; }
  TControl* Parent() const { return parent_; }
  size_t ControlCount() const { return children_.size(); }
  TControl* Controls(size_t i) const { return children_[i]; }
  TForm* ParentForm();

  virtual std::string Caption() const;  // the window text
  virtual void SetCaption(const std::string& text);
  std::string Text() const { return Caption(); }
  void SetText(const std::string& text) { SetCaption(text); }

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);

  bool Enabled() const;
  virtual void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);

  TColor Color() const { return color_; }
  void SetColor(TColor color);

  TFont& Font() { return font_; }

  virtual void SetBounds(int left, int top, int width, int height);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetFocus();
  bool Focused() const;

  TNotifyEvent OnClick;

  // Called by the parent's window for WM_COMMAND / WM_NOTIFY of this control. Return true when handled.
  virtual bool HandleCommand(WORD code) { (void)code; return false; }
  virtual bool HandleNotify(NMHDR* header, LRESULT& result) { (void)header; (void)result; return false; }
  // The control's own background brush (its colour; a form's skin), or null when it has none.
  // Sets the DC's background colour to match.
  virtual HBRUSH BackgroundBrush(HDC dc);
  // The background the control is painted with: its own, else that of the control it stands on, up
  // to the form (the dialog face colour when none has one).
  HBRUSH InheritedBackground(HDC dc);

  // Gives the window its font, then hands it on to the children that follow their parent's font.
  virtual void FontChanged();
  static TControl* FromHandle(HWND hwnd);

 protected:
  // Creates the control's window (a child of the parent's window) and attaches it.
  void CreateHandle(const char* window_class, const std::string& text, DWORD style, DWORD ex_style,
                    int left, int top, int width, int height);
  void AttachHandle(HWND hwnd);
  // Sends the control's own messages to ContainerProc and the old window procedure (for containers
  // made from a system class, such as the group box).
  void SubclassAsContainer();
  // For controls that swallow or change a message of their system class.
  virtual bool FilterMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  void SubclassForFilter();
  WNDPROC old_proc_ = nullptr;
  bool visible_ = true;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  TControl* parent_;
  std::vector<TControl*> children_;
  HWND hwnd_ = nullptr;
  HFONT hfont_ = nullptr;
  HBRUSH brush_ = nullptr;
  TColor color_ = clDefault;
  std::string hint_;
  TFont font_;
  bool container_ = false;
};

// Handles the messages that a container window receives for its children (commands, notifications,
// colours) and the erasing of its own background. Returns true with `result` when one was handled.
bool ContainerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
// Fills the window's client area with its control's InheritedBackground; false for a window that is
// not a control of the layer.
bool EraseWithBackground(HWND hwnd, HDC dc);
// A window's text in the layer's text code page (read as UTF-16).
std::string WindowText(HWND hwnd);

// Registers our window classes and the common controls (once).
void RegisterLayerClasses();
HINSTANCE LayerInstance();

}  // namespace wendle::ui
