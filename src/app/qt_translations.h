// Qt's own texts in Chinese: the standard buttons ("是", "否", "取消", ...), the file and
// folder choosers and the login browser's menus, from the translations installed with Qt
// (Debian: qt6-translations-l10n), found where QLibraryInfo says they are. The program's
// own texts are Chinese already, so these are loaded whatever the desktop's language.
#pragma once

class QCoreApplication;

namespace zentrow {

// Installs the translators on the application; false when Qt's base translation is not
// installed (Qt then speaks English).
bool InstallQtTranslations(QCoreApplication& app);

}  // namespace zentrow
