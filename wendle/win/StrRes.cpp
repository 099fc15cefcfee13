/*
 * Keeps one process-wide language table and puts its texts on forms and in messages.
 * InstallLanguageTable swaps in a parsed table with its code, then drops the cached strings and
 * sets the text code page. ApplyLanguage takes a snapshot of the table and walks a form's
 * components, while GetResString answers single ids through the cache. Forms already translated
 * keep their texts after a new install until ApplyLanguage runs for them again.
 */
#include "wendle/win/StrRes.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "wendle/base/LanguageFont.h"
#include "wendle/base/StringCache.h"
#include "wendle/win/ComCtrls.h"
#include "wendle/win/Dialogs.h"
#include "wendle/win/StdCtrls.h"
#include "wendle/win/WinText.h"

namespace wendle {

namespace {

struct LanguageState {
  std::mutex table_lock;  // guards `table` and `code` (lock 1 of ApplyLanguage is apply_lock)
  std::mutex apply_lock;
  // Starts as an empty table, not null, so lookups made before an install can dereference it and
  // fall back to their defaults.
  std::shared_ptr<const IniText> table = std::make_shared<IniText>();
  std::string code;
  StringCache cache;
  std::atomic<size_t> reads{0};
};

LanguageState& State() {
  // Initialised once even when several threads arrive together; never deleted, so code running
  // during program exit can still reach it.
  static LanguageState* state = new LanguageState;  // lives for the whole run
  return *state;
}

// The lock covers only the pointer copy. The caller's copy keeps its table alive while it reads,
// even if an install replaces the shared one.
std::shared_ptr<const IniText> Table() {
  std::lock_guard<std::mutex> guard(State().table_lock);
  return State().table;
}

using namespace ui;

void ApplyToComponent(const IniText& ini, const std::string& section, const std::string& code, TComponent* c) {
  const std::string& name = c->Name();
  // A component named "Button1" reads its caption from key "Button1.Caption", with the current
  // text as the default.
  auto read = [&](const std::string& key, const std::string& current) {
    return ReadLanguageValue(ini, section, name + key, current);
  };
  auto caption = [&](TControl* ctl) { ctl->SetCaption(read(".Caption", ctl->Caption())); };
  auto hint = [&](TControl* ctl) { ctl->SetHint(read(".Hint", ctl->Hint())); };
  auto font = [&](TControl* ctl) { SetLanguageFont(code, ctl->Font()); };
  // The casts below are unchecked, so Class() has to match the component's real type.
  switch (c->Class()) {
    case ComponentClass::Label:
    case ComponentClass::CheckBox:
    case ComponentClass::TabSheet:
    case ComponentClass::GroupBox: {
      auto* ctl = static_cast<TControl*>(c);
      caption(ctl);
      font(ctl);
      break;
    }
    case ComponentClass::Button:
    case ComponentClass::SpeedButton:
    case ComponentClass::RadioButton:
    case ComponentClass::BitmapButton:
    case ComponentClass::BitmapCheckBox: {
      auto* ctl = static_cast<TControl*>(c);
      caption(ctl);
      hint(ctl);
      font(ctl);
      break;
    }
    case ComponentClass::Image:
      hint(static_cast<TControl*>(c));
      break;
    case ComponentClass::ListView: {
      auto* view = static_cast<TListView*>(c);
      font(view);
      for (int i = 0; i < view->ColumnCount(); ++i) {
        view->SetColumnCaption(i, read(".Columns" + std::to_string(i) + ".Caption", view->ColumnCaption(i)));
      }
      break;
    }
    case ComponentClass::ComboBox: {
      auto* box = static_cast<TComboBox*>(c);
      font(box);
      for (int i = 0; i < box->ItemCount(); ++i) {
        const std::string text = read(".Items" + std::to_string(i) + ".Caption", box->Item(i));
        if (text != box->Item(i)) box->SetItem(i, text);
      }
      break;
    }
    case ComponentClass::OpenDialog:
    case ComponentClass::SaveDialog: {
      auto* dialog = static_cast<TFileDialog*>(c);
      dialog->Filter = read(".Filter", dialog->Filter);
      break;
    }
    default:
      break;  // edits, spin edits, IP edits, page controls, timers, skins: nothing is translated
  }
}

}  // namespace

void InstallLanguageTable(const std::string& code, const char* data, size_t size) {
  // Parsed before the lock is taken, so readers wait only for the swap.
  auto table = std::make_shared<IniText>(data, size);
  {
    std::lock_guard<std::mutex> guard(State().table_lock);
    State().table = std::move(table);
    State().code = code;
  }
  // Cleared after the swap: done before it, a lookup in between could refill the cache with texts
  // of the old table.
  State().cache.Clear();
  // The table's texts are those of its language's code page (GB2312 for "cn"): the forms show every
  // text in it, whatever the system's ANSI code page is.
  ui::SetTextCodePage(LanguageCodePage(code));
}

std::string LanguageCode() {
  std::lock_guard<std::mutex> guard(State().table_lock);
  return State().code;
}

void ApplyLanguage(TForm& form, const std::string& section_name) {
  // Held for the whole pass, so two forms are never translated at once. Table() and LanguageCode()
  // take table_lock inside it, so code holding table_lock must not call this.
  std::lock_guard<std::mutex> guard(State().apply_lock);
  const auto ini = Table();
  const std::string code = LanguageCode();
  const std::string section = "Form_" + (section_name.empty() ? form.Name() : section_name);
  try {
    form.SetCaption(ReadLanguageValue(*ini, section, "Caption", form.Caption()));
    SetLanguageFont(code, form.Font());
    for (size_t i = 0; i < form.ComponentCount(); ++i) ApplyToComponent(*ini, section, code, form.Components(i));
  } catch (...) {
    // An error ends this section silently; the components done so far keep their new texts.
  }
}

std::string GetResString(const std::string& id) {
  return State().cache.Get(id, [](const std::string& key) {
    // Runs on a cache miss. An empty id returns before the counter and the table are touched.
    if (key.empty()) return std::string();
    ++State().reads;
    return ReadLanguageValue(*Table(), "StrRes", key, "");
  });
}

int ShowResMessage(const std::string& text_id, const std::string& caption_id, unsigned style) {
  return ShowMessageBox(GetResString(text_id), GetResString(caption_id), style);
}

void SetLanguageFont(const std::string& code, TFont& font) {
  // Starts from the font's present spec, so what the rule leaves alone is kept.
  FontSpec spec = font.Spec();
  ApplyLanguageFontRule(code, spec);
  font.Assign(spec);
}

size_t LanguageTableReads() { return State().reads.load(); }

}  // namespace wendle
