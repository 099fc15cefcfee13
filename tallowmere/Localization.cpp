#include "tallowmere/Localization.h"

#include <cstring>

#include "tallowmere/language.h"

namespace {
DisplayLanguage g_language = DisplayLanguage::English;
}

DisplayLanguage LanguageForLocale(const QString& name) {
  if (!name.startsWith(QLatin1String("zh"))) return DisplayLanguage::English;
  if (name.contains(QLatin1String("TW")) || name.contains(QLatin1String("HK")) ||
      name.contains(QLatin1String("MO")) || name.contains(QLatin1String("Hant")))
    return DisplayLanguage::TraditionalChinese;
  return DisplayLanguage::SimplifiedChinese;
}

void SetDisplayLanguage(DisplayLanguage language) { g_language = language; }
DisplayLanguage CurrentDisplayLanguage() { return g_language; }

QString LocalizedString(const char* english) {
  if (!english) return QString();
  if (g_language != DisplayLanguage::English) {
    const LanguageEntry* table = LanguageTable();
    for (std::size_t i = 0; i < LanguageTableSize(); ++i) {
      if (std::strcmp(table[i].en, english) == 0)
        return QString::fromUtf8(g_language == DisplayLanguage::TraditionalChinese ? table[i].tcn : table[i].scn);
    }
  }
  return QString::fromUtf8(english);
}
