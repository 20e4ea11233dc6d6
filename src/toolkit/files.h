// File names and picture types: the small file-system operations that make names taken
// from web pages safe on disk, create folder paths, correct a picture's extension from its
// content, and write the UTF-16 diagnosis dumps.
//
// Paths are native POSIX paths held as Text with "/" as separator; NativePath turns them
// into the UTF-8 bytes the system calls take.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "toolkit/text.h"

namespace zentrow {

// The number that makes SafeFileName fall back to a time-stamp name.
inline constexpr unsigned SAFE_NAME_TIMESTAMP = 65535;

// Cleans a name taken from a web page for use as a file or folder name: entities decoded,
// blank runs collapsed, characters the file systems refuse and every control character
// removed (a tab becomes "_"), dots and blanks trimmed off both ends. The result is never
// "." or "..", and holds no "/", no U+0000 and no surrogate without its partner (it
// becomes U+FFFD: the system would see "?"). With `fallback`, an empty or over-long (1000
// units or more) result becomes the time-stamp name of now (number SAFE_NAME_TIMESTAMP)
// or "pic<number>".
void SafeFileName(Text& text, unsigned number, bool fallback);

// Cuts `name` so its UTF-8 form (as NativePath gives it) takes at most `bytes` bytes,
// never inside a surrogate pair. File name components are limited to 255 bytes, and a
// Chinese character takes three.
void CutToBytes(Text& name, size_t bytes);

// Normalises a folder path in place (trimmed, "/" at the end) and creates every missing
// folder on it. When a folder cannot be created, or a non-folder stands in its place,
// `onError` receives that folder's path and the result is false.
bool MakeFolderPath(Text& path, const std::function<void(const Text&)>& onError = {});

// Gives a downloaded picture the extension its first bytes call for and renames it.
// On success `path` names the file as it now is; on failure the file and `path` stay as
// they were. A different file already holding the new name is never replaced.
bool FixPictureExtension(Text& path);

// The part from the last "." on is, in lower case, one of the picture extensions.
bool IsPictureName(TextView name);

// Whether the first bytes of a reply are a text page rather than a picture: none of the
// picture types FixPictureExtension knows, and the first byte that is no blank is "<" or
// "{" (an HTML login or error page, JSON). `head` holds the body's first bytes; the
// picture types need 5 of them, blanks may need more.
bool IsTextPageBody(std::string_view head);

// Local time as "%Y%m%d%H%M%S"; empty when the time cannot be converted.
Text TimestampName(std::time_t time);

// Set the access and modification times (seconds since 1970 UTC); nothing when t <= 0 or
// the path does not exist.
void SetFileTimes(TextView path, int64_t t);
void SetFolderTimes(TextView path, int64_t t);

// Creates or replaces the file with the UTF-16LE byte-order mark followed by `bytes`
// (callers pass UTF-16LE text); an empty path means "1.txt" in the current folder.
// Failures are ignored: these files are diagnosis dumps.
void WriteTextFile(TextView path, std::string_view bytes);
// The same with the text encoded as UTF-16LE.
void WriteTextFile(TextView path, TextView text);

// A file written beside its target ("<target>.part.<pid>.<n>") and renamed over the target
// only when it is whole, so neither a reader nor a crash ever meets a half-written file
// under the target's name. The temporary file is locked while it is written: one that no
// program holds locked was left by a program that ended before it was done
// (RemoveAbandonedTemporaries).
class ReplacingFile {
 public:
  explicit ReplacingFile(std::string nativeTarget) : target_(std::move(nativeTarget)) {}
  ~ReplacingFile() { Discard(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file with `mode` (less the umask); false when it cannot be made.
  bool Create(unsigned mode = 0666);
  bool IsOpen() const { return fd_ >= 0; }
  bool Write(std::string_view bytes);
  // What was written so far, when it is at most `limit` bytes.
  bool ReadBack(std::string& out, size_t limit) const;
  // Renames the file over the target; with `durable` its data reaches the disk first.
  // False (and the file is gone) when that failed.
  bool Commit(bool durable = false);
  // Removes the temporary file.
  void Discard();

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
};

// Replaces the file's content as a whole through a ReplacingFile. With `durable` the data
// reaches the disk before the rename (settings, logins); without it a power cut may leave
// the old file or an empty one, never a mix. False when the file could not be written;
// the old one then stays.
bool WriteFileAtomically(TextView path, std::string_view bytes, unsigned mode = 0666, bool durable = false);

// An advisory lock (flock) on a lock file beside some shared data, held while one program
// reads and rewrites the data; other programs wait for it. When the lock file cannot be
// made, the work goes on unlocked.
class FileLock {
 public:
  explicit FileLock(TextView lockPath);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

// Removes the temporary files of ReplacingFile in the folder (not below it) that no program
// holds any more; returns how many.
int RemoveAbandonedTemporaries(TextView folder);

// The UTF-8 bytes of a path for the system calls. A U+0000 in the path becomes U+FFFD, so
// the system sees the whole path the program checked, never a shorter one.
std::string NativePath(TextView path);
Text FromNativePath(std::string_view path);

// Something (file, folder, ...) exists at the path.
bool FileExists(TextView path);

}  // namespace zentrow
