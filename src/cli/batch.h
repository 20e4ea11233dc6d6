// zentrow-cli's runs beyond one address listed and downloaded: many addresses from an
// input file, a listing kept in a download file and downloaded later without listing
// again, and pictures exported as a list file or handed to an aria2 daemon instead of
// fetched.
//
// RunCli makes one CliBatch per run; ListAndDownload (cli.cpp) asks it at a few points.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "engine/download_file.h"
#include "engine/picture_lists.h"
#include "engine/ui_port.h"

namespace zentrow {

class MainState;

struct BatchOptions {
  bool categoryByHand = false;            // --category or --subkind given
  std::optional<std::string> inputFile;   // --input-file FILE ("-": standard input)
  std::optional<std::string> saveList;    // --save-list FILE
  std::optional<std::string> fromList;    // --from-list FILE
  std::optional<std::string> exportList;  // --export-list FORMAT:FILE
  std::optional<std::string> aria2Rpc;    // --aria2-rpc URL
  std::optional<std::string> aria2Secret; // --aria2-secret TOKEN
};

class CliBatch {
 public:
  CliBatch(BatchOptions options, const CliIo& io);
  ~CliBatch();
  CliBatch(const CliBatch&) = delete;
  CliBatch& operator=(const CliBatch&) = delete;

  // Options that do not go together, or values that are no such thing: a usage error.
  std::optional<std::string> CheckOptions() const;
  // Reads the download file of --from-list and makes the file of --export-list. On failure
  // an error line names the file and what is wrong; the result is then CLI_USAGE.
  int Prepare();

  // Runs `one` for the command line's address (none with --from-list), or for each address
  // of the input file in turn; returns the worst status of all, the export's included.
  int Run(const std::vector<std::string>& operands, const std::function<int(const Text& address)>& one);

  // --from-list: the listing comes from the file, not from the site.
  bool FromList() const { return listFile_.has_value(); }
  int ListCategory() const { return listFile_ ? listFile_->siteIndex : 0; }
  int ListSubKind() const { return listFile_ ? listFile_->subKind : 0; }
  // Puts the file's listing into the state; the indexes of the albums it ticks.
  std::vector<int> LoadList(MainState& state);
  // --save-list, after a listing: writes the download file, every album ticked. CLI_DONE,
  // or CLI_USAGE when it cannot be written.
  int SaveList(const MainState& state);

  // The download only walks the photo lists: the pictures are exported or handed to aria2.
  bool WalkOnly() const { return exportFile_ != nullptr || aria2_ != nullptr; }
  // At the end of each album of a walk (an engine thread, one album at a time).
  void AlbumWalked(const AlbumDownloadSummary& summary, MainState& state);
  // The album line's column in place of "saved=N" during a walk ("exported=N",
  // "handed=N"); empty otherwise.
  std::string AlbumColumn(int albumIndex) const;
  // After a download (no engine thread runs): reports a failed walk; its status
  // (CLI_PAGE_FAILED when aria2 could not be reached or refused, CLI_USAGE when the export
  // file could not be written).
  int DownloadDone();

 private:
  int RunInputFile(const std::function<int(const Text& address)>& one);
  // Commits the export file; its status.
  int Finish();

  BatchOptions options_;
  const CliIo& io_;
  std::optional<DownloadFile> listFile_;
  Text exportPath_;
  PictureListFormat exportFormat_ = PictureListFormat::Thunder;
  std::unique_ptr<PictureListFile> exportFile_;
  std::unique_ptr<net::Aria2Rpc> aria2_;

  // This download's walk, from the album ends on an engine thread.
  mutable std::mutex mutex_;
  std::map<int, int> walked_;  // album index -> pictures exported or handed
  int handed_ = 0;             // pictures handed to aria2 in this download
  std::string walkError_;      // the first failure of this download
  bool exportFailed_ = false;  // the export file could not take an album
};

}  // namespace zentrow
