#include "engine/main_state.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <system_error>

#include "net/cookies.h"
#include "toolkit/codepage.h"
#include "toolkit/files.h"

namespace zentrow {
namespace {

// Wordings of our own where the program's originals are not known.
constexpr char16_t kAddressNeeded[] = u"请先输入相册网址或QQ号";
constexpr char16_t kWebAddressNeeded[] = u"请输入以http://或https://开头的网址";
constexpr char16_t kNotSupported[] = u"该站点暂未支持";
constexpr char16_t kNoAlbumTicked[] = u"请先选择要下载的相册";
constexpr char16_t kUnknownSite[] = u"不支持的网址：";
constexpr char16_t kListingFailed[] = u"无法获取相册列表，以下网页读不到：";
constexpr char16_t kListingPartial[] = u"相册列表不完整，以下网页读不到（已列出读到的相册）：";
constexpr size_t kFailuresShown = 5;
// Folder names are limited to 255 bytes; names are stored as UTF-8.
constexpr size_t kMaxSubFolderBytes = 200;
// The photo-list reader walks at most this many albums ahead of the downloading pictures.
constexpr size_t kAlbumsAhead = 2;

template <typename... Args>
Text Format(const char* format, Args... args) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return FromUtf8(buffer);
}

bool EndsWithSlash(const Text& text) { return !text.empty() && text.back() == u'/'; }

// "<heading>\n<reason>：<address>" for the first few pages, and how many more there were.
Text FailureMessage(const std::vector<net::PageFailure>& failures, TextView heading) {
  Text message(heading);
  for (size_t i = 0; i < failures.size() && i < kFailuresShown; ++i) {
    message += u"\n";
    message += failures[i].reason;
    message += u"：";
    message += failures[i].address;
  }
  if (failures.size() > kFailuresShown) message += Format("\n……另有%d个", static_cast<int>(failures.size() - kFailuresShown));
  return message;
}

// A listing's sub-folder text (an owner or section name from a page): a safe name that
// fits a folder name, ending with "/" when not empty. A longer name would make every
// download of the listing fail for want of its folder.
void NormaliseSubFolder(Text& folder) {
  SafeFileName(folder, 0, false);
  CutToBytes(folder, kMaxSubFolderBytes);
  if (!folder.empty() && !EndsWithSlash(folder)) folder += u'/';
}

}  // namespace

MainState::MainState(UiPort& ui, const SiteTable& sites, Text workingFolder)
    : ui_(ui), sites_(sites), workingFolder_(EndsWithSlash(workingFolder) ? workingFolder : workingFolder + u'/') {
  settings_.Load(workingFolder_);
}

MainState::~MainState() {
  if (listState != LIST_IDLE) listState = LIST_STOP;
  if (downloadState != DOWNLOAD_IDLE) {
    downloadState = DOWNLOAD_USER_STOP;
    pictureStop_ = true;
  }
  WaitListing();
  WaitDownload();
}

void MainState::SetCategory(int index) {
  std::lock_guard lock(inputs_);
  category_ = index;
}
int MainState::Category() const {
  std::lock_guard lock(inputs_);
  return category_;
}
void MainState::SetSubKind(int subKind) {
  std::lock_guard lock(inputs_);
  subKind_ = subKind;
}
int MainState::SubKindSelection() const {
  std::lock_guard lock(inputs_);
  return subKind_;
}
void MainState::SetAddressText(Text text) {
  std::lock_guard lock(inputs_);
  address_ = std::move(text);
}
Text MainState::AddressText() const {
  std::lock_guard lock(inputs_);
  return address_;
}
void MainState::SetSavePathText(Text text) {
  std::lock_guard lock(inputs_);
  savePath_ = std::move(text);
}
Text MainState::SavePathText() const {
  std::lock_guard lock(inputs_);
  return savePath_;
}
void MainState::SetTicked(std::vector<int> albumIndexes) {
  std::lock_guard lock(inputs_);
  ticked_ = std::move(albumIndexes);
}

void MainState::SaveSettings() {
  std::lock_guard lock(settingsMutex_);
  settings_.Save();
}

bool MainState::ChangeSettings(const std::function<bool(SettingsFile&)>& change) {
  std::lock_guard lock(settingsMutex_);
  return settings_.Update(change);
}

SettingsFile MainState::SettingsCopy() const {
  std::lock_guard lock(settingsMutex_);
  return settings_;
}

Text MainState::CurrentAlbumFolder() const {
  std::lock_guard lock(inputs_);
  return currentFolder_;
}

