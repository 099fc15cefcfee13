#pragma once
// Values inside a URL query: every byte other than an ASCII letter or digit becomes %XX (upper-case
// hexadecimal), so that no value can end its field, add a field or leave the request line.
#include <string>

namespace querytext {

std::string PercentEncode(const std::string& text);

}  // namespace querytext
