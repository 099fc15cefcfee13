// The language runtime: applying a table section to a form by component name and class, string lookup
// by id with a cache, message boxes by string id, and the font of each language code.
//
// The table is read from memory (the copy carried inside the program), never from a file that several
// running copies would share: no copy can delete another's table.
#pragma once
#include <cstddef>
#include <string>

#include "wendle/base/IniText.h"
#include "wendle/win/Form.h"

namespace wendle {

// Makes `data` (INI text) the language table with language code `code`, empties the string cache and
// makes the code's code page (936 for "cn") the layer's text code page.
void InstallLanguageTable(const std::string& code, const char* data, size_t size);
// The installed language code ("en" or "cn"); empty before a table was installed.
std::string LanguageCode();

// Applies section "Form_" + `section_name` (or the form's name when empty) to the form and the components
// it owns. A missing key leaves the current text.
void ApplyLanguage(ui::TForm& form, const std::string& section_name = "");
// The text of a string id from section "StrRes" (escapes replaced); empty when the id is absent.
std::string GetResString(const std::string& id);
// A message box with text and caption looked up by string id; returns the answer (IDYES, IDNO...).
int ShowResMessage(const std::string& text_id, const std::string& caption_id, unsigned style);
void SetLanguageFont(const std::string& code, ui::TFont& font);

// How many times a lookup went to the table (string ids that were not in the cache), for tests.
size_t LanguageTableReads();

}  // namespace wendle
