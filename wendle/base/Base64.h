// Base64 encoder of unit Base64: RFC 2045 alphabet, "=" filler, lines of 76 characters joined by CR LF.
#pragma once
#include <string>

namespace wendle {

// Base64 form of the bytes of `text`; empty for an empty text. Lines of 76 characters (57 input bytes)
// are separated by CR LF; the last line has none.
std::string EncodeBase64(const std::string& text);

}  // namespace wendle
