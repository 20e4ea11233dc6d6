/*
 * Converts the main state's album listing into a JSON download file and back. DownloadFileOf
 * copies the state into a DownloadFile; DownloadFileText writes it using the three field tables;
 * ReadDownloadFile reads a file under a size limit and passes the text to ParseDownloadFile.
 * ParseDownloadFile checks "format" and "version" first, then reads every field through
 * FieldReader, which records only the first problem in the shared DownloadFileError. LoadIntoState
 * writes a parsed file back into the state and returns the ticked albums' new indices. English and
 * Chinese texts describe each kind of error.
 */
#include "engine/download_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/catalogue.h"
#include "engine/main_state.h"
#include "toolkit/codepage.h"
#include "toolkit/files.h"

namespace zentrow {
namespace {

using Json = nlohmann::ordered_json;

// The texts and numbers of an album record, by their names in the file (the names
// zentrow-cli's `list --json` uses too).
struct TextField {
  const char* name;
  Text ST_PERLISTRECORD::*field;
};
// The writer and the parser both use these tables, so a field added here is saved and required on
// load with the same JSON name.
constexpr TextField kAlbumTexts[] = {{"name", &ST_PERLISTRECORD::name},
                                     {"listAddress", &ST_PERLISTRECORD::listAddress},
                                     {"coverAddress", &ST_PERLISTRECORD::coverAddress},
                                     {"extra1", &ST_PERLISTRECORD::extra1},
                                     {"extra2", &ST_PERLISTRECORD::extra2}};
struct NumberField {
  const char* name;
  int32_t ST_PERLISTRECORD::*field;
};
// The parser reads these numbers with the full int32 range and no further bounds.
constexpr NumberField kAlbumNumbers[] = {{"count", &ST_PERLISTRECORD::count},     {"remarks", &ST_PERLISTRECORD::remarks},
                                         {"numberA", &ST_PERLISTRECORD::numberA}, {"numberB", &ST_PERLISTRECORD::numberB},
                                         {"index", &ST_PERLISTRECORD::index},     {"thumbnail", &ST_PERLISTRECORD::thumbnail}};

struct ContextField {
  const char* name;
  Text DownloadFile::*field;
};
constexpr ContextField kContextTexts[] = {{"address", &DownloadFile::address},         {"key", &DownloadFile::key},
                                          {"ownerFolder", &DownloadFile::ownerFolder}, {"extraFolder", &DownloadFile::extraFolder},
                                          {"userIdText", &DownloadFile::userIdText},   {"scratchText", &DownloadFile::scratchText}};

// Text is UTF-16, so it is converted to UTF-8 before nlohmann stores it.
Json JsonText(TextView text) { return Json(ToUtf8(text)); }

// Reads the fields of one JSON object, noting the first thing wrong.
class FieldReader {
 public:
  FieldReader(const Json& object, std::string where, DownloadFileError& error)
      : object_(object), where_(std::move(where)), error_(error) {}

  const Json* Find(const char* name) {
    // Once any error is recorded, every later read returns here and leaves its output untouched,
    // so only the first problem is reported.
    if (error_) return nullptr;
    const auto it = object_.find(name);
    if (it == object_.end()) {
      Fail(name, DownloadFileError::Absent);
      return nullptr;
    }
    return &*it;
  }
  void ReadText(const char* name, Text& out) {
    const Json* value = Find(name);
    if (!value) return;
    if (!value->is_string()) return Fail(name, DownloadFileError::NotText);
    out = FromUtf8(value->get_ref<const std::string&>());
  }
  void ReadNumber(const char* name, int32_t& out, long long low = std::numeric_limits<int32_t>::min(),
                  long long high = std::numeric_limits<int32_t>::max()) {
    const Json* value = Find(name);
    if (!value) return;
    if (!value->is_number_integer()) return Fail(name, DownloadFileError::NotWholeNumber);
    // nlohmann stores non-negative integers as unsigned, so only the upper bound applies to them.
    // For example, "count": 3000000000 is unsigned and above INT32_MAX, giving OutOfRange, and
    // "siteIndex": -5 is signed and below 0, giving OutOfRange too.
    const bool fits = value->is_number_unsigned() ? value->get<uint64_t>() <= static_cast<uint64_t>(high)
                                                  : value->get<int64_t>() >= low && value->get<int64_t>() <= high;
    if (!fits) return Fail(name, DownloadFileError::OutOfRange);
    // The range check has passed by this point, so the value fits in int32 whether it was stored
    // signed or unsigned.
    out = static_cast<int32_t>(value->get<int64_t>());
  }
  void ReadBool(const char* name, bool& out) {
    const Json* value = Find(name);
    if (!value) return;
    if (!value->is_boolean()) return Fail(name, DownloadFileError::NotTrueOrFalse);
    out = value->get<bool>();
  }
  void Fail(const char* name, DownloadFileError::Problem problem) {
    if (error_) return;
    error_.kind = DownloadFileError::Damaged;
    // The path names the field inside its object, for example "albums[2]" and "count" give
    // "albums[2].count". At top level it is just the name.
    error_.field = where_.empty() ? std::string(name) : where_ + "." + name;
    error_.problem = problem;
  }

