/*
 * Switches the application's language by swapping Qt translators and looks up texts through them.
 * One static state holds the current language and owns the installed translators;
 * SetDisplayLanguage takes the old ones out before loading new ones, so tables of two languages
 * are not mixed.
 */
#include "tallowmere/Localization.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "tallowmere/Trace.h"

namespace {

constexpr char kContext[] = "Tallowmere";

struct Translators {
  DisplayLanguage language = DisplayLanguage::English;
  std::unique_ptr<QTranslator> program;
  std::unique_ptr<QTranslator> qt;
};

Translators& State() {
  static Translators state;
  return state;
}

void Remove(std::unique_ptr<QTranslator>& translator) {
  if (!translator) return;
  // Qt does not own an installed translator, so it is withdrawn from the application before being
  // freed.
  QCoreApplication::removeTranslator(translator.get());
  translator.reset();
}

}  // namespace

// "zh_HK" and "zh_Hant" give Traditional, a bare "zh" or "zh_CN" Simplified, "de_DE" English.
DisplayLanguage LanguageForLocale(const QString& name) {
  if (!name.startsWith(QLatin1String("zh"))) return DisplayLanguage::English;
  if (name.contains(QLatin1String("TW")) || name.contains(QLatin1String("HK")) ||
      name.contains(QLatin1String("MO")) || name.contains(QLatin1String("Hant")))
    return DisplayLanguage::TraditionalChinese;
  return DisplayLanguage::SimplifiedChinese;
}

bool SetDisplayLanguage(DisplayLanguage language) {
  Translators& s = State();
  Remove(s.program);
  Remove(s.qt);
  // Recorded before loading, so CurrentDisplayLanguage reports the requested language even when
  // its tables are not found and texts stay English.
  s.language = language;
  if (language == DisplayLanguage::English) return true;

  const QString suffix =
      language == DisplayLanguage::TraditionalChinese ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN");
  auto program = std::make_unique<QTranslator>();
  const bool loaded = program->load(QStringLiteral(":/i18n/tallowmere_") + suffix);
  if (loaded) {
    QCoreApplication::installTranslator(program.get());
    s.program = std::move(program);
  } else {
    Trace("No translations for %s", qPrintable(suffix));
  }
  // Qt's own texts (message box buttons, the file dialog) in the same language.
  auto qt = std::make_unique<QTranslator>();
  // A failure here is traced but does not change the return value; QtTranslationsLoaded reports it
  // through the empty s.qt.
  if (qt->load(QStringLiteral("qtbase_") + suffix, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt.get());
    s.qt = std::move(qt);
  } else {
    Trace("No Qt translations for %s", qPrintable(suffix));
  }
  return loaded;
}

DisplayLanguage CurrentDisplayLanguage() { return State().language; }

bool SetDisplayLanguageForLocale(const QLocale& locale) {
  return SetDisplayLanguage(LanguageForLocale(locale.name()));
}

bool QtTranslationsLoaded() { return State().language == DisplayLanguage::English || State().qt != nullptr; }

QString LocalizedString(const char* english) {
  if (!english) return QString();
  return QCoreApplication::translate(kContext, english);
}
