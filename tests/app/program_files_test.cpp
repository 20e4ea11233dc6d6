// Where the desktop program finds its own files, and the user's folders as Qt names them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/program_files.h"
#include "toolkit/user_folders.h"
#include "window_fixture.h"

namespace zentrow::test {
namespace {

void Touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path;
}

TEST(ProgramFiles, BesideTheProgramInABuildFolderElseInstalledUnderShare) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString bin = root.filePath(QStringLiteral("bin"));
  ASSERT_TRUE(QDir().mkpath(bin));
  ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("share/zentrow"))));

  EXPECT_EQ(ProgramFile(bin, QStringLiteral("manual.md")), QString());  // nowhere: nothing to open

  const QString installed = root.filePath(QStringLiteral("share/zentrow/manual.md"));
  Touch(installed);
  EXPECT_EQ(ProgramFile(bin, QStringLiteral("manual.md")), installed);
  EXPECT_EQ(ProgramFile(bin + u'/', QStringLiteral("manual.md")), installed);
  EXPECT_EQ(ProgramFile(bin, QStringLiteral("README.md")), QString());

  // A build folder's copy, beside the program, comes first.
  Touch(bin + QStringLiteral("/manual.md"));
  EXPECT_EQ(ProgramFile(bin, QStringLiteral("manual.md")), bin + QStringLiteral("/manual.md"));
}

// The command line has no Qt: it reads user-dirs.dirs itself. Both programs must propose
// the same pictures folder as the desktop's other Qt programs do.
TEST(DesktopFolders, ThePicturesFolderIsTheOneQtNames) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  const QByteArray before = qgetenv("XDG_CONFIG_HOME");
  const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  for (const char* file : {"", "XDG_PICTURES_DIR=\"$HOME/图片\"\n", "XDG_PICTURES_DIR=\"/srv/photos/\"\n",
                           "XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n"}) {
    SCOPED_TRACE(file);
    QFile dirs(config.filePath(QStringLiteral("user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dirs.write(file);
    dirs.close();
    EXPECT_EQ(QString::fromStdString(UserPicturesFolder()),
              QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
  }
  if (hadConfig) qputenv("XDG_CONFIG_HOME", before); else qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace zentrow::test
