#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zentrow {

bool InstallQtTranslations(QCoreApplication& app) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  bool base = false;
  // "qt" gathers the base translation (and multimedia); the login browser has its own.
  for (const char* catalog : {"qt", "qtwebengine"}) {
    auto* translator = new QTranslator(&app);
    if (translator->load(chinese, QString::fromLatin1(catalog), QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(translator)) {
      base = base || QLatin1String(catalog) == QLatin1String("qt");
    } else {
      delete translator;
    }
  }
  return base;
}

}  // namespace zentrow
