// The user's folders, found the same way by both front ends: the program's data folder
// (the working folder of an installed program) and the pictures folder a first run saves to.
// They follow the XDG base-directory and user-directory rules, as the desktop does.
//
// Paths here are native (UTF-8 bytes, "/" separators), absolute, without a trailing "/".
#pragma once

#include <functional>
#include <string>

namespace zentrow {

// One environment variable, or null when it is not set. The process's own by default;
// tests pass their own.
using Environment = std::function<const char*(const char*)>;
const char* ProcessEnvironment(const char* name);

// The variable that chooses the data folder outright.
inline constexpr char kDataFolderVariable[] = "ZENTROW_HOME";

// The folder under the pictures folder that a first run proposes as save path.
inline constexpr char kSaveFolderName[] = "Trelvik";

struct DataFolder {
  std::string path;   // empty when there is none to use
  std::string error;  // then: why, naming the folder
};

// The per-user data folder, holding "soft.dat", "下载器扩展设置.ini", cookies.txt, the
// cover cache, window.ini and the diagnosis dumps: $ZENTROW_HOME, else
// $XDG_DATA_HOME/zentrow, else $HOME/.local/share/zentrow. Empty variables count as unset;
// a relative XDG_DATA_HOME is ignored (the XDG rules), a relative ZENTROW_HOME counts from
// the current folder. The folder, and every missing folder above it, is created with mode
// 0700; an existing folder is used as it is.
DataFolder UserDataFolder(const Environment& env = ProcessEnvironment);

// The user's home folder: $HOME, else the password database's entry; empty when neither.
std::string HomeFolder(const Environment& env = ProcessEnvironment);

// The pictures folder: XDG_PICTURES_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (the config
// folder defaults to ~/.config) with "$HOME" expanded, else ~/Pictures. The last entry of
// the file counts, as for Qt's QStandardPaths. Nothing is created.
std::string UserPicturesFolder(const Environment& env = ProcessEnvironment);

// The save path a first run proposes: the pictures folder's kSaveFolderName, ending with
// "/". Nothing is created.
std::string FirstRunSavePath(const Environment& env = ProcessEnvironment);

}  // namespace zentrow
