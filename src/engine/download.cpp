// The picture download. One pool of worker threads serves the whole download: the albums'
// pictures are taken in order, each fetched straight into its file, while the driver
// thread reads the next albums; each album ends, in order, once its last picture is done.
#include "engine/download.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "engine/catalogue.h"
#include "net/address.h"
#include "net/http.h"
#include "toolkit/codepage.h"
#include "toolkit/files.h"

namespace zentrow {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr uint32_t kRequestTimeoutMs = 20000;
constexpr int kAttempts = 2;
constexpr int kMaxThreads = 15;
constexpr unsigned kFetchOptions = net::FETCH_INFLATED_CHECKS | net::FETCH_ALLOW_CACHE;
// A reply shorter than this is no real picture when a Topit alternative exists.
constexpr uint64_t kTopitPlaceholderBytes = 600;
constexpr int64_t kOrderStepSeconds = 60;
constexpr size_t kMaxMarkerBytes = 64 * 1024;
// A journal is read up to this size; a folder of 100,000 pictures needs some 25 MB.
constexpr size_t kMaxJournalBytes = 256u << 20;
// Nobody notifies the stop flag, so a pause looks at it this often.
constexpr milliseconds kStopCheck{50};

bool IsAbsolute(TextView name) { return !name.empty() && name.front() == u'/'; }

Text PathIn(const Text& folder, const Text& name) { return IsAbsolute(name) ? name : folder + name; }

// A file that cannot be examined counts as holding nothing.
uint64_t FileSize(const Text& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(NativePath(path), error);
  return error ? 0 : size;
}

bool IsTopitAddress(TextView address) {
  const TextView fragment = Site(SITE_TOPIT).fragments[0];
  return address.size() > 1 && address.find(fragment, 1) != TextView::npos;
}

// Returns early once the stop flag is set.
void PauseUnlessStopped(milliseconds pause, const std::atomic<bool>& stop) {
  const auto until = Clock::now() + pause;
  for (auto now = Clock::now(); !stop && now < until; now = Clock::now()) {
    std::this_thread::sleep_for(std::min<Clock::duration>(until - now, kStopCheck));
  }
}

std::string HostOf(TextView address) {
  net::AddressParts parts;
  return net::SplitAddress(net::EncodeAddress(address), parts) ? parts.host : std::string();
}

}  // namespace

// ---- the queue ----------------------------------------------------------------------

TextView FirstAddress(TextView entry) { return entry.substr(0, entry.find(u"\r\n")); }

void DownloadQueue::Reset(const Text& newFolder) {
  items.clear();
  foldedNames.clear();
  addresses.clear();
  nextNumber.clear();
  descriptions.clear();
  folder = newFolder;
}

bool DownloadQueue::HasName(TextView name) const { return foldedNames.contains(FoldCase(name)); }

void DownloadQueue::Append(PictureItem item) {
  foldedNames.insert(FoldCase(item.fileName));
  addresses.insert(item.address);
  items.push_back(std::move(item));
}

Text DownloadQueue::SavePath(size_t i) const { return PathIn(folder, items[i].fileName); }

// ---- the journal of saved pictures --------------------------------------------------

