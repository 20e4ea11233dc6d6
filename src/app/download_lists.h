// The window's "<下载列表>" menu: a listing exported as a download file and download files
// imported and downloaded one after another; the ticked albums' pictures exported as one
// Thunder list or handed to an aria2 daemon, without being fetched here.
//
// The downloads run through the engine as "下载" runs them. A job of several steps (files
// one after another, a walk and its result) waits on a thread of its own; every step that
// touches the window or the engine's inputs runs on the window thread.
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/download_file.h"
#include "engine/picture_lists.h"
#include "engine/ui_port.h"

class QLineEdit;

namespace zentrow {

class CZentrowDlg;

// Where the aria2 daemon is: asked the first time and kept in the working folder.
struct Aria2Place {
  QString address;
  QString secret;
};

// The question for the daemon's address and secret.
class CDlgAria2 : public QDialog {
  Q_OBJECT
 public:
  CDlgAria2(const Aria2Place& place, QWidget* parent);
  Aria2Place Place() const;
  QLineEdit* Address() const { return address_; }
  QLineEdit* Secret() const { return secret_; }

 private:
  QLineEdit* address_;
  QLineEdit* secret_;
};

class DownloadLists {
 public:
  // The file in the working folder that keeps the daemon's address and secret (mode 0600).
  static constexpr char kAria2File[] = "aria2.json";

  explicit DownloadLists(CZentrowDlg& window);
  ~DownloadLists();
  DownloadLists(const DownloadLists&) = delete;
  DownloadLists& operator=(const DownloadLists&) = delete;

  // The menu's commands (window thread).
  void ExportDownloadFile();
  void ImportAndDownload();
  void ExportThunderList();
  void SendToAria2();
  // A job is running (files being downloaded, a walk).
  bool Busy() const { return running_; }
  // The window is going: the job's thread ends (the window no longer answers it).
  void Close();

  // Reports of the engine's threads, as WindowPort receives them.
  void DownloadStarted();
  void AlbumEnded(const AlbumDownloadSummary& summary);
  void DownloadEnded(const DownloadTotals& totals);
  // Status line 2 as shown: while files are downloaded, which one.
  QString Status2(const QString& text) const;

  // The kept place of the daemon; empty when none is kept.
  Aria2Place KeptAria2() const;

 private:
  // No listing, download or job runs; otherwise the user is told and false.
  bool MayStart();
  // The albums ticked for a walk; none (and the user told why) when it may not start.
  std::vector<int> TickedForWalk(const QString& nothingTicked);
  // Runs `job` on the job thread.
  void StartJob(std::function<void()> job);
  // On the job thread: `start` on the window thread (false: it started nothing), then the
  // download's end. Its totals; none when no download ran.
  std::optional<DownloadTotals> RunDownload(const std::function<bool()>& start);
  // Starts a walk of the ticked albums (window thread); the result is told at its end.
  void Walk(std::vector<int> ticked, QString done);
  // The file's listing into the engine and the window, its ticked albums selected.
  void ShowListing(const DownloadFile& file, const std::vector<int>& ticked);
  // A message box, from the job thread.
  void Tell(const QString& text);

  CZentrowDlg& window_;
  std::thread job_;
  std::atomic<bool> running_{false};
  std::atomic<bool> closing_{false};

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;                 // the download of the current step has started
  std::optional<DownloadTotals> ended_;  // and ended
  QString prefix_;                       // status line 2: the file being downloaded
  // The walk's destination: a Thunder list or the daemon.
  bool walking_ = false;
  std::unique_ptr<PictureListFile> thunder_;
  std::unique_ptr<net::Aria2Rpc> aria2_;
  int handed_ = 0;
  std::string walkError_;
  std::atomic<bool> askAria2_{false};  // the daemon failed: ask for its place again next time
};

}  // namespace zentrow