void MainState::SetCurrentFolder(const Text& folder) {
  std::lock_guard lock(inputs_);
  currentFolder_ = folder;
}

bool MainState::Start(std::thread& slot, void (MainState::*job)(), const char16_t* failure) {
  std::thread finished;
  {
    std::lock_guard lock(jobs_);
    finished = std::move(slot);
  }
  if (finished.joinable()) finished.join();
  try {
    std::thread started = startThread_([this, job] { (this->*job)(); });
    std::lock_guard lock(jobs_);
    slot = std::move(started);
    return true;
  } catch (const std::system_error&) {
    ui_.ShowMessage(failure);
    return false;
  }
}

void MainState::Wait(std::thread& slot) {
  std::thread running;
  {
    std::lock_guard lock(jobs_);
    running = std::move(slot);
  }
  if (running.joinable() && running.get_id() != std::this_thread::get_id()) running.join();
  else if (running.joinable()) running.detach();
}

void MainState::WaitListing() { Wait(listing_); }
void MainState::WaitDownload() {
  // A listing may start a download when it ends; wait for that listing first.
  WaitListing();
  Wait(download_);
}

// ---- listing -----------------------------------------------------------------------

void MainState::GetAlbums() {
  if (!ready_) return;
  std::lock_guard transition(transitions_);
  if (downloadState != DOWNLOAD_IDLE) return;  // the button is disabled while a download runs
  int idle = LIST_IDLE;
  if (!listState.compare_exchange_strong(idle, LIST_RUNNING)) {
    listState = LIST_STOP;
    return;
  }
  albums.ClearAlbums();
  ui_.AlbumsCleared();
  listType = -1;
  siteIndex = Category();
  if (!Start(listing_, &MainState::ListingJob, u"Create thread:GetListFunc failed.")) listState = LIST_IDLE;
}

void MainState::ListingJob() {
  extension = ReadExtensionSettings(workingFolder_);
  net::CookieStore::Instance().Sync();  // logins another program made since
  siteIndex = Category();
  ownerFolder.clear();
  extraFolder.clear();

  Text text = Trim(AddressText());
  listedAddress = text;
  if (text.empty()) {
    ui_.ShowMessage(kAddressNeeded);
    listState = LIST_IDLE;
    return;
  }

  ui_.ListingLook(true, 0);
  ui_.SetAlbumGroupText(u"相册列表");
  ui_.SetStatus1(u"正在获取相册列表，请稍等...");
  ui_.SetStatus2(Text());

  const int site = siteIndex;
  ListingOutcome outcome;
  bool webAddress = text.find(u"http://") != Text::npos || text.find(u"https://") != Text::npos;
  if (!webAddress && site != SITE_QQ) {
    ui_.ShowMessage(kWebAddressNeeded);
  } else if (webAddress && unknownSitesRefused && !Classify(text, site).known) {
    ui_.ShowMessage(kUnknownSite + text);  // no category's reader would understand its pages
  } else if (site >= 0 && site < SITE_COUNT) {
    if (site == SITE_QQ) listType = SubKindSelection();
    const ListingBranch& branch = sites_[site].listing;
    if (!branch) {
      ui_.ShowMessage(kNotSupported);
    } else {
      net::PageFailureLog log;
      branch(*this, text, outcome);
      // A page that could not be read is said, in place of the site's "no albums" advice
      // when nothing was listed. Beside albums listed, only failed transfers count: a
      // reader may probe a page that a site answers with an error status.
      const int listed = albums.Count();
      const std::vector<net::PageFailure> failures = log.Failures(listed == 0);
      if (!failures.empty()) {
        ui_.PagesFailed(failures, FailureMessage(failures, listed == 0 ? kListingFailed : kListingPartial));
      } else if (listed == 0 && !outcome.emptyMessage.empty()) {
        ui_.ShowMessage(outcome.emptyMessage);
      }
    }
  }

  NormaliseSubFolder(ownerFolder);
  NormaliseSubFolder(extraFolder);

  const int n = albums.Count();
  ui_.SetAlbumGroupText(Format("相册列表(共%d个)", n));
  ui_.SetStatus1(Format("获取相册列表完成，共%d个", n));
  if (listState == LIST_STOP) ui_.SetStatus2(Format("已停止：已获取%d个相册", n));
  if (n > 0) {
    const Text address = Trim(AddressText());
    if (ChangeSettings([&](SettingsFile& settings) { return settings.OfferHistory(HistoryList::Address, address); }))
      ui_.HistoryChanged();
  }

  // The listing ends and its download starts in one step: no other listing comes between.
  std::lock_guard transition(transitions_);
  listState = LIST_IDLE;
  ui_.ListingLook(false, n);
  if (n > 0 && outcome.autoDownload && autoDownloadAllowed) {
    std::vector<int> all(n);
    for (int i = 0; i < n; ++i) all[i] = i;
    SetTicked(std::move(all));
    int idle = DOWNLOAD_IDLE;
    if (downloadState.compare_exchange_strong(idle, DOWNLOAD_RUNNING)) StartDownload(false);
  }
}

