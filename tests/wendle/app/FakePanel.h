/*
 * Lets the panel rules run without a window: they work through IPanelView, while a test presets
 * and reads the same components through operator[]. The constructor creates the known components,
 * and the lookup in At throws for another name, so a misspelt one fails the test instead of
 * quietly making a new component. ScriptedMessages does the like for message boxes, recording what
 * would be shown and returning a preset answer.
 */
#pragma once
// A panel of named component states, laid out like the main form's detail panel, for the rules.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "wendle/app/DetailPanel.h"
#include "wendle/app/PanelView.h"

// One type serves labels, edits, buttons and combo boxes alike; properties that do not suit a
// component just keep their defaults. An index of -1 means that no item is chosen.
struct FakeComponent {
  bool visible = true;
  bool enabled = true;
  bool checked = false;
  bool readOnly = false;
  bool focused = false;
  wendle::app::PanelColor color = wendle::app::PanelColor::Window;
  int tag = 0;
  std::string text;
  std::vector<wendle::app::ComboEntry> items;
  int index = -1;
};

class FakePanel : public wendle::app::IPanelView {
 public:
  FakePanel() {
    const std::vector<std::string> general = {
        "Label3", "edName", "Label8", "edPort", "lblDataPort", "edDataPort", "Label4", "cmbIPAss", "lblIP", "edIP",
        "lblSubmask", "edSubMask", "lblGateway", "edGateway", "rbDns_Fix", "rbDns_Auto", "lblDnsServer",
        "edDNSServer", "lblDnsServer2", "edDnsServer2", "Label5", "edUrl", "spbOpen", "Label6", "edOuterUrl",
        "spbCheckOuterUrl", "spbOpenOuterUrl", "btnUpgrade"};
    const std::vector<std::string> other = {"Label11", "edVersion", "lblPreMac", "lblMac", "Label2", "edDDnsPwd"};
    for (const auto& n : general) children_["tabGeneral"].push_back(n);
    for (const auto& n : other) children_["tabOther"].push_back(n);
    // These stand on neither page, so EnableChildren does not reach them.
    for (const char* n : {"btnApply", "btnFill", "edCurIP", "edCurSubmask", "edCurGate", "edCurDNS", "edCurDNS2",
                          "cmbIPAssBak"})
      c_[n];
    // Only the components get a state here, not the pages: tabGeneral and tabOther are valid for
    // EnableChildren but throw in the other calls.
    for (const auto& [page, names] : children_)
      for (const auto& n : names) c_[n];
    c_["lblDataPort"].visible = c_["edDataPort"].visible = false;
    // The hidden box holds the three mode entries from the start, while cmbIPAss begins without
    // items.
    c_["cmbIPAssBak"].items = wendle::app::ModeEntries({"PPPoE", "Dynamic IP", "Fixed IP"});
    c_["cmbIPAssBak"].visible = false;
    // The English captions of the address fields' labels, which messages name the fields by.
    c_["lblIP"].text = "IP  :";
    c_["lblSubmask"].text = "Sub Mask:";
    c_["lblGateway"].text = "Gateway:";
    c_["lblDnsServer"].text = "Primary DNS:";
    c_["lblDnsServer2"].text = "Secondary DNS:";
  }

  FakeComponent& operator[](const std::string& name) { return At(name); }

  bool Visible(const std::string& n) const override { return At(n).visible; }
  void SetVisible(const std::string& n, bool v) override { At(n).visible = v; }
  bool Enabled(const std::string& n) const override { return At(n).enabled; }
  void SetEnabled(const std::string& n, bool v) override { At(n).enabled = v; }
  void EnableChildren(const std::string& n, bool v) override {
    // Overwrites what SetEnabled set earlier for a single child; a name that is not a page throws
    // from map::at.
    for (const auto& child : children_.at(n)) At(child).enabled = v;
  }
  bool Checked(const std::string& n) const override { return At(n).checked; }
  void SetChecked(const std::string& n, bool v) override {
    // Unchecking touches only the named button, so both radio buttons can be unchecked at once.
    At(n).checked = v;
    // Radio buttons of one parent: checking one unchecks the other.
    if (v && n == "rbDns_Fix") At("rbDns_Auto").checked = false;
    if (v && n == "rbDns_Auto") At("rbDns_Fix").checked = false;
  }
  std::string Text(const std::string& n) const override { return At(n).text; }
  void SetText(const std::string& n, const std::string& t) override { At(n).text = t; }
  void SetReadOnly(const std::string& n, bool v) override { At(n).readOnly = v; }
  void SetColor(const std::string& n, wendle::app::PanelColor c) override { At(n).color = c; }
  void SetTag(const std::string& n, int t) override { At(n).tag = t; }
  // No call of this class clears the flag again, so after focusing two components both read as
  // focused.
  void SetFocus(const std::string& n) override { At(n).focused = true; }
  std::vector<wendle::app::ComboEntry> Items(const std::string& n) const override { return At(n).items; }
  // A new list drops the selection, so SetItemIndex has to come after SetItems.
  void SetItems(const std::string& n, const std::vector<wendle::app::ComboEntry>& items) override {
    At(n).items = items;
    At(n).index = -1;
  }
  // Keeps the selection on the same item: with index 2, deleting item 0 gives 1 and deleting item
  // 2 gives -1. i has to be a valid position.
  void DeleteItem(const std::string& n, int i) override {
    FakeComponent& c = At(n);
    c.items.erase(c.items.begin() + i);
    if (c.index == i) c.index = -1;
    else if (c.index > i) --c.index;
  }
  int ItemIndex(const std::string& n) const override { return At(n).index; }
  void SetItemIndex(const std::string& n, int i) override { At(n).index = i; }

 private:
  FakeComponent& At(const std::string& n) {
    auto it = c_.find(n);
    if (it == c_.end()) throw std::out_of_range("no component " + n);
    return it->second;
  }
  // Reuses the lookup above, which changes nothing, and hands the result out as const again.
  const FakeComponent& At(const std::string& n) const { return const_cast<FakePanel*>(this)->At(n); }
  std::map<std::string, FakeComponent> c_;
  std::map<std::string, std::vector<std::string>> children_;
};

// Message boxes answered from a script; every shown message is recorded.
struct ScriptedMessages : wendle::app::IMessages {
  struct Shown {
    std::string text, caption;
    unsigned style;
  };
  // The same answer is given to each box until the test sets another, so a test of a refusal has
  // to change it before the call.
  int ShowResMessage(const std::string& text, const std::string& caption, unsigned style) override {
    shown.push_back({text, caption, style});
    return answer;
  }
  std::vector<Shown> shown;
  int answer = wendle::app::kAnswerYes;
};
