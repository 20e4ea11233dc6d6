// The download file: one listing written down, with everything a later download needs
// without listing again (the category, the listing context texts, every album and whether
// it is ticked). The window's "导出下载文件" and "导入下载文件并开始下载", and zentrow-cli's
// --save-list and --from-list, read and write it.
//
// The file is UTF-8 JSON:
//   {"format": "zentrow-download-file", "version": 1,
//    "siteIndex": 0, "subKind": 0, "address": "...", "key": "...", "listType": 0,
//    "ownerFolder": "...", "extraFolder": "...", "userIdText": "...", "scratchText": "...",
//    "albums": [{"ticked": true, "name": "...", "listAddress": "...", "coverAddress": "...",
//                "extra1": "...", "extra2": "...", "count": -1, "remarks": 0, "numberA": 0,
//                "numberB": 0, "index": 0, "thumbnail": -1}, ...]}
// Fields beyond these are ignored, so a later version may add some without a new number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/album.h"
#include "toolkit/text.h"

namespace zentrow {

class MainState;

inline constexpr char kDownloadFileFormat[] = "zentrow-download-file";
inline constexpr int kDownloadFileVersion = 1;
// Larger files are refused unread: a listing of 20,000 albums takes some 10 MB.
inline constexpr uint64_t kMaxDownloadFileBytes = 64u << 20;

struct DownloadFileAlbum {
  ST_PERLISTRECORD record;
  bool ticked = true;
};

struct DownloadFile {
  int siteIndex = 0;
  int subKind = 0;        // the sub-kind box (category 0)
  Text address;           // the address box text
  Text key;               // the text the listing started from: the address, trimmed
  int32_t listType = -1;  // the listing branch's code for the photo-list reader
  Text ownerFolder;       // "" or one folder name followed by "/"
  Text extraFolder;
  Text userIdText;
  Text scratchText;
  std::vector<DownloadFileAlbum> albums;
};

// What is wrong with a file that could not be read as a download file.
struct DownloadFileError {
  enum Kind {
    None,
    Missing,          // no such file
    Unreadable,       // the system refused it (`detail`: why)
    TooLarge,         // over kMaxDownloadFileBytes
    NotJson,          // `detail`: where the JSON reader stopped
    NotDownloadFile,  // JSON, but no "format": "zentrow-download-file"
    OtherVersion,     // `detail`: the version it has
    Damaged,          // `field` is missing or wrong (`problem`)
  };
  enum Problem { Absent, NotText, NotWholeNumber, NotTrueOrFalse, NotList, NotObject, OutOfRange, NotFolderName };

  Kind kind = None;
  std::string field;   // e.g. "albums[2].count" (the third album)
  Problem problem = Absent;
  std::string detail;

  explicit operator bool() const { return kind != None; }
  // The message for a person, naming the file: in English for zentrow-cli's error lines,
  // in Chinese for the window.
  std::string English(const std::string& path) const;
  Text Chinese(const Text& path) const;
};

// The listing the state holds now, with the albums `ticked` (album indexes) ticked.
DownloadFile DownloadFileOf(const MainState& state, const std::vector<int>& ticked);

// The file's text: indented JSON with a final line feed.
std::string DownloadFileText(const DownloadFile& file);
// Reads a file's text; on failure `error` says why and the result is empty.
std::optional<DownloadFile> ParseDownloadFile(std::string_view text, DownloadFileError& error);

// Writes the file whole (a reader never meets half of it); false when it cannot be written.
bool SaveDownloadFile(const DownloadFile& file, const Text& path);
std::optional<DownloadFile> ReadDownloadFile(const Text& path, DownloadFileError& error);

// Puts the file's listing into the state as a listing would have left it, without any
// request: the category and sub-kind, the address, ListType, the context texts and the
// album list (names made safe and unique as a listing makes them). Call it while no
// listing or download runs. Returns the indexes of the ticked albums, in list order.
std::vector<int> LoadIntoState(const DownloadFile& file, MainState& state);

}  // namespace zentrow