void AddAlbumRow(const ST_PERLISTRECORD& record, MainState& state) {
  if (!state.Ready()) return;
  ST_PERLISTRECORD appended;
  state.albums.AppendAlbum(record, &appended);
  state.Ui().AlbumAdded(appended);
}

// ---- download ----------------------------------------------------------------------

void MainState::Download(bool walkOnly) {
  {
    std::lock_guard transition(transitions_);
    if (listState != LIST_IDLE) return;  // the button is disabled while a listing runs
    if (downloadState != DOWNLOAD_IDLE) {
      downloadState = DOWNLOAD_USER_STOP;
      pictureStop_ = true;
      return;
    }
    if (!TickedChosen().empty()) {
      downloadState = DOWNLOAD_RUNNING;
      StartDownload(walkOnly);
      return;
    }
  }
  ui_.ShowMessage(kNoAlbumTicked);  // nothing to download: the window stays as it is
}

void MainState::StopListing() {
  int running = LIST_RUNNING;
  listState.compare_exchange_strong(running, LIST_STOP);
}

void MainState::StopDownload() {
  std::lock_guard transition(transitions_);
  if (downloadState == DOWNLOAD_IDLE) return;
  downloadState = DOWNLOAD_USER_STOP;
  pictureStop_ = true;
}

std::vector<int> MainState::TickedChosen() const {
  std::vector<int> chosen;
  std::lock_guard lock(inputs_);
  const int count = albums.Count();
  for (int index : ticked_)
    if (index >= 0 && index < count) chosen.push_back(index);
  return chosen;
}

void MainState::StartDownload(bool walkOnly) {
  walkOnly_ = walkOnly;
  pictureStop_ = false;
  if (!Start(download_, &MainState::DownloadJob, u"Create thread:DownloadFunc failed.")) downloadState = DOWNLOAD_IDLE;
}

void MainState::ShowAlbum(int position, bool reading) {
  // The caller holds display_.
  if (shownAlbum_ == position && shownReading_ == reading) return;
  if (shownAlbum_ != position) ui_.SetStatus1(Format("正在下载第%d/%d个图集", position + 1, albumCount_));
  shownAlbum_ = position;
  shownReading_ = reading;
  if (reading) {
    ui_.SetStatus2(u"......");
    ui_.PictureProgress(0, 0);
  }
}

void MainState::ShowActive() {
  // The caller holds display_. Albums end in order, so the oldest that has not ended is
  // number albumsEnded_; until its first picture has been said to start, the display stays.
  if (active_.empty() || active_.begin()->first != albumsEnded_) return;
  const auto& [position, album] = *active_.begin();
  if (shownAlbum_ == position && !shownReading_) return;
  ShowAlbum(position, false);
  SetCurrentFolder(album.folder);
  ui_.SetStatus2(u"已开始下载图片");
  ui_.PictureProgress(0, album.total);
  if (album.done > 0) {
    ui_.SetStatus2(Format("已下载%d/%d......", album.done, album.total));
    ui_.PictureProgress(album.done, album.total);
  }
}

bool MainState::ReaderMayShow() const {
  // The caller holds display_: no album shows its downloading, and none waits to.
  return active_.empty() && !pool_->Busy();
}

bool MainState::ReaderShown() {
  std::lock_guard lock(display_);
  if (pool_ && ReaderMayShow()) ShowAlbum(readAlbum_, true);
  return shownAlbum_ == readAlbum_ && shownReading_;
}

std::shared_ptr<SavedJournal> MainState::JournalFor(const Text& folder) {
  for (auto it = journals_.begin(); it != journals_.end();) {
    it = it->second.expired() ? journals_.erase(it) : std::next(it);
  }
  std::weak_ptr<SavedJournal>& slot = journals_[folder];
  std::shared_ptr<SavedJournal> journal = slot.lock();
  if (!journal) slot = journal = std::make_shared<SavedJournal>(folder);
  return journal;
}

