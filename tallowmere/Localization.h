#pragma once
// Localisation through Qt's translators: the English text is the source text (context
// "Tallowmere"); a text without a translation comes back as the English. Chinese tables come from
// the program's own translations (compiled from translations/*.ts into the program) and Qt's own
// translations (buttons of message boxes, the file dialog).
#include <QString>

class QLocale;

enum class DisplayLanguage { English, TraditionalChinese, SimplifiedChinese };

// Chooses the tables from a locale name (zh_TW/zh_HK/zh_MO or Hant, other zh, anything else).
DisplayLanguage LanguageForLocale(const QString& localeName);
// Installs the translators of the language into the application (English: none). Widgets made
// before keep their texts. False when the program's own tables for the language cannot be loaded.
bool SetDisplayLanguage(DisplayLanguage language);
DisplayLanguage CurrentDisplayLanguage();
// What the program does at start: the language of the user's locale.
bool SetDisplayLanguageForLocale(const QLocale& locale);
// Whether Qt's own translations for the current language were found (English: true).
bool QtTranslationsLoaded();

// The text shown for an English text, through the installed translators.
QString LocalizedString(const char* english);
