#include "app/program_files.h"

#include <QDir>
#include <QFileInfo>

namespace zentrow {

QString ProgramFile(const QString& programFolder, const QString& name) {
  const QDir folder(programFolder);
  for (const QString& path : {folder.filePath(name), folder.filePath(QStringLiteral("../share/zentrow/") + name)}) {
    if (QFileInfo(path).isFile()) return QDir::cleanPath(path);
  }
  return {};
}

}  // namespace zentrow