void MainState::DownloadJob() {
  extension = ReadExtensionSettings(workingFolder_);
  net::CookieStore::Instance().Sync();
  Text folder = Trim(SavePathText());
  if (folder.empty()) {
    ui_.ShowMessage(u"请先设置保存路径");
    downloadState = DOWNLOAD_IDLE;
    return;
  }
  if (!EndsWithSlash(folder)) folder += u'/';
  folder += ownerFolder + extraFolder;
  if (!MakeFolderPath(folder, [this](const Text& failed) { ui_.ShowMessage(failed); })) {
    ui_.ShowMessage(u"请检测设置的保存路径是否有误");
    downloadState = DOWNLOAD_IDLE;
    return;
  }
  SetFolderTimes(folder, static_cast<int64_t>(std::time(nullptr)));
  ui_.DownloadLook(true);

  const int site = siteIndex;
  DownloadValues values;
  {
    std::lock_guard lock(settingsMutex_);
    const int slot = site >= 0 && site < SITE_COUNT ? site : 0;
    const DownloadParams& params = settings_.Params(slot);
    values.minSizeKb = params.minSizeKb;
    values.maxSizeKb = params.maxSizeKb;
    values.threadCount = params.threadCount;
    values.timeoutSeconds = params.timeoutSeconds;
    naming = settings_.Naming(slot);
  }
  // A walk ends every album as the list-only option does, whatever the category's options.
  if (walkOnly_) naming.optionFlags |= OPT_LIST_ONLY;
  values.singleThreadPause = singleThreadPause;
  runFolder = folder;
  queue.Reset(folder);
  cutFolders.clear();
  SetCurrentFolder(folder);

  const std::vector<int> chosen = TickedChosen();
  selectedAlbumCount = static_cast<int>(chosen.size());

  int queuedTotal = 0;
  DownloadTotals totals;
  totals.folder = folder;
  totals.albums = static_cast<int>(chosen.size());
  Text lastFolder = folder;
  ui_.AlbumProgress(0, totals.albums);

  // The status lines follow the oldest album whose pictures are downloading; when it ends,
  // the next one that has started (with its progress so far).
  PicturePool::Hooks hooks;
  // A worker may report a picture of an album before the one that took its first picture
  // has said it started: whichever comes first enters the album.
  const auto enter = [this](AlbumJob& job) -> ActiveAlbum& {
    return active_.try_emplace(job.position, ActiveAlbum{0, job.Total(), job.queue.folder}).first->second;
  };
  hooks.started = [this, enter](AlbumJob& job) {
    std::lock_guard lock(display_);
    enter(job);
    ShowActive();
  };
  hooks.progress = [this, enter](AlbumJob& job, int done, int total) {
    std::lock_guard lock(display_);
    enter(job).done = done;
    ShowActive();
    if (shownAlbum_ != job.position) return;
    ui_.SetStatus2(Format("已下载%d/%d......", done, total));
    ui_.PictureProgress(done, total);
  };
  hooks.finished = [&](AlbumJob& job) {
    AlbumEnded(job, totals);
    lastFolder = job.queue.folder;
    std::lock_guard lock(display_);
    albumsEnded_ = job.position + 1;
    if (active_.erase(job.position) == 0) return;
    if (!active_.empty()) {
      ShowActive();
    } else if (readAlbum_ > job.position) {
      ShowAlbum(readAlbum_, true);  // nothing downloads now: the album being read
    }
  };
  hooks.noWorkers = [this] { ui_.ShowMessage(u"Create thread:DownPicFunc failed."); };
  {
    std::lock_guard lock(display_);
    shownAlbum_ = readAlbum_ = -1;
    shownReading_ = true;
    albumCount_ = totals.albums;
    albumsEnded_ = 0;
    active_.clear();
  }
  PicturePool pool(values, pictureStop_, std::move(hooks));
  {
    std::lock_guard lock(display_);
    pool_ = &pool;
  }

  for (size_t k = 0; k < chosen.size(); ++k) {
    // The reader keeps at most this many albums ahead of the pictures being downloaded.
    pool.WaitForRoom(kAlbumsAhead);
    if (downloadState == DOWNLOAD_USER_STOP) break;
    queue.Reset(folder);
    lastNewest.clear();
    int readerStop = DOWNLOAD_READER_STOP;
    downloadState.compare_exchange_strong(readerStop, DOWNLOAD_RUNNING);
    {
      std::lock_guard lock(display_);
      readAlbum_ = static_cast<int>(k);
      if (ReaderMayShow()) ShowAlbum(readAlbum_, true);
    }

    auto job = std::make_unique<AlbumJob>();
    job->position = static_cast<int>(k);
    const int albumIndex = chosen[k];
    {
      net::PageFailureLog log;
      if (site < 0 || site >= SITE_COUNT) {
        ui_.ShowMessage(u"Error ListType Code.");
      } else if (sites_[site].photos) {
        sites_[site].photos(*this, albumIndex);
      }
      // As for a listing: beside pictures queued, only failed transfers count.
      const std::vector<net::PageFailure> failures = log.Failures(queue.items.empty());
      if (!failures.empty()) {
        job->summary.error = failures.front().reason;
        job->summary.errorAddress = failures.front().address;
      }
    }

    ST_PERLISTRECORD album;
    albums.Get(albumIndex, album);
    AlbumDownloadSummary& summary = job->summary;
    summary.albumIndex = albumIndex;
    summary.albumName = album.name;
    summary.folder = queue.folder;
    summary.queued = static_cast<int>(queue.items.size());
    if (downloadState == DOWNLOAD_USER_STOP) {  // stopped while its pictures were read
      job->fetch = false;
      job->stoppedEarly = true;
    } else if (!queue.items.empty()) {
      queuedTotal += summary.queued;
      if (naming.optionFlags & OPT_SOURCE_NAMES)
        WriteSourceNames(queue.folder + album.name + u".txt", queue.descriptions);
      if (naming.optionFlags & OPT_LIST_ONLY) {
        job->fetch = false;
        summary.listOnly = true;
      } else {
        job->journal = JournalFor(queue.folder);
      }
    }
    job->queue = std::move(queue);
    pool.Add(std::move(job));
  }
  queue.Reset(folder);
  pool.Finish();
  {
    std::lock_guard lock(display_);
    pool_ = nullptr;
  }
  journals_.clear();

  SetCurrentFolder(Text());
  {
    std::lock_guard transition(transitions_);
    totals.stopped = downloadState == DOWNLOAD_USER_STOP;
    downloadState = DOWNLOAD_IDLE;
  }
  ui_.DownloadLook(false);
  ui_.SetStatus1(u"下载完毕");
  if (totals.stopped) {
    ui_.SetStatus2(Format("已停止：已保存%d张图片", totals.saved));
  } else if (totals.listFiles > 0 && totals.saved + totals.failed == 0) {
    ui_.SetStatus2(Format("已生成%d个下载列表文件", totals.listFiles));
  } else {
    ui_.SetStatus2(Format("已保存%d张，失败%d张", totals.saved, totals.failed));
  }
  ui_.DownloadEnded(totals);
  if (queuedTotal > 0 && (naming.optionFlags & OPT_OPEN_FOLDER)) ui_.OpenFolder(lastFolder);
}

