// The language tables carried inside the program (INI text, see StrResource_en.ini / StrResource_cn.ini).
#pragma once
#include <cstddef>

namespace wendle {

// The table and language code of the edition this program was built as ("en" or "cn").
extern const unsigned char kEditionLanguageTable[];
extern const size_t kEditionLanguageTableSize;
extern const char kEditionLanguageCode[];

// Both tables (library wendle_langtables_both), for comparing the editions.
extern const unsigned char kEnglishLanguageTable[];
extern const size_t kEnglishLanguageTableSize;
extern const unsigned char kChineseLanguageTable[];
extern const size_t kChineseLanguageTableSize;

}  // namespace wendle
