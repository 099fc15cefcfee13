/*
 * Cuts a text at each separator and appends the fields to the caller's list, which is not cleared
 * first.
 */
#include "wendle/base/SplitString.h"

namespace wendle {

void SplitString(const std::string& text, const std::string& separator, std::vector<std::string>& list) {
  if (separator.empty()) {  // would match everywhere without advancing
    list.push_back(text);
    return;
  }
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      // After a final separator start equals the size, giving an empty last field.
      list.push_back(text.substr(start));
      return;
    }
    list.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

}  // namespace wendle
