#pragma once
// User names and passwords for the camera: at most 12 bytes (a 13-byte field with its NUL), cut only
// between characters, and their form inside an upgrade query.
#include <cstddef>
#include <optional>
#include <string>

constexpr std::size_t kAccountFieldBytes = 12;

// The longest prefix of a UTF-8 text that has at most maxBytes bytes and ends between characters.
std::string TruncateUtf8(const std::string& text, std::size_t maxBytes = kAccountFieldBytes);

// Per-cent encoding for the query: ASCII letters and digits stay, every other byte becomes %XX.
// Nothing when the text holds a control character (below 0x20 or 0x7F).
std::optional<std::string> EncodeQueryValue(const std::string& text);