 private:
  const Json& object_;
  std::string where_;
  DownloadFileError& error_;
};

// A listing's sub-folder text: empty, or one folder name followed by "/" (never a way out
// of the save path).
bool IsSubFolder(const Text& folder) {
  // An empty text means no sub-folder.
  if (folder.empty()) return true;
  if (folder.back() != u'/') return false;
  const TextView name = TextView(folder).substr(0, folder.size() - 1);
  // "pics/" is accepted. "/", "./" and "../" are rejected here, and "a/b/" fails in the loop below
  // because the name holds a "/".
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name)
    if (c == u'/' || c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

// ---- messages ----------------------------------------------------------------------

namespace {

const char* ProblemEnglish(DownloadFileError::Problem problem) {
  switch (problem) {
    case DownloadFileError::Absent: return "is missing";
    case DownloadFileError::NotText: return "is not a text";
    case DownloadFileError::NotWholeNumber: return "is not a whole number";
    case DownloadFileError::NotTrueOrFalse: return "is not true or false";
    case DownloadFileError::NotList: return "is not a list";
    case DownloadFileError::NotObject: return "is not an object";
    case DownloadFileError::OutOfRange: return "is out of range";
    case DownloadFileError::NotFolderName: return "is not one folder name followed by /";
  }
  // Reached only for a value outside the listed cases.
  return "";
}

const char16_t* ProblemChinese(DownloadFileError::Problem problem) {
  switch (problem) {
    case DownloadFileError::Absent: return u"缺失";
    case DownloadFileError::NotText: return u"不是文本";
    case DownloadFileError::NotWholeNumber: return u"不是整数";
    case DownloadFileError::NotTrueOrFalse: return u"不是true或false";
    case DownloadFileError::NotList: return u"不是列表";
    case DownloadFileError::NotObject: return u"不是对象";
    case DownloadFileError::OutOfRange: return u"超出范围";
    case DownloadFileError::NotFolderName: return u"不是一个文件夹名加“/”";
  }
  return u"";
}

}  // namespace

// Builds one English line per kind, for example "f.json is a damaged download file:
// albums[0].ticked is not true or false".
std::string DownloadFileError::English(const std::string& path) const {
  switch (kind) {
    case None: return {};
    case Missing: return path + ": no such file";
    case Unreadable: return "cannot read " + path + ": " + detail;
    case TooLarge: return path + " is no download file: larger than 64 MiB";
    case NotJson: return path + " is no download file: not JSON (" + detail + ")";
    case NotDownloadFile:
      return path + " is no download file: it has no \"format\": \"" + kDownloadFileFormat + "\"";
    case OtherVersion:
      return path + " is a download file of version " + detail + "; this zentrow-cli reads version " +
             std::to_string(kDownloadFileVersion);
    case Damaged: return path + " is a damaged download file: " + field + " " + ProblemEnglish(problem);
  }
  return {};
}

Text DownloadFileError::Chinese(const Text& path) const {
  // The path is wrapped in Chinese quotation marks for every message below.
  const Text file = u"“" + path + u"”";
  switch (kind) {
    case None: return {};
    case Missing: return u"下载文件" + file + u"不存在";
    case Unreadable: return u"无法读取下载文件" + file + u"：" + FromUtf8(detail);
    case TooLarge: return file + u"不是下载文件：文件超过64MB";
    case NotJson: return file + u"不是下载文件：不是JSON格式（" + FromUtf8(detail) + u"）";
    case NotDownloadFile: return file + u"不是下载文件：缺少\"format\": \"" + FromUtf8(kDownloadFileFormat) + u"\"";
    case OtherVersion:
      return u"下载文件" + file + u"的版本为" + FromUtf8(detail) + u"，本程序只能读取版本" +
             NumberText(kDownloadFileVersion) + u"的下载文件";
    case Damaged: return u"下载文件" + file + u"已损坏：" + FromUtf8(field) + u" " + ProblemChinese(problem);
  }
  return {};
}

// ---- the model ----------------------------------------------------------------------

DownloadFile DownloadFileOf(const MainState& state, const std::vector<int>& ticked) {
  DownloadFile file;
  file.siteIndex = state.siteIndex;
  file.subKind = state.SubKindSelection();
  file.address = state.AddressText();
  file.key = state.listedAddress;
  file.listType = state.listType;
  file.ownerFolder = state.ownerFolder;
  file.extraFolder = state.extraFolder;
  file.userIdText = state.userIdText;
  file.scratchText = state.scratchText;
  const std::vector<ST_PERLISTRECORD> albums = state.albums.Snapshot();
  std::vector<bool> isTicked(albums.size(), false);
  // Indices outside the listing are ignored, and an index given twice ticks its album once.
  for (int index : ticked)
    if (index >= 0 && static_cast<size_t>(index) < albums.size()) isTicked[static_cast<size_t>(index)] = true;
  file.albums.reserve(albums.size());
  // Each album in the copy is paired with its tick, so the file keeps the listing's order.
  for (size_t i = 0; i < albums.size(); ++i) file.albums.push_back({albums[i], isTicked[i]});
  return file;
}

std::string DownloadFileText(const DownloadFile& file) {
  Json json;
  json["format"] = kDownloadFileFormat;
  json["version"] = kDownloadFileVersion;
  json["siteIndex"] = file.siteIndex;
  json["subKind"] = file.subKind;
  json["listType"] = file.listType;
  for (const auto& [name, field] : kContextTexts) json[name] = JsonText(file.*field);
  Json albums = Json::array();
  for (const DownloadFileAlbum& album : file.albums) {
    Json entry;
    entry["ticked"] = album.ticked;
    for (const auto& [name, field] : kAlbumTexts) entry[name] = JsonText(album.record.*field);
    for (const auto& [name, field] : kAlbumNumbers) entry[name] = album.record.*field;
    albums.push_back(std::move(entry));
  }
  json["albums"] = std::move(albums);
  // Each nesting level is indented by one tab, and the text ends with a newline.
  return json.dump(1, '\t') + "\n";
}

std::optional<DownloadFile> ParseDownloadFile(std::string_view text, DownloadFileError& error) {
  // Clears any earlier error, because success is later judged by the error being unset.
  error = {};
  Json json;
  try {
    json = Json::parse(text);
  } catch (const Json::parse_error& parseError) {
    error.kind = DownloadFileError::NotJson;
    error.detail = "at byte " + std::to_string(parseError.byte);
    return std::nullopt;
  } catch (const Json::exception&) {  // a number beyond what a double holds
    error.kind = DownloadFileError::NotJson;
    error.detail = "a number out of range";
    return std::nullopt;
  }
  const auto format = json.is_object() ? json.find("format") : json.end();
  // Both a non-object document and a "format" that is not exactly this string, non-string values
  // included, count as no download file.
  if (!json.is_object() || format == json.end() || *format != kDownloadFileFormat) {
    error.kind = DownloadFileError::NotDownloadFile;
    return std::nullopt;
  }
  const auto version = json.find("version");
  // The version must be an integer equal to the current one, so 2.0 or "2" is reported as another
  // version.
  if (version == json.end() || !version->is_number_integer() || *version != kDownloadFileVersion) {
    error.kind = DownloadFileError::OtherVersion;
    // Only a plain value is shown (a nested one could be deep enough to exhaust the stack).
    error.detail = version == json.end() ? "(none)" : version->is_primitive() ? version->dump() : "(not a number)";
    return std::nullopt;
  }

  DownloadFile file;
  FieldReader top(json, "", error);
  int32_t number = 0;
  // number is reused for each read. After a failed read it may hold an earlier value, but then the
  // function returns nullopt and the value is never used.
  top.ReadNumber("siteIndex", number, 0, SITE_COUNT - 1);
  file.siteIndex = number;
  top.ReadNumber("subKind", number, 0, SUBKIND_COUNT - 1);
  file.subKind = number;
  top.ReadNumber("listType", file.listType);
  for (const auto& [name, field] : kContextTexts) top.ReadText(name, file.*field);
  // Runs only after the texts were read cleanly, so a missing or non-text folder is reported with
  // its first problem, not as NotFolderName.
  if (!error && !IsSubFolder(file.ownerFolder)) top.Fail("ownerFolder", DownloadFileError::NotFolderName);
  if (!error && !IsSubFolder(file.extraFolder)) top.Fail("extraFolder", DownloadFileError::NotFolderName);
  const Json* albums = top.Find("albums");
  if (albums && !albums->is_array()) top.Fail("albums", DownloadFileError::NotList);
  // The !error test comes first. A missing or non-array "albums" has already set the error, so
  // albums is dereferenced only when it exists and is a list.
  for (size_t i = 0; !error && i < albums->size(); ++i) {
    const std::string where = "albums[" + std::to_string(i) + "]";
    const Json& entry = (*albums)[i];
    // A non-object entry is recorded directly because the FieldReader needs an object to read
    // from.
    if (!entry.is_object()) {
      error.kind = DownloadFileError::Damaged;
      error.field = where;
      error.problem = DownloadFileError::NotObject;
      break;
    }
    DownloadFileAlbum album;
    FieldReader reader(entry, where, error);
    reader.ReadBool("ticked", album.ticked);
    for (const auto& [name, field] : kAlbumTexts) reader.ReadText(name, album.record.*field);
    for (const auto& [name, field] : kAlbumNumbers) reader.ReadNumber(name, album.record.*field);
    // An album is appended even when a field failed, but the whole result is then discarded.
    file.albums.push_back(std::move(album));
  }
  if (error) return std::nullopt;
  return file;
}

bool SaveDownloadFile(const DownloadFile& file, const Text& path) {
  return WriteFileAtomically(path, DownloadFileText(file));
}

std::optional<DownloadFile> ReadDownloadFile(const Text& path, DownloadFileError& error) {
  error = {};
  // ENOENT means Missing. Every other open failure means Unreadable, with the system message as
  // detail.
  const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error.kind = errno == ENOENT ? DownloadFileError::Missing : DownloadFileError::Unreadable;
    error.detail = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::string text;
  // If fstat fails, read becomes false, and the check after the loop reports Unreadable using
  // errno.
  bool read = ::fstat(fd, &st) == 0;
  // Opening a directory read-only can succeed, so a directory is rejected here with EISDIR's
  // message.
  if (read && S_ISDIR(st.st_mode)) {
    error.kind = DownloadFileError::Unreadable;
    error.detail = std::strerror(EISDIR);
  } else if (read && static_cast<uint64_t>(st.st_size) > kMaxDownloadFileBytes) {
    error.kind = DownloadFileError::TooLarge;
  } else if (read) {
    // Read to the end (a file may grow meanwhile), never past the limit.
    char buffer[65536];
    // The loop ends at end of file (n == 0) or after a read error sets read to false.
    for (ssize_t n; read && (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
      // A read cut short by a signal is retried and does not count as an error.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) read = false;
      else text.append(buffer, static_cast<size_t>(n));
      // The text may pass the limit by up to one buffer before this check stops the read.
      if (text.size() > kMaxDownloadFileBytes) {
        error.kind = DownloadFileError::TooLarge;
        break;
      }
    }
  }
  // An error already recorded, such as TooLarge, is kept. Only an unexplained read failure becomes
  // Unreadable, and errno is read here, before close can change it.
  if (!read && !error) {
    error.kind = DownloadFileError::Unreadable;
    error.detail = std::strerror(errno);
  }
  ::close(fd);
  if (error) return std::nullopt;
  return ParseDownloadFile(text, error);
}

std::vector<int> LoadIntoState(const DownloadFile& file, MainState& state) {
  // The category and sub-kind are set through the state's setters before the plain fields.
  // siteIndex is also assigned directly below.
  state.SetCategory(file.siteIndex);
  state.SetSubKind(file.subKind);
  state.SetAddressText(file.address);
  state.siteIndex = file.siteIndex;
  state.listType = file.listType;
  state.listedAddress = file.key;
  state.ownerFolder = file.ownerFolder;
  state.extraFolder = file.extraFolder;
  state.userIdText = file.userIdText;
  state.scratchText = file.scratchText;
  // The listing is emptied first, so the returned indices refer only to the file's albums.
  state.albums.ClearAlbums();
  std::vector<int> ticked;
  for (const DownloadFileAlbum& album : file.albums) {
    const int count = state.albums.AppendAlbum(album.record);
    // AppendAlbum returns the new album count. A ticked album appended third gives count 3 and
    // index 2.
    if (album.ticked) ticked.push_back(count - 1);
  }
  return ticked;
}

}  // namespace zentrow
