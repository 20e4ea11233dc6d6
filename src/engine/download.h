// The picture download: the queue a photo-list reader fills for one album, the pool of
// workers that fetches the pictures of every album of a download, the record of what was
// saved into a folder, and the files written beside the pictures.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/ui_port.h"
#include "toolkit/text.h"

namespace zentrow {

struct PictureItem {
  Text address;   // may carry an alternative address after "\r\n"
  Text fileName;  // relative to the queue folder, or an absolute path inside the run's folder
  Text header;    // extra request header lines for this picture; may be empty
};

// The address an entry is known by: the part before an alternative's "\r\n".
TextView FirstAddress(TextView entry);

// The pictures of one album, as its photo-list reader hands them over.
struct DownloadQueue {
  std::vector<PictureItem> items;
  Text folder;  // ends with "/"
  // Case-folded file names already queued, for the uniqueness rule.
  std::unordered_set<Text> foldedNames;
  // Address entries already queued: a page that names one picture twice gets it once.
  std::unordered_set<Text> addresses;
  // Per numbered name: the first number "(k)" that may still be free.
  std::unordered_map<Text, unsigned> nextNumber;
  // The descriptions in queue order, for the source-name file.
  TextList descriptions;

  void Reset(const Text& newFolder);
  // Whether `name` is already queued, compared without regard to case (every letter).
  bool HasName(TextView name) const;
  // Whether the address entry (with its alternative, if any) is already queued.
  bool HasAddress(const Text& address) const { return addresses.contains(address); }
  void Append(PictureItem item);
  // The save path of item i: the folder followed by the name, or the name when absolute.
  Text SavePath(size_t i) const;
};

// The current category's download parameters, copied at the start of every download.
struct DownloadValues {
  uint16_t minSizeKb = 0;
  uint16_t maxSizeKb = 0;
  uint16_t threadCount = 5;     // 1..15 simultaneous fetches
  uint16_t timeoutSeconds = 30; // read time-out of each picture
  // With one thread, the pause before each further picture.
  std::chrono::milliseconds singleThreadPause{2000};
  uint8_t retryPauseSeconds = 1;  // wait after a failed attempt of a picture
  // A host that answers 429 or 503 is left alone for the time its Retry-After names (at
  // most maxBusyWait), else for firstBusyWait, doubled at each further such answer to the
  // same picture, which is given up after busyTries of them.
  std::chrono::milliseconds maxBusyWait{60000};
  std::chrono::milliseconds firstBusyWait{1000};
  int busyTries = 5;
};

struct DownloadResult {
  int saved = 0;  // stored under the final name, kept ones included
  int kept = 0;   // already there from an earlier download, not fetched again
  int failed = 0;
};

struct SavedJournalEntry {
  Text address;     // the picture's first address
  Text stored;      // its name on disk
  uint64_t size = 0;
};

// The pictures saved into one folder, so a later download of the same album skips what
// is already there: the journal ".zentrow-saved" in the folder, appended to as each
// picture lands, one line per picture (checked by a CRC, so a line cut short by a crash
// or damaged otherwise is ignored, never trusted).
class SavedJournal {
 public:
  static constexpr char16_t kFileName[] = u".zentrow-saved";

  // Reads the folder's journal (a missing or unreadable one holds nothing) and rewrites it
  // when most of its lines are outdated.
  explicit SavedJournal(Text folder);

  // Whether the picture `name` (as queued) was saved from `address` and its file is still
  // there with the size it was saved with; `stored` receives the name it has on disk.
  bool Holds(const Text& name, TextView address, Text& stored) const;
  // A picture has landed: `stored` (its name on disk, after a fix-format rename) holds
  // `size` bytes fetched from `address`.
  void Record(const Text& name, TextView address, const Text& stored, uint64_t size);

 private:
  Text PathOf(const Text& name) const;

  mutable std::mutex mutex_;
  Text folder_;
  std::unordered_map<Text, SavedJournalEntry> entries_;
};

// Removes what earlier runs left half-written in the folder: temporary files that no
// running program holds (a download killed in mid-picture). Returns how many went.
int RemoveAbandonedDownloads(const Text& folder);

// One album of a download, from its walk to its last picture.
struct AlbumJob {
  int position = 0;   // among the albums of the download, from 0
  AlbumDownloadSummary summary;
  DownloadQueue queue;
  bool fetch = true;  // false: nothing to fetch (a list file only, nothing queued, stopped)
  bool stoppedEarly = false;  // the stop came while its pictures were read
  std::shared_ptr<SavedJournal> journal;  // null: nothing is recorded
  // Per picture, once done: the name it has on disk, empty when it was not saved.
  std::vector<Text> stored;

  // The pictures handed to workers (in queue order) and those done; the pool's.
  size_t next = 0;
  int done = 0;
  int reported = 0;
  DownloadResult result;

