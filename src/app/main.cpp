// zentrow: the desktop program. Its working folder is the per-user data folder (shared with
// zentrow-cli): the settings, the cookie store, the cover cache and the window's place.
#include <QApplication>
#include <cstdio>

#include "app/dlg_web_open.h"
#include "app/program_files.h"
#include "app/prompts.h"
#include "app/qt_translations.h"
#include "app/qtext.h"
#include "app/zentrow_dlg.h"
#include "net/cookies.h"
#include "sites/sites.h"
#include "toolkit/files.h"
#include "toolkit/user_folders.h"

namespace zentrow {

class CZentrowApp : public QApplication {
 public:
  CZentrowApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("zentrow"));
    setApplicationVersion(QString::fromLatin1(kProgramVersion));
    InstallQtTranslations(*this);  // Qt's buttons and choosers in Chinese, like the rest
  }

  int Run() {
    DesktopPrompts prompts;
    const DataFolder data = UserDataFolder();
    if (data.path.empty()) {
      std::fprintf(stderr, "zentrow: %s\n", data.error.c_str());
      prompts.Message(nullptr, QStringLiteral("无法使用数据文件夹（环境变量 ZENTROW_HOME 可指定另一个）：\n") +
                                   QString::fromStdString(data.error));
      return 1;
    }
    net::CookieStore::Instance().Open(data.path);
    CZentrowDlg::Options options;
    options.sites = &ProductionSites();
    options.workingFolder = FromNativePath(data.path);
    options.firstSavePath = FromNativePath(FirstRunSavePath());
    options.prompts = &prompts;
    options.manualPath = ProgramFile(applicationDirPath(), QStringLiteral("manual.md"));
    options.projectPagePath = ProgramFile(applicationDirPath(), QStringLiteral("README.md"));
    CZentrowDlg window(std::move(options));  // shows itself once the start-up has run
    return exec();
  }
};

}  // namespace zentrow

int main(int argc, char** argv) {
  zentrow::PrepareWebEngine();
  zentrow::CZentrowApp app(argc, argv);
  return app.Run();
}
