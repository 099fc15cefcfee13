// Standard controls: label, button, edit, check box, radio button, group box, combo box.
#pragma once
#include <cstdint>

#include "wendle/win/Component.h"

namespace wendle::ui {

class TLabel : public TControl {
 public:
  TLabel(TComponent* owner, TControl* parent, std::string name, const std::string& caption = "");
  ComponentClass Class() const override { return ComponentClass::Label; }
};

// A push button; as a speed button it is the same window with the speed-button class for the language.
class TButton : public TControl {
 public:
  TButton(TComponent* owner, TControl* parent, std::string name, const std::string& caption = "",
          bool speed_button = false);
  ComponentClass Class() const override { return speed_ ? ComponentClass::SpeedButton : ComponentClass::Button; }
  // Clicking sets this result on a modal form (mrNone: nothing).
  int ModalResult = 0;
  void Click();
  bool HandleCommand(WORD code) override;

 private:
  bool speed_;
};

class TEdit : public TControl {
 public:
  TEdit(TComponent* owner, TControl* parent, std::string name, const std::string& text = "");
  ComponentClass Class() const override { return ComponentClass::Edit; }
  bool ReadOnly() const;
  void SetReadOnly(bool read_only);
  void SetMaxLength(int length);
  void SetPasswordChar(char c);
  TNotifyEvent OnChange;
  bool HandleCommand(WORD code) override;
};

class TCheckBox : public TControl {
 public:
  TCheckBox(TComponent* owner, TControl* parent, std::string name, const std::string& caption = "");
  ComponentClass Class() const override { return ComponentClass::CheckBox; }
  bool Checked() const;
  void SetChecked(bool checked);
  bool HandleCommand(WORD code) override;
};

// A radio button; checking one unchecks the other radio buttons of the same parent.
class TRadioButton : public TControl {
 public:
  TRadioButton(TComponent* owner, TControl* parent, std::string name, const std::string& caption = "");
  ComponentClass Class() const override { return ComponentClass::RadioButton; }
  bool Checked() const;
  void SetChecked(bool checked);
  bool HandleCommand(WORD code) override;
};

class TGroupBox : public TControl {
 public:
  TGroupBox(TComponent* owner, TControl* parent, std::string name, const std::string& caption = "");
  ComponentClass Class() const override { return ComponentClass::GroupBox; }
};

// A combo box whose items carry an object (an integer or pointer value) each.
class TComboBox : public TControl {
 public:
  // `drop_down_list`: the text can only be chosen from the items.
  TComboBox(TComponent* owner, TControl* parent, std::string name, bool drop_down_list = true);
  ComponentClass Class() const override { return ComponentClass::ComboBox; }

  int ItemCount() const;
  int AddItem(const std::string& text, intptr_t object = 0);
  std::string Item(int index) const;
  void SetItem(int index, const std::string& text);  // keeps the object and the selection
  intptr_t ItemObject(int index) const;
  void SetItemObject(int index, intptr_t object);
  void DeleteItem(int index);
  void ClearItems();
  // Copies the items and their objects of another combo box.
  void AssignItems(const TComboBox& other);
  int ItemIndex() const;
  void SetItemIndex(int index);
  TNotifyEvent OnChange;
  bool HandleCommand(WORD code) override;
};

}  // namespace wendle::ui
