/*
 * Carries out the panel rules' requests on the real controls of a form. Each call looks its
 * component up by name, then finds its kind by dynamic_cast and acts on it. A name that does not
 * exist throws, while a request that does not suit the component's kind, such as combo items of an
 * edit field, mostly does nothing or gives an empty answer.
 */
#include "wendle/main/FormPanelView.h"

#include <stdexcept>

#include "wendle/win/ExtCtrls.h"
#include "wendle/win/IPEdit.h"
#include "wendle/win/StdCtrls.h"

namespace wendle::main {

using namespace wendle::ui;

namespace {

// The control itself keeps its state; all levels below it get the same flag. Earlier states are
// not remembered, so enabling again also enables a child that was disabled on its own before.
void EnableTree(TControl* control, bool enabled) {
  for (size_t i = 0; i < control->ControlCount(); ++i) {
    TControl* child = control->Controls(i);
    child->SetEnabled(enabled);
    EnableTree(child, enabled);
  }
}

TComboBox* AsCombo(TComponent* c) { return dynamic_cast<TComboBox*>(c); }

}  // namespace

TComponent* TFormPanelView::Find(const std::string& name) const {
  TComponent* c = form_.FindComponent(name);
  if (!c) throw std::logic_error("no component " + name);  // a layout fault, found by the form tests
  return c;
}

// Components that are no controls, such as a timer, are refused here, so the callers can use the
// result without a null test.
TControl* TFormPanelView::Control(const std::string& name) const {
  auto* control = dynamic_cast<TControl*>(Find(name));
  if (!control) throw std::logic_error(name + " is not a control");
  return control;
}

bool TFormPanelView::Visible(const std::string& name) const { return Control(name)->Visible(); }
void TFormPanelView::SetVisible(const std::string& name, bool visible) { Control(name)->SetVisible(visible); }
bool TFormPanelView::Enabled(const std::string& name) const { return Control(name)->Enabled(); }
void TFormPanelView::SetEnabled(const std::string& name, bool enabled) { Control(name)->SetEnabled(enabled); }
void TFormPanelView::EnableChildren(const std::string& name, bool enabled) { EnableTree(Control(name), enabled); }

bool TFormPanelView::Checked(const std::string& name) const {
  TComponent* c = Find(name);
  if (auto* radio = dynamic_cast<TRadioButton*>(c)) return radio->Checked();
  if (auto* check = dynamic_cast<TCheckBox*>(c)) return check->Checked();
  // Neither a radio button nor a check box: counts as not checked.
  return false;
}

void TFormPanelView::SetChecked(const std::string& name, bool checked) {
  TComponent* c = Find(name);
  if (auto* radio = dynamic_cast<TRadioButton*>(c)) radio->SetChecked(checked);
  if (auto* check = dynamic_cast<TCheckBox*>(c)) check->SetChecked(checked);
}

std::string TFormPanelView::Text(const std::string& name) const {
  TControl* c = Control(name);
  // An address field must be asked for its IPString before the general Text is tried; SetText
  // makes the same distinction, so both directions use one form of the address.
  if (auto* ip = dynamic_cast<TIPEdit*>(c)) return ip->IPString();
  return c->Text();
}

void TFormPanelView::SetText(const std::string& name, const std::string& text) {
  TControl* c = Control(name);
  if (auto* ip = dynamic_cast<TIPEdit*>(c)) {
    ip->SetIPString(text);
    return;
  }
  c->SetText(text);
}

void TFormPanelView::SetReadOnly(const std::string& name, bool readOnly) {
  if (auto* edit = dynamic_cast<TEdit*>(Find(name))) edit->SetReadOnly(readOnly);
}

void TFormPanelView::SetColor(const std::string& name, app::PanelColor color) {
  Control(name)->SetColor(color == app::PanelColor::ButtonFace ? clBtnFace : clWindow);
}

void TFormPanelView::SetTag(const std::string& name, int tag) { Find(name)->Tag = tag; }
void TFormPanelView::SetFocus(const std::string& name) { Control(name)->SetFocus(); }

std::vector<app::ComboEntry> TFormPanelView::Items(const std::string& name) const {
  std::vector<app::ComboEntry> items;
  if (TComboBox* combo = AsCombo(Find(name))) {
    for (int i = 0; i < combo->ItemCount(); ++i) items.push_back({combo->Item(i), combo->ItemObject(i)});
  }
  return items;
}

// Replaces the whole list and leaves nothing selected, so a caller that wants a selection must set
// the index afterwards.
void TFormPanelView::SetItems(const std::string& name, const std::vector<app::ComboEntry>& items) {
  if (TComboBox* combo = AsCombo(Find(name))) {
    combo->ClearItems();
    for (const auto& item : items) combo->AddItem(item.text, item.object);
    combo->SetItemIndex(-1);
  }
}

void TFormPanelView::DeleteItem(const std::string& name, int index) {
  TComboBox* combo = AsCombo(Find(name));
  if (!combo || index < 0 || index >= combo->ItemCount()) return;
  // Read before deleting, because the entries behind the deleted one move up. With entry 2
  // selected, deleting 0 selects 1, deleting 2 selects none, and deleting 3 changes nothing. No
  // selection (-1) stays -1.
  const int selected = combo->ItemIndex();
  combo->DeleteItem(index);
  // The selection stays on its entry; none when that entry went.
  combo->SetItemIndex(selected == index ? -1 : selected > index ? selected - 1 : selected);
}

int TFormPanelView::ItemIndex(const std::string& name) const {
  TComboBox* combo = AsCombo(Find(name));
  // -1 stands both for no selection and for a component that is no combo box.
  return combo ? combo->ItemIndex() : -1;
}

void TFormPanelView::SetItemIndex(const std::string& name, int index) {
  if (TComboBox* combo = AsCombo(Find(name))) combo->SetItemIndex(index);
}

}  // namespace wendle::main
