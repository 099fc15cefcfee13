/*
 * Lets the panel rules work through an interface of names and plain values, without depending on
 * the window classes. The object holds no panel state of its own: every question and change goes
 * straight to the form's components, so a renamed component breaks the rules that name it.
 */
#pragma once
// The panel rules' view of a form: components found by name and handled by their kind.
#include "wendle/app/PanelView.h"
#include "wendle/win/Form.h"

namespace wendle::main {

class TFormPanelView : public app::IPanelView {
 public:
  // Keeps only a reference, so the form must outlive the view. TfrmMain passes itself while still
  // being constructed, which works because nothing is looked up here.
  explicit TFormPanelView(ui::TForm& form) : form_(form) {}
  bool Visible(const std::string& name) const override;
  void SetVisible(const std::string& name, bool visible) override;
  bool Enabled(const std::string& name) const override;
  void SetEnabled(const std::string& name, bool enabled) override;
  void EnableChildren(const std::string& name, bool enabled) override;
  bool Checked(const std::string& name) const override;
  void SetChecked(const std::string& name, bool checked) override;
  std::string Text(const std::string& name) const override;
  void SetText(const std::string& name, const std::string& text) override;
  void SetReadOnly(const std::string& name, bool readOnly) override;
  void SetColor(const std::string& name, app::PanelColor color) override;
  void SetTag(const std::string& name, int tag) override;
  void SetFocus(const std::string& name) override;
  std::vector<app::ComboEntry> Items(const std::string& name) const override;
  void SetItems(const std::string& name, const std::vector<app::ComboEntry>& items) override;
  void DeleteItem(const std::string& name, int index) override;
  int ItemIndex(const std::string& name) const override;
  void SetItemIndex(const std::string& name, int index) override;

 private:
  // Find and Control throw std::logic_error instead of returning null.
  ui::TComponent* Find(const std::string& name) const;
  ui::TControl* Control(const std::string& name) const;
  ui::TForm& form_;
};

}  // namespace wendle::main
