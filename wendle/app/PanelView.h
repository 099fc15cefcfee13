#pragma once
// What the panel rules need of the main form: its components addressed by name. The Windows form
// answers with its real controls; tests answer with a table of component states.
#include <cstdint>
#include <string>
#include <vector>

namespace wendle::app {

// One entry of a drop-down list with its object (the address-mode code for the mode lists).
struct ComboEntry {
  std::string text;
  std::intptr_t object = 0;
  bool operator==(const ComboEntry& o) const { return text == o.text && object == o.object; }
};

enum class PanelColor { Window, ButtonFace };

class IPanelView {
 public:
  virtual ~IPanelView() = default;
  virtual bool Visible(const std::string& name) const = 0;
  virtual void SetVisible(const std::string& name, bool visible) = 0;
  virtual bool Enabled(const std::string& name) const = 0;
  virtual void SetEnabled(const std::string& name, bool enabled) = 0;
  // Sets Enabled of every control inside the named control, at any depth.
  virtual void EnableChildren(const std::string& name, bool enabled) = 0;
  virtual bool Checked(const std::string& name) const = 0;
  virtual void SetChecked(const std::string& name, bool checked) = 0;
  // Edits, read-only edits, spin edits (their typed text) and IP address controls (dotted text,
  // empty while blank).
  virtual std::string Text(const std::string& name) const = 0;
  virtual void SetText(const std::string& name, const std::string& text) = 0;
  virtual void SetReadOnly(const std::string& name, bool readOnly) = 0;
  virtual void SetColor(const std::string& name, PanelColor color) = 0;
  virtual void SetTag(const std::string& name, int tag) = 0;
  virtual void SetFocus(const std::string& name) = 0;
  // Drop-down lists. Deleting an entry keeps the selection on the entry it was on (none when that
  // entry is the one deleted), as a Windows combo box does.
  virtual std::vector<ComboEntry> Items(const std::string& name) const = 0;
  virtual void SetItems(const std::string& name, const std::vector<ComboEntry>& items) = 0;
  virtual void DeleteItem(const std::string& name, int index) = 0;
  virtual int ItemIndex(const std::string& name) const = 0;  // -1: none
  virtual void SetItemIndex(const std::string& name, int index) = 0;
};

}  // namespace wendle::app
