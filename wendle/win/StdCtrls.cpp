/*
 * Wraps the standard Windows controls: each constructor creates the window with its class and
 * styles, and check marks, text limits, items and selection live in that window, read and set by
 * messages. User actions come back through HandleCommand, which picks out one notification code,
 * calls the event if one is assigned and returns true; other codes return false. Item text goes to
 * the window through ToWide and comes back through FromWide.
 */
#include "wendle/win/StdCtrls.h"

#include "wendle/win/Form.h"
#include "wendle/win/WinText.h"

namespace wendle::ui {

// ---- TLabel ----

TLabel::TLabel(TComponent* owner, TControl* parent, std::string name, const std::string& caption)
    : TControl(owner, parent, std::move(name)) {
  // SS_NOTIFY makes the label report clicks to its parent window, which a plain static control
  // does not do.
  CreateHandle("STATIC", caption, SS_LEFT | SS_NOTIFY, 0, 0, 0, 80, 16);
}

// ---- TButton ----

TButton::TButton(TComponent* owner, TControl* parent, std::string name, const std::string& caption, bool speed_button)
    : TControl(owner, parent, std::move(name)), speed_(speed_button) {
  CreateHandle("BUTTON", caption, BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 75, 25);
}

void TButton::Click() {
  // The result goes to the form before OnClick runs, so the handler finds it already set.
  if (ModalResult != mrNone) {
    if (TForm* form = ParentForm()) form->SetModalResult(ModalResult);
  }
  if (OnClick) OnClick(this);
}

bool TButton::HandleCommand(WORD code) {
  if (code != BN_CLICKED) return false;
  Click();
  return true;
}

// ---- TEdit ----

TEdit::TEdit(TComponent* owner, TControl* parent, std::string name, const std::string& text)
    : TControl(owner, parent, std::move(name)) {
  CreateHandle("EDIT", text, ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 0, 0, 121, 21);
}

bool TEdit::ReadOnly() const { return (GetWindowLongW(Handle(), GWL_STYLE) & ES_READONLY) != 0; }
void TEdit::SetReadOnly(bool read_only) { SendMessageW(Handle(), EM_SETREADONLY, read_only ? TRUE : FALSE, 0); }
// The limit holds for what the user enters; text set by the program may be longer. 0 lifts it to
// the control's own maximum.
void TEdit::SetMaxLength(int length) { SendMessageW(Handle(), EM_SETLIMITTEXT, static_cast<WPARAM>(length), 0); }
void TEdit::SetPasswordChar(char c) {
  const std::wstring wide = ToWide(std::string(1, c));
  // A zero character turns masking off, so the text shows again.
  SendMessageW(Handle(), EM_SETPASSWORDCHAR, static_cast<WPARAM>(c && !wide.empty() ? wide[0] : 0), 0);
}

bool TEdit::HandleCommand(WORD code) {
  if (code != EN_CHANGE) return false;
  if (OnChange) OnChange(this);
  return true;
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* owner, TControl* parent, std::string name, const std::string& caption)
    : TControl(owner, parent, std::move(name)) {
  CreateHandle("BUTTON", caption, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0, 0, 97, 17);
}

bool TCheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }
void TCheckBox::SetChecked(bool checked) {
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// BS_AUTOCHECKBOX has already flipped the mark when the click arrives, so OnClick reads the new
// state from Checked.
bool TCheckBox::HandleCommand(WORD code) {
  if (code != BN_CLICKED) return false;
  if (OnClick) OnClick(this);
  return true;
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* owner, TControl* parent, std::string name, const std::string& caption)
    : TControl(owner, parent, std::move(name)) {
  // With BS_RADIOBUTTON the system does not move the mark on a click; SetChecked has to do it.
  CreateHandle("BUTTON", caption, BS_RADIOBUTTON | WS_TABSTOP, 0, 0, 0, 113, 17);
}

bool TRadioButton::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TRadioButton::SetChecked(bool checked) {
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (!checked || !Parent()) return;
  // A group is the radio buttons with the same parent, so those in another group box keep their
  // marks. BM_SETCHECK sends no click, so the siblings' OnClick does not run.
  for (size_t i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* sibling = Parent()->Controls(i);
    if (sibling != this && sibling->Class() == ComponentClass::RadioButton) {
      SendMessageW(sibling->Handle(), BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
}

bool TRadioButton::HandleCommand(WORD code) {
  if (code != BN_CLICKED) return false;
  // The mark moves before OnClick, so the handler sees the group's final state.
  SetChecked(true);
  if (OnClick) OnClick(this);
  return true;
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* owner, TControl* parent, std::string name, const std::string& caption)
    : TControl(owner, parent, std::move(name)) {
  // WS_EX_CONTROLPARENT lets the Tab key reach the controls inside the box.
  CreateHandle("BUTTON", caption, BS_GROUPBOX | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, 0, 0, 185, 105);
  SubclassAsContainer();
}

// ---- TComboBox ----

TComboBox::TComboBox(TComponent* owner, TControl* parent, std::string name, bool drop_down_list)
    : TControl(owner, parent, std::move(name)) {
  const DWORD style = (drop_down_list ? CBS_DROPDOWNLIST : CBS_DROPDOWN) | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
  // The height of 200 includes the dropped-down list, not just the closed box.
  CreateHandle("COMBOBOX", "", style, 0, 0, 0, 145, 200);
}

int TComboBox::ItemCount() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCOUNT, 0, 0)); }

int TComboBox::AddItem(const std::string& text, intptr_t object) {
  const std::wstring wide = ToWide(text);
  const int at = static_cast<int>(SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str())));
  // Without CBS_SORT the text goes to the end of the list. A negative index is an error, with no
  // item to attach the object to.
  if (at >= 0) SendMessageW(Handle(), CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(object));
  return at;
}

