// Splitting a text at a separator, keeping empty fields (n separators give n + 1 fields).
#pragma once
#include <string>
#include <vector>

namespace wendle {

// Appends the fields of `text` to `list`. The separator may be longer than one character. An empty text
// adds one empty field. An empty separator never occurs, so the whole text is one field.
void SplitString(const std::string& text, const std::string& separator, std::vector<std::string>& list);

}  // namespace wendle
