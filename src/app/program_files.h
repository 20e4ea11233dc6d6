// The program's own read-only files: the user manual the help menu opens and the README
// the contact link opens. In a build folder they lie beside the program; installed, in
// <prefix>/share/zentrow beside <prefix>/bin.
#pragma once

#include <QString>

namespace zentrow {

// The first of `programFolder`/name and `programFolder`/../share/zentrow/name that exists;
// empty when neither does.
QString ProgramFile(const QString& programFolder, const QString& name);

}  // namespace zentrow