std::string TComboBox::Item(int index) const {
  const LRESULT n = SendMessageW(Handle(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == CB_ERR) return std::string();
  // The reported length leaves out the terminating zero: for "COM1" it is 4 and the buffer gets 5
  // characters. It can also be too large, so the text is cut to the count that CB_GETLBTEXT
  // returns.
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  const LRESULT got = SendMessageW(Handle(), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&s[0]));
  return got == CB_ERR ? std::string() : FromWide(s.c_str(), static_cast<int>(got));
}

void TComboBox::SetItem(int index, const std::string& text) {
  if (index < 0 || index >= ItemCount()) return;
  // An item's text cannot be changed in place, so the item is deleted and inserted again. That
  // loses its object and, if it was selected, the selection, so both are read first. For the last
  // of 3 items, index 2 is then the end of the list, where inserting is still valid.
  const intptr_t object = ItemObject(index);
  const int selected = ItemIndex();
  const std::wstring wide = ToWide(text);
  SendMessageW(Handle(), CB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendMessageW(Handle(), CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(wide.c_str()));
  SendMessageW(Handle(), CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(object));
  if (selected == index) SetItemIndex(index);
}

intptr_t TComboBox::ItemObject(int index) const {
  const LRESULT v = SendMessageW(Handle(), CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  // CB_ERR is -1, so a stored object of -1 also reads as 0.
  return v == CB_ERR ? 0 : static_cast<intptr_t>(v);
}

void TComboBox::SetItemObject(int index, intptr_t object) {
  SendMessageW(Handle(), CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(object));
}

void TComboBox::DeleteItem(int index) { SendMessageW(Handle(), CB_DELETESTRING, static_cast<WPARAM>(index), 0); }
void TComboBox::ClearItems() { SendMessageW(Handle(), CB_RESETCONTENT, 0, 0); }

// The other combo box must not be this one, whose list is emptied before the reading starts. Texts
// and objects are copied, the selection is not.
void TComboBox::AssignItems(const TComboBox& other) {
  ClearItems();
  for (int i = 0; i < other.ItemCount(); ++i) AddItem(other.Item(i), other.ItemObject(i));
}

int TComboBox::ItemIndex() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }
// -1 clears the selection. CB_SETCURSEL sends no CBN_SELCHANGE, so setting the index from code
// does not run OnChange.
void TComboBox::SetItemIndex(int index) { SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

bool TComboBox::HandleCommand(WORD code) {
  if (code != CBN_SELCHANGE) return false;
  if (OnChange) OnChange(this);
  return true;
}

}  // namespace wendle::ui
