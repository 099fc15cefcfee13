/*
 * Chooses a font and a Windows code page by language code. Codes are compared exactly, so "CN"
 * takes the fallback like an unknown code.
 */
#include "wendle/base/LanguageFont.h"

namespace wendle {

void ApplyLanguageFontRule(const std::string& code, FontSpec& font) {
  font.charset = 1;  // DEFAULT_CHARSET first, whatever follows
  int from = 8, to = 9;
  if (code == "cn") {
    font.name = "\xCB\xCE\xCC\xE5";  // SimSun written in GB2312
    font.charset = 134;            // GB2312_CHARSET
  } else if (code == "b5") {
    font.name = "PMingLiU";
    font.charset = 136;  // CHINESEBIG5_CHARSET
  } else if (code == "jp") {
    font.name = "MS Mincho";
    font.charset = 128;  // SHIFTJIS_CHARSET
  } else {
    font.name = "Tahoma";
    from = 9;
    to = 8;
  }
  // A single test, so a size moves once at most; style and colour stay as they were.
  if (font.size == from) font.size = to;
}

unsigned LanguageCodePage(const std::string& code) {
  if (code == "cn") return 936;
  if (code == "b5") return 950;
  if (code == "jp") return 932;
  return 0;
}

}  // namespace wendle
