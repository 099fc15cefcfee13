#pragma once
// Localisation lookup with the English text as key; an untranslated text comes back unchanged.
#include <QString>

enum class DisplayLanguage { English, TraditionalChinese, SimplifiedChinese };

// Chooses the tables from the system locale (zh_TW/zh_HK/zh_MO, other zh, anything else).
DisplayLanguage LanguageForLocale(const QString& localeName);
void SetDisplayLanguage(DisplayLanguage language);
DisplayLanguage CurrentDisplayLanguage();

QString LocalizedString(const char* english);
