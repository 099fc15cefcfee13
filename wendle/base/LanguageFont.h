// A font as the forms carry it, and the font each language code asks for (name, character set, size
// rule).
#pragma once
#include <string>

namespace wendle {

// Font styles, combined as bits.
enum FontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct FontSpec {
  std::string name = "Tahoma";
  int charset = 1;  // DEFAULT_CHARSET
  int size = 8;     // points
  unsigned style = 0;  // FontStyle bits
  // An RGB value, or a system colour as 0x80000000 | its index; by default the window text colour.
  unsigned long color = 0x80000008;
};

// "cn": SimSun by its GB2312 name, charset 134, size 8 -> 9; "b5": PMingLiU, 136, 8 -> 9;
// "jp": MS Mincho, 128, 8 -> 9; any other code: Tahoma, 1, size 9 -> 8. Other sizes stay.
void ApplyLanguageFontRule(const std::string& code, FontSpec& font);

// The Windows code page of a language code's texts: "cn" 936 (GB2312), "b5" 950, "jp" 932; 0 (the
// system's ANSI code page) for any other code.
unsigned LanguageCodePage(const std::string& code);

}  // namespace wendle
