// Everything the main window owns, without any window: the category choice, the listing
// and download states, the listing context, the album list, the settings, the download
// queue, and the two background jobs (listing, download driver).
//
// The window side (desktop window, command line, tests) sets the inputs and presses the
// buttons (GetAlbums, Download); readers on the engine's threads use the rest.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/album.h"
#include "engine/download.h"
#include "engine/settings.h"
#include "engine/site_table.h"
#include "engine/ui_port.h"
#include "toolkit/ini.h"
#include "toolkit/text.h"

namespace zentrow {

// ListState
inline constexpr int LIST_IDLE = 0;
inline constexpr int LIST_RUNNING = 1;
inline constexpr int LIST_STOP = 2;
// DownloadState
inline constexpr int DOWNLOAD_IDLE = 0;
inline constexpr int DOWNLOAD_RUNNING = 1;
inline constexpr int DOWNLOAD_READER_STOP = 2;  // the photo-list reader is asked to stop
inline constexpr int DOWNLOAD_USER_STOP = 3;

class MainState {
 public:
  // `workingFolder` holds "soft.dat", the extension settings, "cookies.txt" and "tmp".
  MainState(UiPort& ui, const SiteTable& sites, Text workingFolder);
  ~MainState();  // asks running jobs to stop and waits for them
  MainState(const MainState&) = delete;
  MainState& operator=(const MainState&) = delete;

  // ---- window side -------------------------------------------------------------------
  void SetReady() { ready_ = true; }
  bool Ready() const { return ready_; }
  void SetCategory(int siteIndex);  // the category box selection
  int Category() const;
  void SetSubKind(int subKind);     // the sub-kind box selection (shown for category 0 only)
  int SubKindSelection() const;
  void SetAddressText(Text text);
  Text AddressText() const;
  void SetSavePathText(Text text);
  Text SavePathText() const;
  // The albums ticked in the grid, in grid order.
  void SetTicked(std::vector<int> albumIndexes);

  // "获取相册": starts a listing, or asks the running one to stop. Refused while a
  // download runs (the listing would empty the album list the download reads).
  void GetAlbums();
  // "下载": starts the download of the ticked albums, or asks the running one to stop.
  // Refused while a listing runs. With `walkOnly` the download reads every ticked album's
  // picture list and fetches nothing: each album ends as with the list-only option (its
  // folder, its list file), and AlbumDownloaded hands over its queue (an export, or
  // pictures handed to another download program).
  void Download(bool walkOnly = false);
  // Whether the running (or last) download only walks; set before its driver starts.
  bool WalkOnly() const { return walkOnly_; }
  // Ask a running listing or download to stop (nothing when none runs); it ends on its
  // engine thread as the stop button would end it.
  void StopListing();
  void StopDownload();
  // Wait until the listing (and a download it started) or the download has ended.
  void WaitListing();
  void WaitDownload();

  // The settings for a front end that changes them while no listing or download runs
  // (the command line). A window, whose changes can come at any time, uses the two below.
  SettingsFile& Settings() { return settings_; }
  // Saves the settings file (after a change made through Settings()).
  void SaveSettings();
  // Runs `change` on the settings under the settings lock, as the file holds them now
  // (another program may have changed them); saves them when it returns true.
  bool ChangeSettings(const std::function<bool(SettingsFile&)>& change);
  // A copy of the settings, taken under the lock.
  SettingsFile SettingsCopy() const;
  // The folder of the album being downloaded (the download folder between albums), or
  // empty when no download runs.
  Text CurrentAlbumFolder() const;
  const Text& WorkingFolder() const { return workingFolder_; }
  UiPort& Ui() { return ui_; }

  // ---- reader side -------------------------------------------------------------------
  std::atomic<int> listState{LIST_IDLE};
  std::atomic<int> downloadState{DOWNLOAD_IDLE};
  std::atomic<int> siteIndex{0};
  std::atomic<int32_t> listType{-1};

  // The listing context: sub-folders under the save path and free texts that an
  // album-list reader passes to its photo-list reader. Written by the listing, read by
  // the download that follows it (the two never run at once).
  Text ownerFolder;
  Text extraFolder;
  Text userIdText;
  Text scratchText;
  // The text the last listing started from: the address as typed, trimmed.
  Text listedAddress;

