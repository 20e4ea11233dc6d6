#include "app/download_lists.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <nlohmann/json.hpp>
#include <set>

#include "app/combo_box2.h"
#include "app/my_grid_ctrl.h"
#include "app/prompts.h"
#include "app/qtext.h"
#include "app/window_place.h"
#include "app/zentrow_dlg.h"
#include "engine/catalogue.h"
#include "toolkit/codepage.h"
#include "toolkit/files.h"

namespace zentrow {
namespace {

const QString kDownloadFileFilter = QStringLiteral("Zentrow下载文件 (*.json);;所有文件 (*)");
const QString kThunderFilter = QStringLiteral("迅雷下载列表 (*.lst *.txt);;所有文件 (*)");
const QString kDefaultDaemon = QStringLiteral("http://127.0.0.1:6800/jsonrpc");

// Selects the grid's rows (list look) or tiles of the albums.
void SelectAlbums(CMyGridCtrl& grid, const std::vector<int>& albums) {
  const std::set<int> wanted(albums.begin(), albums.end());
  const AlbumGridModel& model = grid.Model();
  QItemSelection selection;
  for (int row = 0; row < model.rowCount(); ++row) {
    for (int column = 0; column < AlbumGridModel::kColumns; ++column) {
      const GridEntry* entry = model.EntryAt(row, column);
      if (!entry || !wanted.contains(entry->albumIndex)) continue;
      const bool list = model.Look() == GridLook::List;
      selection.select(model.index(row, list ? 0 : column), model.index(row, list ? AlbumGridModel::kColumns - 1 : column));
      if (list) break;
    }
  }
  grid.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

}  // namespace

// ---- the daemon's place -------------------------------------------------------------------

CDlgAria2::CDlgAria2(const Aria2Place& place, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("发送到aria2"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(new QLabel(QStringLiteral("图片将交给正在运行的aria2（aria2c --enable-rpc）下载，\n"
                                              "保存到它所在电脑上的保存路径下。"),
                               this));
  auto* form = new QFormLayout;
  address_ = new QLineEdit(place.address.isEmpty() ? kDefaultDaemon : place.address, this);
  address_->setObjectName(QStringLiteral("address"));
  address_->setMinimumWidth(320);
  secret_ = new QLineEdit(place.secret, this);
  secret_->setObjectName(QStringLiteral("secret"));
  secret_->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("RPC地址："), address_);
  form->addRow(QStringLiteral("密钥（--rpc-secret）："), secret_);
  column->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  PlaceOver(*this, parent);
}

Aria2Place CDlgAria2::Place() const { return {address_->text().trimmed(), secret_->text()}; }

Aria2Place DownloadLists::KeptAria2() const {
  const Text path = window_.baseFolder_ + FromUtf8(kAria2File);
  QFile file(Q(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const nlohmann::json kept = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
  if (!kept.is_object()) return {};
  const auto text16 = [&](const char* name) {
    return kept.contains(name) && kept[name].is_string() ? QString::fromStdString(kept[name].get<std::string>()) : QString();
  };
  return {text16("address"), text16("secret")};
}

// ---- the menu -----------------------------------------------------------------------------

DownloadLists::DownloadLists(CZentrowDlg& window) : window_(window) {}

DownloadLists::~DownloadLists() { Close(); }

void DownloadLists::Close() {
  closing_ = true;
  changed_.notify_all();
  if (job_.joinable()) job_.join();
}

bool DownloadLists::MayStart() {
  MainState& state = *window_.state_;
  if (running_ || state.listState != LIST_IDLE || state.downloadState != DOWNLOAD_IDLE) {
    window_.prompts_.Message(&window_, QStringLiteral("请等待正在进行的获取相册或下载结束"));
    return false;
  }
  return true;
}

void DownloadLists::ExportDownloadFile() {
  MainState& state = *window_.state_;
  if (state.listState != LIST_IDLE) {
    window_.prompts_.Message(&window_, QStringLiteral("请等待获取相册结束"));
    return;
  }
  const int count = state.albums.Count();
  if (count == 0) {
    window_.prompts_.Message(&window_, QStringLiteral("没有可导出的相册，请先获取相册"));
    return;
  }
  const QString path = window_.prompts_.SaveFileName(&window_, kDownloadFileFilter, QStringLiteral("json"));
  if (path.isEmpty()) return;
  if (!SaveDownloadFile(DownloadFileOf(state, window_.ui_.grid->TickedAlbums(count)), T(path)))
    window_.prompts_.Message(&window_, QStringLiteral("无法写入文件：%1").arg(path));
}

void DownloadLists::ImportAndDownload() {
  if (!MayStart()) return;
  const QStringList paths = window_.prompts_.OpenFileNames(&window_, kDownloadFileFilter);
  // Every file is read first: one that is no download file is named now and left out.
  std::vector<std::pair<QString, DownloadFile>> files;
  for (const QString& path : paths) {
    DownloadFileError error;
    std::optional<DownloadFile> file = ReadDownloadFile(T(path), error);
    if (file) files.emplace_back(path, std::move(*file));
    else window_.prompts_.Message(&window_, Q(error.Chinese(T(path))) + QStringLiteral("，未从中下载任何图片"));
  }
  if (files.empty()) return;
  StartJob([this, files = std::move(files)] {
    for (size_t k = 0; k < files.size() && !closing_; ++k) {
      const auto& [path, file] = files[k];
      {
        std::lock_guard lock(mutex_);
        prefix_ = QStringLiteral("[下载文件%1/%2 %3] ").arg(k + 1).arg(files.size()).arg(QFileInfo(path).fileName());
      }
      const std::optional<DownloadTotals> totals = RunDownload([this, &file] {
        std::vector<int> ticked = LoadIntoState(file, *window_.state_);
        ShowListing(file, ticked);
        window_.state_->SetTicked(std::move(ticked));
        window_.downloadByButton_ = true;  // the grid keeps the file's ticks
        window_.state_->Download();
        return true;
      });
      // A download that did not start (the engine said why) or that the user stopped ends
      // the import.
      if (!totals || totals->albumsDone < totals->albums) break;
    }
    std::lock_guard lock(mutex_);
    prefix_.clear();
  });
}

std::vector<int> DownloadLists::TickedForWalk(const QString& nothingTicked) {
  if (!MayStart()) return {};
  std::vector<int> ticked = window_.ui_.grid->TickedAlbums(window_.state_->albums.Count());
  if (ticked.empty()) window_.prompts_.Message(&window_, nothingTicked);
  return ticked;
}

void DownloadLists::ExportThunderList() {
  const std::vector<int> ticked = TickedForWalk(QStringLiteral("请先选择要导出的相册"));
  if (ticked.empty()) return;
  const QString path = window_.prompts_.SaveFileName(&window_, kThunderFilter, QStringLiteral("lst"));
  if (path.isEmpty()) return;
  auto file = std::make_unique<PictureListFile>(T(path), PictureListFormat::Thunder);
  if (!file->Open()) {
    window_.prompts_.Message(&window_, QStringLiteral("无法写入文件：%1").arg(path));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    thunder_ = std::move(file);
  }
  Walk(ticked, path);
}

void DownloadLists::SendToAria2() {
  const std::vector<int> ticked = TickedForWalk(QStringLiteral("请先选择要发送的相册"));
  if (ticked.empty()) return;
  Aria2Place place = KeptAria2();
  if (place.address.isEmpty() || askAria2_) {
    CDlgAria2 dialog(place, &window_);
    if (dialog.exec() != QDialog::Accepted) return;
    place = dialog.Place();
    if (!net::Aria2Rpc::IsEndpoint(place.address.toStdString())) {
      window_.prompts_.Message(&window_, QStringLiteral("aria2的RPC地址应以http://或https://开头，例如%1").arg(kDefaultDaemon));
      return;
    }
    const nlohmann::json kept = {{"address", place.address.toStdString()}, {"secret", place.secret.toStdString()}};
    WriteFileAtomically(window_.baseFolder_ + FromUtf8(kAria2File), kept.dump(1, '\t') + "\n", 0600);
    askAria2_ = false;
  }
  {
    std::lock_guard lock(mutex_);
    aria2_ = std::make_unique<net::Aria2Rpc>(place.address.toStdString(), place.secret.toStdString());
  }
  Walk(ticked, place.address);
}

// ---- jobs ---------------------------------------------------------------------------------

void DownloadLists::StartJob(std::function<void()> job) {
  if (job_.joinable()) job_.join();  // it has ended: running_ is false
  running_ = true;
  job_ = std::thread([this, job = std::move(job)] {
    job();
    running_ = false;
  });
}

std::optional<DownloadTotals> DownloadLists::RunDownload(const std::function<bool()>& start) {
  {
    std::lock_guard lock(mutex_);
    started_ = false;
    ended_.reset();
  }
  bool begun = false;
  MainState& state = *window_.state_;
  // A listing or download the user started meanwhile takes precedence over the job.
  const bool answered = window_.port_.Wait([&] {
    begun = state.listState == LIST_IDLE && state.downloadState == DOWNLOAD_IDLE && start();
  });
  if (!answered || !begun) return std::nullopt;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (ended_) return ended_;
    if (closing_) return std::nullopt;
    // Ended before it began: the save path could not be used (the engine said so).
    if (!started_ && state.downloadState == DOWNLOAD_IDLE) return std::nullopt;
    changed_.wait_for(lock, std::chrono::milliseconds(50));
  }
}

void DownloadLists::Walk(std::vector<int> ticked, QString done) {
  StartJob([this, ticked = std::move(ticked), done = std::move(done)]() mutable {
    {
      std::lock_guard lock(mutex_);
      walking_ = true;
      handed_ = 0;
      walkError_.clear();
    }
    const std::optional<DownloadTotals> totals = RunDownload([this, &ticked] {
      window_.state_->SetTicked(std::move(ticked));
      window_.downloadByButton_ = true;
      window_.state_->Download(true);
      return true;
    });
    QString message;
    {
      std::lock_guard lock(mutex_);
      walking_ = false;
      if (thunder_) {
        const int pictures = thunder_->Pictures();
        if (totals && walkError_.empty() && thunder_->Commit())
          message = QStringLiteral("已导出迅雷下载列表（%1张图片）：\n%2").arg(pictures).arg(done);
        else if (totals)
          message = QStringLiteral("无法写入文件：%1").arg(done);
        thunder_.reset();  // a list not committed goes
      } else if (aria2_) {
        if (!walkError_.empty()) {
          message = QStringLiteral("%1：%2\n已发送%3张图片到aria2")
                        .arg(aria2_->Reached() ? QStringLiteral("aria2拒绝了图片") : QStringLiteral("无法连接aria2"))
                        .arg(QString::fromStdString(walkError_))
                        .arg(handed_);
          askAria2_ = true;
        } else if (totals) {
          message = QStringLiteral("已发送%1张图片到aria2：%2").arg(handed_).arg(done);
        }
        aria2_.reset();
      }
    }
    if (!message.isEmpty()) Tell(message);
  });
}

void DownloadLists::Tell(const QString& text) {
  window_.port_.Wait([this, text] { window_.prompts_.Message(&window_, text); });
}

void DownloadLists::ShowListing(const DownloadFile& file, const std::vector<int>& ticked) {
  CZentrowDlg& w = window_;
  w.StopReShow();
  w.ui_.category->setCurrentIndex(file.siteIndex);
  w.CategoryChanged();
  if (file.siteIndex == SITE_QQ) w.ui_.subKind->setCurrentIndex(file.subKind);
  w.ui_.address->setEditText(Q(file.address));
  w.AlbumsCleared();
  w.ListingLook(true, 0);
  const int count = w.state_->albums.Count();
  w.ShowListedAlbums(w.state_->albums.Snapshot(), {});
  w.ui_.albumGroup->setTitle(QStringLiteral("相册列表(共%1个)").arg(count));
  w.ListingLook(false, count);
  SelectAlbums(*w.ui_.grid, ticked);
}

// ---- the engine's reports -------------------------------------------------------------------

void DownloadLists::DownloadStarted() {
  std::lock_guard lock(mutex_);
  started_ = true;
  changed_.notify_all();
}

void DownloadLists::DownloadEnded(const DownloadTotals& totals) {
  std::lock_guard lock(mutex_);
  ended_ = totals;
  changed_.notify_all();
}

void DownloadLists::AlbumEnded(const AlbumDownloadSummary& summary) {
  MainState& state = *window_.state_;
  std::unique_lock lock(mutex_);
  if (!walking_ || !summary.queue || !state.WalkOnly()) return;
  if (!walkError_.empty()) {  // nothing more can go where this went
    state.downloadState = DOWNLOAD_USER_STOP;
    return;
  }
  if (thunder_) {
    if (thunder_->Append(*summary.queue)) return;
    walkError_ = "write";
  } else if (aria2_) {
    // Albums end one at a time: the daemon's calls need no lock; a stop ends them.
    lock.unlock();
    std::string error;
    const int handed = HandToAria2(*summary.queue, *aria2_, error, [&] { return state.downloadState != DOWNLOAD_USER_STOP; });
    lock.lock();
    handed_ += handed;
    if (error.empty()) return;
    walkError_ = error;
  }
  state.downloadState = DOWNLOAD_USER_STOP;
}

QString DownloadLists::Status2(const QString& text) const {
  std::lock_guard lock(mutex_);
  return text.isEmpty() ? text : prefix_ + text;
}

}  // namespace zentrow
