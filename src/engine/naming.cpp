// AddPictureItem: the file name of every picture, by the category's naming rules.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <unordered_map>

#include "engine/main_state.h"
#include "toolkit/codepage.h"
#include "toolkit/files.h"

namespace zentrow {
namespace {

// File name components are limited to 255 bytes; names are stored as UTF-8, where a
// Chinese character takes three. Stems are cut to this many bytes, which leaves room for
// a "(k)" and the extension.
constexpr size_t kMaxStemBytes = 200;

Text Format04(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d", value);
  return FromAscii(buffer);
}

// Cuts `name` (a stem, or the last component of a path) so its UTF-8 form fits
// kMaxStemBytes, never inside a surrogate pair.
void CutToFit(Text& name) {
  size_t start = name.rfind(u'/');
  start = start == Text::npos ? 0 : start + 1;
  Text last = name.substr(start);
  CutToBytes(last, kMaxStemBytes);
  name.resize(start);
  name += last;
}

// A description that is an absolute path inside the run's folder names the target file
// itself. Descriptions come from web pages, so any other absolute path (or one that
// climbs out with "..") is an ordinary description. So is one holding a control
// character: U+0000 would end the path early for the system, past the point checked here,
// and no name on disk may hold one.
bool IsPathInsideRun(const Text& description, const Text& runFolder) {
  if (description.empty() || description[0] != u'/' || runFolder.empty()) return false;
  if (std::any_of(description.begin(), description.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }))
    return false;
  namespace fs = std::filesystem;
  fs::path target = fs::path(NativePath(description)).lexically_normal();
  fs::path base = fs::path(NativePath(runFolder)).lexically_normal();
  auto rel = target.lexically_relative(base);
  if (rel.empty() || rel == ".") return false;
  const auto first = *rel.begin();
  return first != ".." && first != "." && target.has_filename();
}

// The album's folder name, cut to fit. Two albums whose names differ only past the cut (or
// in letter case, which some file systems ignore) would share one folder and overwrite
// each other's pictures: the later one is numbered " (k)", the number kept after the cut.
Text AlbumFolderName(const Text& whole, std::unordered_map<Text, Text>& cutFolders) {
  Text cut = whole;
  CutToBytes(cut, kMaxStemBytes);
  for (unsigned k = 1;; ++k) {
    const auto [it, added] = cutFolders.try_emplace(FoldCase(cut), whole);
    if (added || it->second == whole) return cut;
    Text suffix = u" (";
    suffix += NumberText(k);
    suffix += u')';
    cut = whole;
    CutToBytes(cut, kMaxStemBytes - suffix.size());
    cut += suffix;
  }
}

}  // namespace

void AddPictureItem(MainState& state, const Text& address, const Text& description,
                    const Text& header, int albumIndex) {
  ST_PERLISTRECORD album;
  if (!state.albums.Get(albumIndex, album)) return;
  DownloadQueue& queue = state.queue;
  if (queue.HasAddress(address)) return;  // a picture the page named before
  const NamingRecord& rules = state.naming;
  const bool firstPicture = queue.items.empty();
  const Text number = NumberText(static_cast<long long>(queue.items.size()) + 1);

  // The stem: the absolute path itself, or prefix + base name + suffix with the escapes.
  Text stem;
  const bool absolute = IsPathInsideRun(description, state.runFolder);
  if (absolute) {
    stem = description;
  } else {
    Text base;
    size_t slash = address.rfind(u'/');
    if (rules.baseName == BASE_DESCRIPTION) {
      base = description;
      SafeFileName(base, 0, false);
      if (base.empty()) base = album.name;
    } else if (rules.baseName == BASE_ADDRESS && slash != Text::npos && slash > 0) {
      base = address.substr(slash + 1);
    } else {
      base = number;
    }
    stem = rules.filePrefix.Get() + base + rules.fileSuffix.Get();
    ReplaceAll(stem, u"?1", album.name);
    ReplaceAll(stem, u"?2", number);
    ReplaceAll(stem, u"?3", NumberText(album.index + 1));
    ReplaceAll(stem, u"?4", NumberText(album.numberA));
    ReplaceAll(stem, u"?5", NumberText(album.numberB));
    ReplaceAll(stem, u"?6", NumberText(state.selectedAlbumCount));
    ReplaceAll(stem, u"?7", NumberText(state.albums.Count()));
    ReplaceAll(stem, u"?8", state.ownerFolder);
    ReplaceAll(stem, u"?9", Format04(album.index + 1));
    ReplaceList(stem, rules.replaceFrom.Get(), rules.replaceWith.Get());
    SafeFileName(stem, SAFE_NAME_TIMESTAMP, true);
  }
  const Text numberingBase = stem;

  if (firstPicture) {
    // The album's own folder, made when its first picture arrives.
    Text part = rules.albumFolder == ALBUM_FOLDER_NAME ? album.name : Text();
    part = rules.folderPrefix.Get() + part + rules.folderSuffix.Get();
    ReplaceAll(part, u"?1", album.name);
    ReplaceAll(part, u"?3", NumberText(album.index + 1));
    ReplaceAll(part, u"?9", Format04(album.index + 1));
    SafeFileName(part, 0, false);
    if (!part.empty()) queue.folder += AlbumFolderName(part, state.cutFolders) + u"/";
    ::mkdir(NativePath(queue.folder).c_str(), 0777);
    SetFolderTimes(queue.folder, static_cast<int64_t>(std::time(nullptr)));
    // What a download killed in mid-picture left behind.
    RemoveAbandonedDownloads(queue.folder);
    state.lastNewest = ReadMarker(queue.folder);
  }

  CutToFit(stem);
  Text extension = u".jpg";
  if (IsPictureName(stem)) {
    size_t dot = stem.rfind(u'.');
    extension = stem.substr(dot);
    stem.resize(dot);
  }
  if (!firstPicture && queue.HasName(stem + extension)) {
    // The numbers of a name go on from the last one given: an album of thousands of
    // pictures of one description is not numbered from 1 again for every picture.
    unsigned& next = queue.nextNumber[numberingBase + extension];
    for (unsigned k = std::max(next, 1u);; ++k) {
      stem = numberingBase;
      CutToFit(stem);
      // Appended piece by piece: u"(" + text builds a temporary by inserting in front,
      // which GCC 12 at -O3 mistakes for an overlapping copy (-Wrestrict).
      stem += u'(';
      stem += NumberText(k);
      stem += u')';
      if (!queue.HasName(stem + extension)) {
        next = k + 1;
        break;
      }
    }
  }

  // The marker holds an entry's first address; an alternative behind it does not count.
  if ((rules.optionFlags & OPT_SKIP_DOWNLOADED) && FirstAddress(address) == state.lastNewest) {
    state.downloadState = DOWNLOAD_READER_STOP;
    return;
  }
  queue.Append({address, stem + extension, header});
  // The source-name file is written whole once the walk is done.
  if (rules.optionFlags & OPT_SOURCE_NAMES) queue.descriptions.push_back(description);

  if (state.ReaderShown()) {
    char status[64];
    std::snprintf(status, sizeof status, "已获取到%d张图片信息", static_cast<int>(queue.items.size()));
    state.Ui().SetStatus2(FromUtf8(status));
  }
}

}  // namespace zentrow
