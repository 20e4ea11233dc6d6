// What the fuzz targets hold every name and path to, and a window that answers nothing.
#pragma once

#include "engine/ui_port.h"
#include "toolkit/text.h"

namespace zentrow::fuzz {

// Prints the broken rule and the text that broke it, then aborts (a finding).
[[noreturn]] void Fail(const char* rule, TextView detail);

// A name that is one file or folder name as the system will see it: not empty, not "."
// or "..", no separator, no control character, no lone surrogate (it would reach the
// system as "?", and two names could meet in one file).
bool IsSafeName(TextView name);
// A safe name within the system's 255 bytes.
bool IsSafeComponent(TextView name);

// A UiPort that shows nothing and answers every question "no".
class QuietUi : public UiPort {
 public:
  void ShowMessage(const Text&) override {}
  bool AskYesNo(const Text&, const Text&) override { return false; }
  void RequestLogin(const Text&) override {}
  void SetStatus1(const Text&) override {}
  void SetStatus2(const Text&) override {}
  void SetAlbumGroupText(const Text&) override {}
  void AlbumAdded(const ST_PERLISTRECORD&) override {}
  void AlbumsCleared() override {}
  void ListingLook(bool, int) override {}
  void DownloadLook(bool) override {}
  void OpenFolder(const Text&) override {}
};

// A fresh folder of this process for a target's files, emptied by Renew before each input
// and removed at exit; on tmpfs where there is one (settings are written with fsync).
class ScratchFolder {
 public:
  ScratchFolder();
  const std::string& Path() const { return path_; }
  void Renew() const;

 private:
  std::string path_;
};

}  // namespace zentrow::fuzz