namespace {

// Tabs, line ends and backslashes inside a field are written as "\t", "\n", "\r", "\\".
std::string Escape(TextView field) {
  std::string out;
  for (char c : ToUtf8(field)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<Text> Unescape(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return FromUtf8(out);
}

uint32_t Crc(std::string_view bytes) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// "<crc32 of the rest, 8 hex digits>\t<size>\t<name>\t<stored>\t<address>\n"
std::string JournalLine(TextView name, TextView address, TextView stored, uint64_t size) {
  const std::string rest = std::to_string(size) + "\t" + Escape(name) + "\t" + Escape(stored) + "\t" + Escape(address);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", Crc(rest));
  return crc + ("\t" + rest) + "\n";
}

}  // namespace

namespace {

// A journal line's record; nullopt when the line is damaged.
std::optional<std::pair<Text, SavedJournalEntry>> ParseJournalLine(std::string_view line) {
  char crc[16];
  if (line.size() < 9 || line[8] != '\t') return std::nullopt;
  std::snprintf(crc, sizeof crc, "%08x", Crc(line.substr(9)));
  if (line.substr(0, 8) != crc) return std::nullopt;
  std::vector<std::string_view> fields;
  std::string_view rest = line.substr(9);
  for (size_t at; (at = rest.find('\t')) != std::string_view::npos; rest.remove_prefix(at + 1)) {
    fields.push_back(rest.substr(0, at));
  }
  fields.push_back(rest);
  if (fields.size() != 4 || fields[0].empty() || fields[0].size() > 18 ||
      fields[0].find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  auto name = Unescape(fields[1]), stored = Unescape(fields[2]), address = Unescape(fields[3]);
  if (!name || !stored || !address || name->empty() || stored->empty()) return std::nullopt;
  return std::pair(std::move(*name),
                   SavedJournalEntry{std::move(*address), std::move(*stored), std::stoull(std::string(fields[0]))});
}

}  // namespace

SavedJournal::SavedJournal(Text folder) : folder_(std::move(folder)) {
  if (!folder_.empty() && folder_.back() != u'/') folder_ += u'/';
  std::ifstream in(NativePath(folder_ + kFileName), std::ios::binary);
  if (!in) return;
  size_t lines = 0, read = 0;
  for (std::string line; read < kMaxJournalBytes && std::getline(in, line); ++lines) {
    read += line.size() + 1;
    if (in.eof()) break;  // no line feed: the line was cut short (a crash while it was written)
    if (auto record = ParseJournalLine(line)) entries_[std::move(record->first)] = std::move(record->second);
  }
  in.close();
  // Outdated lines (pictures saved again) are dropped once they are most of the file.
  if (lines > 2 * entries_.size() + 64) {
    std::string content;
    for (const auto& [name, entry] : entries_) content += JournalLine(name, entry.address, entry.stored, entry.size);
    WriteFileAtomically(folder_ + kFileName, content);
  }
}

Text SavedJournal::PathOf(const Text& name) const { return PathIn(folder_, name); }

bool SavedJournal::Holds(const Text& name, TextView address, Text& stored) const {
  SavedJournalEntry entry;
  {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(name);
    if (it == entries_.end()) return false;
    entry = it->second;
  }
  if (entry.address != address || entry.size == 0 || FileSize(PathOf(entry.stored)) != entry.size) return false;
  stored = entry.stored;
  return true;
}

void SavedJournal::Record(const Text& name, TextView address, const Text& stored, uint64_t size) {
  const std::string line = JournalLine(name, address, stored, size);
  std::lock_guard lock(mutex_);
  entries_[name] = SavedJournalEntry{Text(address), stored, size};
  // One write of a whole line, appended: lines of two programs never mix.
  const int fd = ::open(NativePath(folder_ + kFileName).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;  // a record that did not make it only costs a fetch next time
  ::close(fd);
}

int RemoveAbandonedDownloads(const Text& folder) { return RemoveAbandonedTemporaries(folder); }

// ---- fetching one picture -----------------------------------------------------------

bool HostPauses::WaitFor(const std::string& host, const std::atomic<bool>& stop) {
  for (;;) {
    Clock::time_point until;
    {
      std::lock_guard lock(mutex_);
      const auto it = until_.find(host);
      if (it == until_.end()) return true;
      until = it->second;
      if (until <= Clock::now()) {
        until_.erase(it);
        return true;
      }
    }
    if (stop) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(until - Clock::now(), kStopCheck));
  }
}

void HostPauses::Pause(const std::string& host, milliseconds pause) {
  std::lock_guard lock(mutex_);
  auto& until = until_[host];
  until = std::max(until, Clock::now() + pause);
}

namespace {

// One address of a picture: up to kAttempts tries, not counting the tries a busy host
// answered with 429 or 503 (it is waited for, at most busyTries times).
bool FetchAddress(net::UrlRequest& request, net::UrlResponse& response, const DownloadValues& values,
                  const std::atomic<bool>& stop, HostPauses& pauses) {
  const std::string host = HostOf(request.address);
  milliseconds busyWait = values.firstBusyWait;
  for (int attempts = 0, busy = 0; attempts < kAttempts;) {
    if (!pauses.WaitFor(host, stop)) return false;  // a stop ends the wait for a busy host
    if (net::FetchOnce(request, response, kFetchOptions)) return true;
    if (response.status == 429 || response.status == 503) {
      if (++busy >= values.busyTries) return false;
      milliseconds wait = busyWait;
      if (const auto asked = net::RetryAfter(response)) {
        wait = *asked;
      } else {
        busyWait *= 2;  // without a time named, each further pause doubles
      }
      pauses.Pause(host, std::min(wait, values.maxBusyWait));
      continue;
    }
    if (++attempts < kAttempts) PauseUnlessStopped(std::chrono::seconds(values.retryPauseSeconds), stop);
  }
  return false;
}

}  // namespace

bool FetchPicture(const PictureItem& item, const Text& path, const DownloadValues& values,
                  const std::atomic<bool>& stop, HostPauses& pauses) {
  net::UrlRequest request({}, path, kRequestTimeoutMs);
  const size_t split = item.address.find(u"\r\n");
  request.address = item.address.substr(0, split);
  const Text alternative = split == Text::npos ? Text() : item.address.substr(split + 2);
  request.readTimeoutMs = static_cast<uint32_t>(values.timeoutSeconds) * 1000;
  if (!item.header.empty()) request.headers = item.header;
  request.minSizeKb = values.minSizeKb;
  request.maxSizeKb = values.maxSizeKb;
  request.refuseErrorStatus = true;  // an error page is no picture
  request.refuseTextPages = true;    // nor is a login page answered with 200

  // A failed fetch received nothing usable, which is what the alternative is there for.
  net::UrlResponse response;
  bool fetched = FetchAddress(request, response, values, stop, pauses);
  uint64_t received = fetched ? FileSize(path) : 0;
  if (!alternative.empty() && !stop &&
      (received == 0 || (IsTopitAddress(alternative) && received < kTopitPlaceholderBytes))) {
    request.address = alternative;
    if (FetchAddress(request, response, values, stop, pauses)) {
      fetched = true;
      received = FileSize(path);
    }
  }
  if (!fetched) return false;
  // An empty reply is no picture: it counts as failed and leaves no empty file behind.
  if (received == 0) {
    std::error_code error;
    std::filesystem::remove(NativePath(path), error);
    return false;
  }
  return true;
}

// ---- the pool -----------------------------------------------------------------------

PicturePool::PicturePool(const DownloadValues& values, const std::atomic<bool>& stop, Hooks hooks)
    : values_(values), stop_(stop), hooks_(std::move(hooks)) {}

PicturePool::~PicturePool() { Finish(); }

void PicturePool::StartWorkers(size_t pictures) {
  const size_t wanted = std::min<size_t>(std::clamp<int>(values_.threadCount, 1, kMaxThreads), pictures);
  try {
    while (threads_.size() < wanted) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer workers than asked for still get through the queue.
  }
}

void PicturePool::WaitForRoom(size_t albums) {
  std::unique_lock lock(mutex_);
  // Nobody notifies the stop flag, nor a worker taking an album's last picture: look again
  // now and then.
  while (!stop_ && Waiting() >= albums) changed_.wait_for(lock, kStopCheck);
}

size_t PicturePool::Waiting() const {
  size_t waiting = 0;
  for (const auto& job : jobs_) waiting += job->fetch && job->next < job->queue.items.size();
  return waiting;
}

void PicturePool::Add(std::unique_ptr<AlbumJob> job) {
  job->stored.assign(job->queue.items.size(), Text());
  if (job->queue.items.empty()) job->fetch = false;
  bool noWorkers = false;
  if (job->fetch) {
    std::lock_guard lock(mutex_);
    picturesAdded_ += job->queue.items.size();
    StartWorkers(picturesAdded_);
    if (threads_.empty()) {
      noWorkers = true;
      job->fetch = false;
      job->result.failed = job->Total();
    }
  }
  if (noWorkers && hooks_.noWorkers) hooks_.noWorkers();
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
  EndAlbums();
}

bool PicturePool::Busy() const {
  std::lock_guard lock(mutex_);
  return std::any_of(jobs_.begin(), jobs_.end(), [](const auto& job) { return job->fetch && job->done < job->Total(); });
}

bool PicturePool::Ended(const AlbumJob& job) const {
  if (!job.fetch) return true;
  const bool handedOut = job.next == job.queue.items.size() || stop_;
  return handedOut && job.done == static_cast<int>(job.next);
}

bool PicturePool::Take(Task& task, bool& firstOfAlbum) {
  std::unique_lock lock(mutex_);
  for (;;) {
    auto waiting = stop_ ? jobs_.end() : std::find_if(jobs_.begin(), jobs_.end(), [](const auto& job) {
      return job->fetch && job->next < job->queue.items.size();
    });
    // With one thread, each further picture starts a pause after the one before ended.
    const auto now = Clock::now();
    if (waiting != jobs_.end() && now >= notBefore_) {
      AlbumJob& job = **waiting;
      task = {&job, job.next++};
      firstOfAlbum = task.index == 0;
      return true;
    }
    if (quit_) return false;
    // A stop or a new album wakes the workers; a stop also lets albums end.
    const auto wait = waiting == jobs_.end() ? kStopCheck : std::min<Clock::duration>(notBefore_ - now, kStopCheck);
    changed_.wait_for(lock, wait);
    if (stop_ && !jobs_.empty()) {
      lock.unlock();
      EndAlbums();
      lock.lock();
    }
  }
}

void PicturePool::Work() {
  Task task;
  bool first = false;
  while (Take(task, first)) {
    AlbumJob& job = *task.job;
    if (first && hooks_.started) hooks_.started(job);
    const PictureItem& item = job.queue.items[task.index];
    const TextView address = FirstAddress(item.address);
    Text stored;
    Outcome outcome = Outcome::Failed;
    if (job.journal && job.journal->Holds(item.fileName, address, stored)) {
      outcome = Outcome::Kept;
    } else {
      const Text path = job.queue.SavePath(task.index);
      if (FetchPicture(item, path, values_, stop_, pauses_)) {
        outcome = Outcome::Saved;
        stored = item.fileName;
        if (job.journal) job.journal->Record(item.fileName, address, stored, FileSize(path));
      }
      if (values_.threadCount <= 1) {
        std::lock_guard lock(mutex_);
        notBefore_ = Clock::now() + values_.singleThreadPause;
      }
    }
    Done(task, outcome, std::move(stored));
  }
}

void PicturePool::Done(const Task& task, Outcome outcome, Text stored) {
  AlbumJob& job = *task.job;
  {
    // Counted and reported in one step: an album cannot end (EndAlbums waits for this lock)
    // between its last picture being counted and that picture's report.
    std::lock_guard report(reportMutex_);
    int done;
    {
      std::lock_guard lock(mutex_);
      job.stored[task.index] = std::move(stored);
      done = ++job.done;
      job.result.saved += outcome == Outcome::Saved || outcome == Outcome::Kept;
      job.result.kept += outcome == Outcome::Kept;
      job.result.failed += outcome == Outcome::Failed;
    }
    if (done > job.reported) {
      job.reported = done;
      if (hooks_.progress) hooks_.progress(job, done, job.Total());
    }
  }
  EndAlbums();
}

void PicturePool::EndAlbums() {
  std::unique_lock lock(mutex_);
  if (ending_) return;
  ending_ = true;
  while (!jobs_.empty() && Ended(*jobs_.front())) {
    std::unique_ptr<AlbumJob> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    {
      // The album's last progress report comes before its end.
      std::lock_guard report(reportMutex_);
    }
    if (hooks_.finished) hooks_.finished(*job);
    job.reset();
    lock.lock();
  }
  ending_ = false;
  lock.unlock();
  changed_.notify_all();
}

void PicturePool::Finish() {
  if (finished_) return;
  finished_ = true;
  EndAlbums();
  {
    std::unique_lock lock(mutex_);
    // The thread ending albums may be another one; it notifies when it is through.
    while (!jobs_.empty() || ending_) {
      changed_.wait_for(lock, kStopCheck);
      if (!ending_ && !jobs_.empty() && Ended(*jobs_.front())) {
        lock.unlock();
        EndAlbums();
        lock.lock();
      }
    }
    quit_ = true;
  }
  changed_.notify_all();
  threads_.clear();  // joins
}

DownloadResult DownPicFunc(const DownloadQueue& queue, const DownloadValues& values, const std::atomic<bool>& stop,
                           const std::function<void(int done, int total)>& progress) {
  DownloadResult result;
  PicturePool::Hooks hooks;
  hooks.progress = [&](AlbumJob&, int done, int total) {
    if (progress) progress(done, total);
  };
  hooks.finished = [&](AlbumJob& job) { result = job.result; };
  PicturePool pool(values, stop, std::move(hooks));
  auto job = std::make_unique<AlbumJob>();
  job->queue = queue;
  pool.Add(std::move(job));
  pool.Finish();
  return result;
}

// ---- the files beside the pictures ---------------------------------------------------

void FixFormat(const DownloadQueue& queue, std::vector<Text>& stored, SavedJournal* journal) {
  for (size_t i = 0; i < stored.size(); ++i) {
    Text& name = stored[i];
    if (name.empty()) continue;
    Text path = PathIn(queue.folder, name);
    if (!FixPictureExtension(path)) continue;
    Text renamed = IsAbsolute(name) ? path : path.substr(queue.folder.size());
    if (renamed == name) continue;
    name = std::move(renamed);
    const PictureItem& item = queue.items[i];
    if (journal) journal->Record(item.fileName, FirstAddress(item.address), name, FileSize(path));
  }
}

void FixOrder(const DownloadQueue& queue, const std::vector<Text>& stored, int64_t now) {
  // Times follow the queue position, so a missing file leaves its minute unused.
  int64_t t = now;
  for (size_t i = 0; i < stored.size(); ++i, t -= kOrderStepSeconds) {
    if (!stored[i].empty()) SetFileTimes(PathIn(queue.folder, stored[i]), t);
  }
}

Bytes ListFileLines(const DownloadQueue& queue) {
  Bytes content;
  for (const PictureItem& item : queue.items) content += ToGbk(item.address) + "\r\n";
  return content;
}

void WriteListFile(const DownloadQueue& queue, const Text& path) { WriteFileAtomically(path, ListFileLines(queue)); }

namespace {

Bytes Utf16Le(TextView text) {
  Bytes bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

}  // namespace

void WriteMarker(const Text& folder, const Text& address) { WriteFileAtomically(folder + u"pic.vrk", Utf16Le(address)); }

Text ReadMarker(const Text& folder) {
  std::FILE* file = std::fopen(NativePath(folder + u"pic.vrk").c_str(), "rb");
  if (!file) return {};
  Bytes bytes(kMaxMarkerBytes, '\0');
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  Text address;
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const auto c = static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                         static_cast<unsigned char>(bytes[at + 1]) << 8);
    if (c == u'\n') break;
    address += c;
  }
  return address;
}

void WriteSourceNames(const Text& path, const TextList& descriptions) {
  Bytes content = "\xFF\xFE";
  for (const Text& description : descriptions) content += Utf16Le(description + u"\r\n");
  WriteFileAtomically(path, content);
}

}  // namespace zentrow
