#include "support/checks.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#include "toolkit/files.h"

namespace zentrow::fuzz {
namespace {

constexpr size_t kNameBytes = 255;

std::mutex foldersMutex;
std::vector<std::string>& Folders() {
  static auto* folders = new std::vector<std::string>;
  return *folders;
}

void RemoveFolders() {
  std::lock_guard lock(foldersMutex);
  for (const std::string& folder : Folders()) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
}

}  // namespace

void Fail(const char* rule, TextView detail) {
  std::fprintf(stderr, "\n*** %s: \"%s\"\n", rule, NativePath(detail).c_str());
  std::abort();
}

bool IsSafeName(TextView name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c < 0x20 || c == 0x7F || c == u'/') return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

bool IsSafeComponent(TextView name) { return IsSafeName(name) && NativePath(name).size() <= kNameBytes; }

ScratchFolder::ScratchFolder() {
  std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/zentrow-fuzz-XXXXXX"
                                                                   : "/tmp/zentrow-fuzz-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = pattern;
  std::lock_guard lock(foldersMutex);
  if (Folders().empty()) std::atexit(RemoveFolders);
  Folders().push_back(path_);
}

void ScratchFolder::Renew() const {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
  std::filesystem::create_directories(path_, error);
}

}  // namespace zentrow::fuzz
