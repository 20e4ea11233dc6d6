// The settings file "soft.dat" of any size and content: loading corrects it, saving and
// loading again keeps it, and the naming rules it brings name every picture inside the
// album folder (AddPictureItem over a few descriptions, in every category's slot).
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "engine/main_state.h"
#include "support/checks.h"
#include "toolkit/codepage.h"
#include "toolkit/files.h"

namespace {

using namespace zentrow;

// Compares each slot's download params and naming fields, then the address and save-path
// histories. This is how the test checks that loading the same file twice gives the same settings.
bool SameBlock(const SettingsFile& a, const SettingsFile& b) {
  for (int slot = 0; slot < SettingsFile::kSlots; ++slot) {
    const DownloadParams &p = a.Params(slot), &q = b.Params(slot);
    if (p.minSizeKb != q.minSizeKb || p.maxSizeKb != q.maxSizeKb || p.threadCount != q.threadCount ||
        p.timeoutSeconds != q.timeoutSeconds)
      return false;
    const NamingRecord &r = a.Naming(slot), &s = b.Naming(slot);
    if (r.filePrefix.units != s.filePrefix.units || r.fileSuffix.units != s.fileSuffix.units ||
        r.replaceFrom.units != s.replaceFrom.units || r.replaceWith.units != s.replaceWith.units ||
        r.folderPrefix.units != s.folderPrefix.units || r.folderSuffix.units != s.folderSuffix.units ||
        r.optionFlags != s.optionFlags || r.baseName != s.baseName || r.albumFolder != s.albumFolder)
      return false;
  }
  return a.History(HistoryList::Address) == b.History(HistoryList::Address) &&
         a.History(HistoryList::SavePath) == b.History(HistoryList::SavePath);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::ScratchFolder folder;
  static const SiteTable noSites{};
  // The scratch folder is renewed for each input, so no file from an earlier run is read.
  folder.Renew();
  const Text work = FromNativePath(folder.Path()) + u"/";
  std::ofstream(NativePath(work + SettingsFile::kFileName), std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  SettingsFile first;
  first.Load(work);
  // After loading, every slot must hold between 1 and 15 threads and a timeout of at least 10
  // seconds, whatever the file held.
  for (int slot = 0; slot < SettingsFile::kSlots; ++slot) {
    const DownloadParams& p = first.Params(slot);
    if (p.threadCount < 1 || p.threadCount > 15 || p.timeoutSeconds < 10) fuzz::Fail("soft.dat: a wrong value stays", u"");
  }
  SettingsFile second;
  // Reads the file again after the first Load, so it must see the same settings as the first.
  second.Load(work);
  if (!SameBlock(first, second)) fuzz::Fail("soft.dat: loading what was saved gives other settings", u"");
  // A second provider over the same bytes, so the offered text is taken from the start of the
  // settings file itself.
  FuzzedDataProvider input(data, size);
  const Text offered = FromUtf8(input.ConsumeRandomLengthString(64));
  // When the offer is accepted, it must be the newest entry, at the front of the address history.
  if (first.OfferHistory(HistoryList::Address, offered) && first.History(HistoryList::Address).front() != offered)
    fuzz::Fail("soft.dat: the newest history entry is not the one offered", offered);

  // Pictures named by every category's rules, with descriptions that try to leave the folder.
  fuzz::QuietUi ui;
  MainState state(ui, noSites, work);
  const Text save = work + u"save/";
  std::filesystem::create_directories(NativePath(save));
  ST_PERLISTRECORD album;
  album.name = u"album";
  album.count = 3;
  state.SetReady();
  // Adds one album row at index 0, the index that every AddPictureItem call below uses.
  AddAlbumRow(album, state);
  state.ownerFolder = u"owner/";
  state.runFolder = save + state.ownerFolder;
  std::filesystem::create_directories(NativePath(state.runFolder));
  // The descriptions try a parent reference, both separators, an absolute path that climbs out of
  // runFolder, and text from the input.
  const std::array<Text, 4> descriptions = {u"../up", u"a/b\\c", state.runFolder + u"../x.jpg", offered};
  for (int slot = 0; slot < SITE_COUNT; ++slot) {
    state.naming = state.Settings().Naming(slot);
    // The queue is reset for each slot, so each slot's naming rules are checked on their own.
    state.queue.Reset(state.runFolder);
    for (const Text& description : descriptions) AddPictureItem(state, u"http://a.example/p/" + description, description, Text(), 0);
    const DownloadQueue& queue = state.queue;
    // The album folder must be runFolder followed by nothing, or by one safe name and "/".
    if (!queue.folder.starts_with(state.runFolder)) fuzz::Fail("soft.dat: the album folder leaves the download folder", queue.folder);
    const TextView part = TextView(queue.folder).substr(state.runFolder.size());
    if (!part.empty() && (!part.ends_with(u'/') || !fuzz::IsSafeComponent(part.substr(0, part.size() - 1))))
      fuzz::Fail("soft.dat: the album folder is no single safe folder", queue.folder);
    for (const PictureItem& item : queue.items) {
      // Absolute names are normalized before the check. For example, "save/owner/../x.jpg" becomes
      // "save/x.jpg", whose path relative to runFolder begins with "..", so the check fails. A
      // relative name must be a single safe component.
      if (item.fileName.starts_with(u'/')) {
        const auto relative = std::filesystem::path(NativePath(item.fileName)).lexically_normal().lexically_relative(
            std::filesystem::path(NativePath(state.runFolder)).lexically_normal());
        if (relative.empty() || *relative.begin() == "..") fuzz::Fail("soft.dat: a picture leaves the download folder", item.fileName);
      } else if (!fuzz::IsSafeComponent(item.fileName)) {
        fuzz::Fail("soft.dat: a picture's name is no safe name", item.fileName);
      }
    }
  }
  return 0;
}
