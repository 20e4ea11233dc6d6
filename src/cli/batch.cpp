#include "cli/batch.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/main_state.h"
#include "toolkit/codepage.h"
#include "toolkit/files.h"

namespace zentrow {
namespace {

// An input file longer than this is refused: 16 MiB hold some 200,000 addresses.
constexpr size_t kMaxInputFileBytes = 16u << 20;

// Higher is worse.
int Rank(int status) {
  switch (status) {
    case CLI_DONE: return 0;
    case CLI_NO_ALBUM: return 1;
    case CLI_PICTURES_FAILED: return 2;
    case CLI_PAGE_FAILED: return 3;
    default: return 4;  // CLI_USAGE, and anything unknown
  }
}

Text AbsolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return FromNativePath(ec ? path : absolute.lexically_normal().string());
}

// An address a listing can start from: a web address, or a number (a QQ number).
bool IsUsableAddress(const std::string& text) {
  if (text.find_first_of(" \t\v\f") != std::string::npos) return false;
  for (const char* scheme : {"http://", "https://"}) {
    const std::string_view prefix(scheme);
    if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return text.find_first_not_of("0123456789") == std::string::npos;
}

std::string Trimmed(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

}  // namespace

int WorstStatus(int a, int b) { return Rank(a) >= Rank(b) ? a : b; }

CliBatch::CliBatch(BatchOptions options, const CliIo& io) : options_(std::move(options)), io_(io) {}

CliBatch::~CliBatch() = default;

std::optional<std::string> CliBatch::CheckOptions() const {
  const BatchOptions& o = options_;
  if (o.inputFile && o.fromList) return "--input-file and --from-list do not go together";
  if (o.inputFile && o.saveList) return "--save-list keeps one listing: it does not go with --input-file";
  if (o.fromList && o.categoryByHand) return "--from-list takes the category from the file: no --category or --subkind";
  if (o.exportList && o.aria2Rpc) return "--export-list and --aria2-rpc do not go together";
  if (o.aria2Secret && !o.aria2Rpc) return "--aria2-secret goes with --aria2-rpc";
  if (o.exportList) {
    const size_t colon = o.exportList->find(':');
    const std::string format = o.exportList->substr(0, colon);
    if (colon == std::string::npos || (format != "thunder" && format != "aria2") || colon + 1 == o.exportList->size())
      return "--export-list takes thunder:FILE or aria2:FILE";
  }
  if (o.aria2Rpc && !net::Aria2Rpc::IsEndpoint(*o.aria2Rpc))
    return "--aria2-rpc takes the daemon's http:// or https:// address, e.g. http://127.0.0.1:6800/jsonrpc";
  for (const auto* file : {&o.inputFile, &o.saveList, &o.fromList}) {
    if (*file && (*file)->empty()) return "a file name is empty";
  }
  return std::nullopt;
}

int CliBatch::Prepare() {
  if (options_.fromList) {
    DownloadFileError error;
    listFile_ = ReadDownloadFile(AbsolutePath(*options_.fromList), error);
    if (!listFile_) {
      io_.err << "error: " << error.English(*options_.fromList) << "; nothing downloaded\n";
      return CLI_USAGE;
    }
  }
  if (options_.exportList) {
    const size_t colon = options_.exportList->find(':');
    exportFormat_ = options_.exportList->substr(0, colon) == "aria2" ? PictureListFormat::Aria2 : PictureListFormat::Thunder;
    exportPath_ = AbsolutePath(options_.exportList->substr(colon + 1));
    exportFile_ = std::make_unique<PictureListFile>(exportPath_, exportFormat_);
    if (!exportFile_->Open()) {
      io_.err << "error: cannot write " << ToUtf8(exportPath_) << "\n";
      return CLI_USAGE;
    }
  }
  if (options_.aria2Rpc) aria2_ = std::make_unique<net::Aria2Rpc>(*options_.aria2Rpc, options_.aria2Secret.value_or(""));
  return CLI_DONE;
}

int CliBatch::Run(const std::vector<std::string>& operands, const std::function<int(const Text& address)>& one) {
  const int status = options_.inputFile ? RunInputFile(one) : one(operands.empty() ? Text() : FromUtf8(operands[0]));
  const int finished = Finish();  // what was exported before a stop is kept too
  return status >= CLI_SIGNALLED ? status : WorstStatus(status, finished);
}

int CliBatch::RunInputFile(const std::function<int(const Text& address)>& one) {
  const std::string& name = *options_.inputFile;
  std::ifstream file;
  std::istream* in = &io_.in;
  if (name != "-") {
    file.open(name, std::ios::binary);
    if (!file || std::filesystem::is_directory(name)) {
      io_.err << "error: cannot read the input file " << name << "\n";
      return CLI_USAGE;
    }
    in = &file;
  }
  // The entries first, so each can say how far the run has come.
  struct Entry {
    size_t line;
    std::string text;
  };
  std::vector<Entry> entries;
  size_t bytes = 0, number = 0;
  for (std::string line; std::getline(*in, line);) {
    ++number;
    if ((bytes += line.size() + 1) > kMaxInputFileBytes) {
      io_.err << "error: the input file " << name << " is larger than 16 MiB\n";
      return CLI_USAGE;
    }
    std::string text = Trimmed(line);
    if (!text.empty() && text[0] != '#') entries.push_back({number, std::move(text)});
  }
  if (in->bad()) {
    io_.err << "error: cannot read the input file " << name << "\n";
    return CLI_USAGE;
  }
  if (entries.empty()) {
    io_.err << "note: the input file " << name << " holds no address\n";
    return CLI_NO_ALBUM;
  }

  int status = CLI_DONE;
  const size_t total = entries.size();
  for (size_t k = 0; k < total; ++k) {
    const Entry& entry = entries[k];
    if (!IsUsableAddress(entry.text)) {
      io_.err << "error: " << name << " line " << entry.line << ": '" << entry.text
              << "' is no address (an http:// or https:// address, or a QQ number); skipped\n";
      status = WorstStatus(status, CLI_USAGE);
      continue;
    }
    io_.err << "input: " << k + 1 << "/" << total << " " << entry.text << "\n";
    const int done = one(FromUtf8(entry.text));
    if (done >= CLI_SIGNALLED) return done;  // stopped by a signal: no further address
    status = WorstStatus(status, done);
  }
  return status;
}

std::vector<int> CliBatch::LoadList(MainState& state) {
  const std::vector<int> ticked = LoadIntoState(*listFile_, state);
  io_.err << "note: " << listFile_->albums.size() << " albums from " << *options_.fromList << ", " << ticked.size()
          << " ticked\n";
  return ticked;
}

int CliBatch::SaveList(const MainState& state) {
  if (!options_.saveList) return CLI_DONE;
  std::vector<int> all(static_cast<size_t>(state.albums.Count()));
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  if (!SaveDownloadFile(DownloadFileOf(state, all), AbsolutePath(*options_.saveList))) {
    io_.err << "error: cannot write the download file " << *options_.saveList << "\n";
    return CLI_USAGE;
  }
  io_.err << "note: " << all.size() << " albums kept in " << *options_.saveList << "\n";
  return CLI_DONE;
}

void CliBatch::AlbumWalked(const AlbumDownloadSummary& summary, MainState& state) {
  if (!summary.queue) return;
  std::unique_lock lock(mutex_);
  if (!walkError_.empty() || exportFailed_) {  // nothing more can go where this went
    state.downloadState = DOWNLOAD_USER_STOP;
    return;
  }
  int& count = walked_[summary.albumIndex];
  if (exportFile_) {
    if (exportFile_->Append(*summary.queue)) {
      count = static_cast<int>(summary.queue->items.size());
      return;
    }
    exportFailed_ = true;
  } else if (aria2_) {
    std::string error;
    // Albums end one at a time, so the calls need no lock of their own; a stop ends them.
    lock.unlock();
    const int handed = HandToAria2(*summary.queue, *aria2_, error,
                                   [&] { return state.downloadState != DOWNLOAD_USER_STOP; });
    lock.lock();
    count = handed;
    handed_ += handed;
    if (error.empty()) return;
    walkError_ = error;
  }
  state.downloadState = DOWNLOAD_USER_STOP;
}

std::string CliBatch::AlbumColumn(int albumIndex) const {
  if (!WalkOnly()) return {};
  std::lock_guard lock(mutex_);
  const auto it = walked_.find(albumIndex);
  return (exportFile_ ? "exported=" : "handed=") + std::to_string(it == walked_.end() ? 0 : it->second);
}

int CliBatch::DownloadDone() {
  std::lock_guard lock(mutex_);
  int status = CLI_DONE;
  if (!walkError_.empty()) {
    io_.err << "error: " << walkError_ << "; pictures handed to aria2 before it: " << handed_ << "\n";
    status = CLI_PAGE_FAILED;
  } else if (exportFailed_) {
    io_.err << "error: cannot write " << ToUtf8(exportPath_) << "\n";
    status = CLI_USAGE;
  } else if (aria2_) {
    io_.err << "note: " << handed_ << " pictures handed to aria2 at " << aria2_->Endpoint() << "\n";
  }
  walked_.clear();
  handed_ = 0;
  walkError_.clear();
  return status;
}

int CliBatch::Finish() {
  if (!exportFile_) return CLI_DONE;
  std::lock_guard lock(mutex_);
  if (exportFailed_ || !exportFile_->Commit()) {
    if (!exportFailed_) io_.err << "error: cannot write " << ToUtf8(exportPath_) << "\n";
    return CLI_USAGE;
  }
  io_.err << "note: " << exportFile_->Pictures() << " pictures listed in " << ToUtf8(exportPath_) << "\n";
  return CLI_DONE;
}

}  // namespace zentrow