// Runs once per album, in order, after its last picture (on the driver or a worker).
void MainState::AlbumEnded(AlbumJob& job, DownloadTotals& totals) {
  AlbumDownloadSummary& summary = job.summary;
  const DownloadQueue& albumQueue = job.queue;
  // An album the stop came before: read, perhaps, but none of its pictures started.
  const bool neverStarted = job.stoppedEarly || (job.fetch && job.next == 0 && job.Total() > 0);
  if (summary.listOnly) {
    WriteListFile(albumQueue, albumQueue.folder + summary.albumName + u".lst");
    ++totals.listFiles;
  } else {
    summary.saved = job.result.saved;
    summary.kept = job.result.kept;
    summary.failed = job.result.failed;
    totals.saved += job.result.saved;
    totals.kept += job.result.kept;
    totals.failed += job.result.failed;
  }
  if (job.fetch && job.Whole()) {
    if (naming.optionFlags & OPT_FIX_FORMAT) FixFormat(albumQueue, job.stored, job.journal.get());
    if (naming.optionFlags & OPT_FIX_ORDER) FixOrder(albumQueue, job.stored, static_cast<int64_t>(std::time(nullptr)));
    // The marker moves only when nothing of the album was lost: a later run stops at it.
    if (job.result.failed == 0) WriteMarker(albumQueue.folder, Text(FirstAddress(albumQueue.items.front().address)));
  }
  // A folder made for an album that then got nothing goes again (only when it is empty).
  if (summary.saved == 0 && !summary.listOnly && albumQueue.folder != runFolder && !albumQueue.folder.empty()) {
    ::rmdir(NativePath(albumQueue.folder).c_str());
  }
  totals.albumErrors += !summary.error.empty();
  summary.queue = &albumQueue;
  ui_.AlbumDownloaded(summary);
  summary.queue = nullptr;
  if (!neverStarted) {
    ++totals.albumsDone;
    ui_.AlbumProgress(totals.albumsDone, totals.albums);
  }
}

}  // namespace zentrow
