#include "toolkit/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace zentrow {
namespace {

// A set, non-empty variable; null otherwise.
const char* Value(const Environment& env, const char* name) {
  const char* value = env(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Creates `folder` and every missing folder above it with mode 0700 (exactly: the umask
// does not narrow it). Folders that exist are left as they are.
bool CreatePrivateFolder(const std::string& folder, std::string& error) {
  const std::string what = "the data folder " + folder;
  for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string step = folder.substr(0, end);
    struct stat st;
    if (::stat(step.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        error = "cannot use " + what + ": " + step + " is not a folder";
        return false;
      }
    } else if (errno != ENOENT) {
      error = "cannot use " + what + ": " + step + ": " + std::strerror(errno);
      return false;
    } else if (::mkdir(step.c_str(), 0700) == 0) {
      ::chmod(step.c_str(), 0700);
    } else if (errno != EEXIST) {  // another process may have made it just now
      error = "cannot create " + what + ": " + step + ": " + std::strerror(errno);
      return false;
    }
    if (end == std::string::npos) return true;
  }
}

}  // namespace

const char* ProcessEnvironment(const char* name) { return std::getenv(name); }

std::string HomeFolder(const Environment& env) {
  if (const char* home = Value(env, "HOME")) return WithoutTrailingSlash(home);
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      IsAbsolute(found->pw_dir)) {
    return WithoutTrailingSlash(found->pw_dir);
  }
  return {};
}

DataFolder UserDataFolder(const Environment& env) {
  std::string folder;
  if (const char* chosen = Value(env, kDataFolderVariable)) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(chosen, ec);
    if (ec) return {{}, std::string("cannot use the data folder ") + chosen + ": " + ec.message()};
    folder = absolute.lexically_normal().string();
  } else if (const char* data = Value(env, "XDG_DATA_HOME"); data != nullptr && IsAbsolute(data)) {
    folder = std::filesystem::path(data).lexically_normal().string() + "/zentrow";
  } else {
    const std::string home = HomeFolder(env);
    if (home.empty()) {
      return {{}, "no home folder (HOME) to keep the data folder in"};
    }
    folder = home + "/.local/share/zentrow";
  }
  folder = WithoutTrailingSlash(std::filesystem::path(folder).lexically_normal().string());
  std::string error;
  if (!CreatePrivateFolder(folder, error)) return {{}, error};
  return {folder, {}};
}

std::string UserPicturesFolder(const Environment& env) {
  const std::string home = HomeFolder(env);
  const char* configHome = Value(env, "XDG_CONFIG_HOME");
  const std::string config = configHome != nullptr && IsAbsolute(configHome) ? std::string(configHome)
                                                                             : home + "/.config";
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
  std::string found;
  std::ifstream file(config + "/user-dirs.dirs");
  for (std::string line; std::getline(file, line);) {
    if (line.compare(0, kKey.size(), kKey) != 0) continue;
    std::string value = line.substr(kKey.size());
    if (!value.empty() && value.back() == '\r') value.pop_back();
    if (value.size() > 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0) {
      if (home.empty()) continue;
      value = home + value.substr(5);
    }
    found = WithoutTrailingSlash(value);  // a later entry overrides
  }
  if (IsAbsolute(found)) return found;
  return home.empty() ? std::string() : home + "/Pictures";
}

std::string FirstRunSavePath(const Environment& env) {
  std::string pictures = UserPicturesFolder(env);
  if (pictures.empty()) return {};
  if (pictures.back() != '/') pictures += '/';
  return pictures + kSaveFolderName + "/";
}

}  // namespace zentrow
