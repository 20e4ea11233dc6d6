/*
 * Turns each queued picture into an aria2 download record: the entry's first address, encoded; its
 * save path split into folder and file name; and its header text split into lines. From those
 * records it builds aria2 input-file lines, or hands the Thunder format to ListFileLines.
 * PictureListFile adds one album's lines at a time to a ReplacingFile and counts the pictures, so
 * Open comes first and Commit last. HandToAria2 sends the same records one at a time over RPC.
 */
#include "engine/picture_lists.h"

#include "net/address.h"
#include "toolkit/codepage.h"

namespace zentrow {

net::Aria2Download Aria2DownloadOf(const DownloadQueue& queue, size_t i) {
  const PictureItem& item = queue.items[i];
  net::Aria2Download download;
  download.uri = net::EncodeAddress(FirstAddress(item.address));
  // The save path (a name in the album folder, or an absolute path) split at its last "/".
  const std::string path = ToUtf8(queue.SavePath(i));
  const size_t slash = path.rfind('/');
  // A path such as "/a.jpg" has its slash at 0, and the empty prefix would name no folder, so the
  // folder becomes the root.
  download.dir = slash == 0 ? "/" : path.substr(0, slash);
  download.out = path.substr(slash + 1);
  TextView header = item.header;
  // The header text is cut at each LF, and a last line without one is still taken; lines that trim
  // to nothing add no header.
  while (!header.empty()) {
    const size_t end = header.find(u'\n');
    TextView line = header.substr(0, end);
    header = end == TextView::npos ? TextView() : header.substr(end + 1);
    const Text trimmed = Trim(line);
    if (!trimmed.empty()) download.headers.push_back(ToUtf8(trimmed));
  }
  return download;
}

Bytes PictureListLines(const DownloadQueue& queue, PictureListFormat format) {
  if (format == PictureListFormat::Thunder) return ListFileLines(queue);
  Bytes lines;
  for (size_t i = 0; i < queue.items.size(); ++i) {
    const net::Aria2Download download = Aria2DownloadOf(queue, i);
    lines += download.uri + "\n  dir=" + download.dir + "\n  out=" + download.out + "\n";
    for (const std::string& header : download.headers) lines += "  header=" + header + "\n";
  }
  return lines;
}

PictureListFile::PictureListFile(const Text& path, PictureListFormat format) : file_(NativePath(path)), format_(format) {}

bool PictureListFile::Open() { return file_.Create(); }

bool PictureListFile::Append(const DownloadQueue& queue) {
  // The count grows only after a successful write, so Pictures() counts only pictures that reached
  // the file. Without a successful Open nothing is written.
  if (!file_.IsOpen() || !file_.Write(PictureListLines(queue, format_))) return false;
  pictures_ += static_cast<int>(queue.items.size());
  return true;
}

bool PictureListFile::Commit() { return file_.IsOpen() && file_.Commit(); }

int HandToAria2(const DownloadQueue& queue, net::Aria2Rpc& rpc, std::string& error, const std::function<bool()>& goOn) {
  int handed = 0;
  // goOn is asked before each picture; an empty function sets no limit.
  for (size_t i = 0; i < queue.items.size() && (!goOn || goOn()); ++i) {
    // The first refused call stops the loop, leaving AddUri's message in `error`; `handed` counts
    // only accepted pictures.
    if (!rpc.AddUri(Aria2DownloadOf(queue, i), error)) break;
    ++handed;
  }
  return handed;
}

}  // namespace zentrow