  int Total() const { return static_cast<int>(queue.items.size()); }
  // Every picture was fetched (or kept) or failed; false after a stop left some untouched.
  bool Whole() const { return next == queue.items.size() && done == Total(); }
};

// The shared back-off of the hosts that asked for a pause (HTTP 429 or 503): every
// worker's next request to such a host waits until the pause is over.
class HostPauses {
 public:
  // Returns once the host may be asked again (true), or at once when `stop` is set while
  // the host is paused (false).
  bool WaitFor(const std::string& host, const std::atomic<bool>& stop);
  void Pause(const std::string& host, std::chrono::milliseconds pause);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> until_;
};

// The workers of one download: threadCount threads (started as pictures arrive), kept for
// the whole download, so each keeps its connections; they take the pictures of the albums
// in the order the albums were added and each album's pictures in queue order. Once
// `stop` is set, no picture starts; those in flight finish.
class PicturePool {
 public:
  struct Hooks {
    // An album's first picture is being fetched.
    std::function<void(AlbumJob&)> started;
    // A picture of the album is done (`done` of `total`); calls for one album come in order.
    std::function<void(AlbumJob&, int done, int total)> progress;
    // Every picture of the album handed out is done; albums end in the order added, one
    // at a time.
    std::function<void(AlbumJob&)> finished;
    // No worker thread could be started: the album's pictures are not downloaded.
    std::function<void()> noWorkers;
  };

  PicturePool(const DownloadValues& values, const std::atomic<bool>& stop, Hooks hooks);
  ~PicturePool();  // Finish()
  PicturePool(const PicturePool&) = delete;
  PicturePool& operator=(const PicturePool&) = delete;

  // Blocks while `albums` added albums still have pictures no worker has taken (and no
  // stop was asked): a reader keeps at most that many albums ahead of the workers.
  void WaitForRoom(size_t albums);
  void Add(std::unique_ptr<AlbumJob> job);
  // Waits until every album added has ended, then ends the workers.
  void Finish();
  // Whether pictures are being fetched or wait for a worker.
  bool Busy() const;

 private:
  struct Task {
    AlbumJob* job = nullptr;
    size_t index = 0;
  };
  void StartWorkers(size_t pictures);
  void Work();
  bool Take(Task& task, bool& firstOfAlbum);
  enum class Outcome { Saved, Kept, Failed };
  void Done(const Task& task, Outcome outcome, Text stored);
  void EndAlbums();
  bool Ended(const AlbumJob& job) const;
  size_t Waiting() const;

  const DownloadValues values_;
  const std::atomic<bool>& stop_;
  const Hooks hooks_;
  HostPauses pauses_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<AlbumJob>> jobs_;  // added, not yet ended, in order
  size_t picturesAdded_ = 0;
  bool quit_ = false;
  bool ending_ = false;  // a thread is ending albums
  // With one thread: the next picture starts no sooner (the pause after the one before).
  std::chrono::steady_clock::time_point notBefore_{};
  std::mutex reportMutex_;  // held while a picture is counted and reported
  std::vector<std::jthread> threads_;
  bool finished_ = false;
};

// Fetches picture `item` into `path`, trying its alternative when the first address gives
// nothing usable. Honours the hosts' requests for a pause. True when the file is there.
bool FetchPicture(const PictureItem& item, const Text& path, const DownloadValues& values,
                  const std::atomic<bool>& stop, HostPauses& pauses);

// Fetches every queued picture of one album with up to threadCount fetches at once.
// `progress(done, total)` reports each change, in order.
DownloadResult DownPicFunc(const DownloadQueue& queue, const DownloadValues& values,
                           const std::atomic<bool>& stop,
                           const std::function<void(int done, int total)>& progress);

// Renames every saved file to the extension its content calls for; `stored` holds the
// names on disk (empty: not saved) and receives the new ones, which the journal (when
// given) records.
void FixFormat(const DownloadQueue& queue, std::vector<Text>& stored, SavedJournal* journal = nullptr);
// Sets the files' times to now, now - 60 s, now - 120 s ... in queue order.
void FixOrder(const DownloadQueue& queue, const std::vector<Text>& stored, int64_t now);

// The download list file: every address entry in GBK, each followed by CR LF (so an
// entry's alternative takes a second line).
void WriteListFile(const DownloadQueue& queue, const Text& path);
// The lines of that file for the queue's pictures.
Bytes ListFileLines(const DownloadQueue& queue);
// The marker file "pic.vrk" of a folder: one address in UTF-16LE, no byte-order mark.
void WriteMarker(const Text& folder, const Text& address);
Text ReadMarker(const Text& folder);
// The source-name file: the byte-order mark FF FE, then every description and CR LF in
// UTF-16LE.
void WriteSourceNames(const Text& path, const TextList& descriptions);

}  // namespace zentrow