  ExtensionSettings extension;
  AlbumList albums;
  int selectedAlbumCount = 0;

  // The album being read: its queue, the category's rules, the marker read when its folder
  // was made. Pictures of earlier albums may still be downloading meanwhile.
  DownloadQueue queue;
  NamingRecord naming;
  Text runFolder;        // save path + OwnerFolder + ExtraFolder of this download
  Text lastNewest;       // the album folder's marker address
  // The album folders of this download, by their name as cut to fit (case-folded): the
  // name before the cut. Two albums whose names only the cut made alike get apart.
  std::unordered_map<Text, Text> cutFolders;

  // Whether the album being read is the one the status lines show (no earlier album's
  // pictures are downloading); it then shows its own progress.
  bool ReaderShown();

  // How the engine starts its threads; a test replaces it to see a failure handled.
  using ThreadStarter = std::function<std::thread(std::function<void()>)>;
  void SetThreadStarter(ThreadStarter starter) { startThread_ = std::move(starter); }

  // Whether a web address that no category knows is refused ("不支持的网址"); a front end
  // whose user chose the category by hand for such an address turns it off.
  std::atomic<bool> unknownSitesRefused{true};
  // Whether a listing may start a download by itself (a front end that chooses the
  // albums itself turns it off).
  std::atomic<bool> autoDownloadAllowed{true};
  // With one download thread, the pause before each further picture.
  std::chrono::milliseconds singleThreadPause{2000};

 private:
  void ListingJob();
  void DownloadJob();
  // Starts the driver; the caller holds transitions_ and has set downloadState to running.
  void StartDownload(bool walkOnly);
  // Starts `job` on `slot` once the job that ran there before has ended; false (and a
  // message) when no thread could be made.
  bool Start(std::thread& slot, void (MainState::*job)(), const char16_t* failure);
  void Wait(std::thread& slot);
  void SetCurrentFolder(const Text& folder);
  // The status lines show album `position` of the download from now on.
  void ShowAlbum(int position, bool reading);
  void ShowActive();
  bool ReaderMayShow() const;
  std::shared_ptr<SavedJournal> JournalFor(const Text& folder);
  // The ticked albums that are in the list, in grid order.
  std::vector<int> TickedChosen() const;
  void AlbumEnded(AlbumJob& job, DownloadTotals& totals);

  UiPort& ui_;
  const SiteTable& sites_;
  const Text workingFolder_;
  mutable std::mutex settingsMutex_;  // the listing and the driver read and save the settings too
  SettingsFile settings_;
  std::atomic<bool> ready_{false};
  std::atomic<bool> pictureStop_{false};
  std::atomic<bool> walkOnly_{false};  // the download's mode, set as it starts

  mutable std::mutex inputs_;
  int category_ = 0;
  int subKind_ = 0;
  Text address_;
  Text savePath_;
  std::vector<int> ticked_;
  Text currentFolder_;

  std::mutex jobs_;
  std::thread listing_;
  std::thread download_;
  // Held while a listing or a download starts or ends, so one never starts beside the other.
  std::mutex transitions_;
  ThreadStarter startThread_ = [](std::function<void()> run) { return std::thread(std::move(run)); };

  // What the status lines show during a download; the driver and the workers report.
  std::mutex display_;
  int shownAlbum_ = -1;
  bool shownReading_ = true;  // the album shown is being read, not downloading
  int readAlbum_ = -1;
  int albumCount_ = 0;
  PicturePool* pool_ = nullptr;  // while a download runs
  struct ActiveAlbum {
    int done = 0;
    int total = 0;
    Text folder;
  };
  std::map<int, ActiveAlbum> active_;  // albums with pictures downloading, by position
  int albumsEnded_ = 0;  // albums of the download that have ended (they end in order)
  // The journals of the album folders with pictures downloading (the driver's).
  std::unordered_map<Text, std::weak_ptr<SavedJournal>> journals_;
};

// An album-list reader delivers each album through AddAlbumRow; it does nothing until the
// ready flag is set.
void AddAlbumRow(const ST_PERLISTRECORD& record, MainState& state);

// A photo-list reader hands every picture to AddPictureItem, which names the file by the
// category's rules and queues it.
void AddPictureItem(MainState& state, const Text& address, const Text& description,
                    const Text& header, int albumIndex);

}  // namespace zentrow
