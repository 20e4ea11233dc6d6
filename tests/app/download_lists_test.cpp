// The "<下载列表>" menu: a listing exported as a download file and imported into a later
// download, file after file; the ticked albums' pictures as one Thunder list, and handed to
// a real aria2 daemon.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/combo_box2.h"
#include "app/download_lists.h"
#include "app/my_grid_ctrl.h"
#include "app/qtext.h"
#include "engine/download_file.h"
#include "engine/main_state.h"
#include "support/loopback_aria2.h"
#include "support/temp_dir.h"
#include "toolkit/codepage.h"
#include "window_fixture.h"

namespace zentrow::test {
namespace {

class DownloadListsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (const char* name : {"a1", "a2", "b1", "c1", "d1"})
      web.Get(Str("http://photo.example.com/", name, ".jpg"), PictureBody(name[0]));
    Serve(QStringLiteral("1"), {{QStringLiteral("春"), -1, 0, {}, {Picture("a1"), Picture("a2")}},
                                {QStringLiteral("夏"), -1, 0, {}, {Picture("b1")}},
                                {QStringLiteral("秋"), -1, 0, {}, {Picture("c1")}}});
    Serve(QStringLiteral("2"), {{QStringLiteral("冬"), -1, 0, {}, {Picture("d1")}}});
  }

  static QString Picture(const char* name) { return QStringLiteral("http://photo.example.com/%1.jpg").arg(name); }

  // Ticks the grid's rows as a user's clicks would.
  void Tick(const std::vector<int>& rows) {
    CMyGridCtrl& grid = *window->Ui().grid;
    grid.clearSelection();
    for (int row : rows)
      grid.selectionModel()->select(grid.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  void Trigger(int command) { window->CommandAction(command)->trigger(); }

  void WaitJobEnded() {
    ASSERT_TRUE(WaitUntil([&] { return !window->Lists().Busy(); }));
    Drain();
  }

  std::string Saved(const std::string& album, const std::string& name) {
    return ReadFile(Str(SavePath().toStdString(), "owner/", album, "/", name));
  }

  size_t ListingRequests() const { return web.RequestsTo("http://albums.example.com/list").size(); }
  size_t PictureRequests() const { return web.RequestsTo("http://photo.example.com/").size(); }
};

// A listing exported with its ticks comes back from the file and downloads without a
// listing request; files are downloaded one after the other, each saying which it is on
// status line 2, and a file that is none is named and left out.
TEST_F(DownloadListsTest, DownloadFilesExportedAndImportedFileAfterFile) {
  CZentrowDlg& w = Start();
  List(QStringLiteral("1"));
  Tick({0, 2});
  prompts.saveAnswer = WorkFile(QStringLiteral("one.json"));
  Trigger(ID_EXPORT_LIST);
  EXPECT_EQ(prompts.saveFilters.back(), QStringLiteral("Zentrow下载文件 (*.json);;所有文件 (*)|json"));
  DownloadFileError error;
  std::optional<DownloadFile> one = ReadDownloadFile(T(prompts.saveAnswer), error);
  ASSERT_TRUE(one) << error.English("one.json");
  ASSERT_EQ(one->albums.size(), 3u);
  EXPECT_TRUE(one->albums[0].ticked);
  EXPECT_FALSE(one->albums[1].ticked);
  EXPECT_TRUE(one->albums[2].ticked);
  EXPECT_EQ(one->ownerFolder, u"owner/");
  EXPECT_EQ(one->key, u"1");

  List(QStringLiteral("2"));
  Tick({0});
  prompts.saveAnswer = WorkFile(QStringLiteral("two.json"));
  Trigger(ID_EXPORT_LIST);
  QFile bad(WorkFile(QStringLiteral("bad.json")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write(R"({"format": "zentrow-download-file", "version": 2})");
  bad.close();

  // Another day: the grid shows something else, the files are imported.
  List(QStringLiteral("1"));
  web.ClearRequests();
  prompts.messages.clear();
  prompts.openAnswer = {WorkFile(QStringLiteral("one.json")), WorkFile(QStringLiteral("bad.json")),
                        WorkFile(QStringLiteral("two.json"))};
  hold = true;
  Trigger(ID_IMPORT_LIST);
  ASSERT_EQ(prompts.messages.size(), 1);
  EXPECT_EQ(prompts.messages[0], QStringLiteral("下载文件“%1”的版本为2，本程序只能读取版本1的下载文件，未从中下载任何图片")
                                     .arg(WorkFile(QStringLiteral("bad.json"))));
  ASSERT_TRUE(WaitUntil([&] { return holding.load(); }));
  Drain();
  EXPECT_EQ(w.Ui().status2->text(), QStringLiteral("[下载文件1/2 one.json] ......"));
  EXPECT_EQ(w.Ui().grid->TickedAlbums(w.State().albums.Count()), (std::vector<int>{0, 2}));
  EXPECT_EQ(w.Ui().albumGroup->title(), QStringLiteral("相册列表(共3个)"));
  EXPECT_EQ(w.Ui().download->text(), QStringLiteral("终止下载"));
  hold = false;
  WaitJobEnded();

  EXPECT_EQ(Saved("春", "p2.jpg"), PictureBody('a'));
  EXPECT_EQ(Saved("秋", "p1.jpg"), PictureBody('c'));
  EXPECT_EQ(Saved("冬", "p1.jpg"), PictureBody('d'));
  EXPECT_TRUE(web.RequestsTo(Picture("b1").toStdString()).empty());  // not ticked
  EXPECT_EQ(ListingRequests(), 0u);
  EXPECT_EQ(w.Ui().grid->RowCount(), 1);  // the last file's listing
  EXPECT_EQ(w.Ui().address->currentText(), QStringLiteral("2"));
  EXPECT_EQ(w.Ui().status1->text(), QStringLiteral("下载完毕"));
  EXPECT_EQ(w.Ui().status2->text(), QStringLiteral("已保存1张，失败0张"));  // the last file's download
  EXPECT_EQ(prompts.messages.size(), 1);
}

// "终止下载" stops the import: the files after the one stopped are not downloaded.
TEST_F(DownloadListsTest, StoppingAnImportLeavesTheLaterFiles) {
  CZentrowDlg& w = Start();
  List(QStringLiteral("1"));
  Tick({0});
  prompts.saveAnswer = WorkFile(QStringLiteral("one.json"));
  Trigger(ID_EXPORT_LIST);
  List(QStringLiteral("2"));
  QTest::mouseClick(w.Ui().selectAll, Qt::LeftButton);
  prompts.saveAnswer = WorkFile(QStringLiteral("two.json"));
  Trigger(ID_EXPORT_LIST);

  web.ClearRequests();
  prompts.openAnswer = {WorkFile(QStringLiteral("one.json")), WorkFile(QStringLiteral("two.json"))};
  hold = true;
  Trigger(ID_IMPORT_LIST);
  ASSERT_TRUE(WaitUntil([&] { return holding.load(); }));
  QTest::mouseClick(w.Ui().download, Qt::LeftButton);
  hold = false;
  WaitJobEnded();
  EXPECT_TRUE(web.RequestsTo(Picture("d1").toStdString()).empty());
  EXPECT_EQ(w.Ui().grid->RowCount(), 3);  // still the first file
  EXPECT_EQ(w.State().downloadState, DOWNLOAD_IDLE);
}

// The ticked albums' pictures as one Thunder list: read, not fetched; the album folders
// and their list files made as the list-only option makes them.
TEST_F(DownloadListsTest, AThunderListOfTheTickedAlbums) {
  CZentrowDlg& w = Start();
  List(QStringLiteral("1"));
  Tick({0, 1});
  prompts.saveAnswer = WorkFile(QStringLiteral("thunder.lst"));
  Trigger(ID_EXPORT_THUNDER);
  EXPECT_EQ(prompts.saveFilters.back(), QStringLiteral("迅雷下载列表 (*.lst *.txt);;所有文件 (*)|lst"));
  WaitJobEnded();
  EXPECT_EQ(ReadFile(prompts.saveAnswer.toStdString()),
            "http://photo.example.com/a1.jpg\r\nhttp://photo.example.com/a2.jpg\r\nhttp://photo.example.com/b1.jpg\r\n");
  EXPECT_EQ(PictureRequests(), 0u);
  EXPECT_EQ(Saved("夏", "夏.lst"), "http://photo.example.com/b1.jpg\r\n");
  ASSERT_FALSE(prompts.messages.isEmpty());
  EXPECT_EQ(prompts.messages.back(), QStringLiteral("已导出迅雷下载列表（3张图片）：\n") + prompts.saveAnswer);
  EXPECT_EQ(w.State().Settings().Naming(SITE_QQ).optionFlags, 0);  // the category's options as they were
}

// "发送到aria2…": the daemon's place is asked once and kept; the pictures land where
// Zentrow would put them; a daemon that refuses is told of, and the place asked again.
TEST_F(DownloadListsTest, PicturesHandedToAnAria2Daemon) {
  ASSERT_TRUE(LoopbackAria2::Available()) << "aria2c is not installed (scripts/install-deps.sh)";
  LoopbackAria2 aria2;
  ASSERT_TRUE(aria2.StartDaemon("s3cret", web.ProxyAddress())) << aria2.Logs();
  CZentrowDlg& w = Start();
  List(QStringLiteral("1"));
  Tick({0});

  int asked = 0;
  QString shownAddress;
  auto answer = [&](const QString& address, const QString& secret, bool accept) {
    WhenModal([&, address, secret, accept](QWidget* modal) {
      auto* dialog = qobject_cast<CDlgAria2*>(modal);
      if (!dialog) return false;
      ++asked;
      shownAddress = dialog->Address()->text();
      dialog->Address()->setText(address);
      dialog->Secret()->setText(secret);
      accept ? dialog->accept() : dialog->reject();
      return true;
    });
  };
  answer(QString::fromStdString(aria2.Endpoint()), QStringLiteral("s3cret"), true);
  Trigger(ID_SEND_ARIA2);
  WaitJobEnded();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(shownAddress, QStringLiteral("http://127.0.0.1:6800/jsonrpc"));  // proposed the first time
  ASSERT_FALSE(prompts.messages.isEmpty());
  EXPECT_EQ(prompts.messages.back(), QStringLiteral("已发送2张图片到aria2：") + QString::fromStdString(aria2.Endpoint()));
  ASSERT_TRUE(aria2.WaitIdle("s3cret", std::chrono::seconds(60))) << aria2.Logs();
  EXPECT_EQ(Saved("春", "p1.jpg"), PictureBody('a'));
  EXPECT_EQ(Saved("春", "p2.jpg"), PictureBody('a'));
  const QString kept = WorkFile(QString::fromLatin1(DownloadLists::kAria2File));
  EXPECT_EQ(Mode(kept.toStdString()), 0600u);
  EXPECT_EQ(w.Lists().KeptAria2().address, QString::fromStdString(aria2.Endpoint()));
  EXPECT_EQ(w.Lists().KeptAria2().secret, QStringLiteral("s3cret"));

  // Kept: not asked again.
  Tick({1});
  Trigger(ID_SEND_ARIA2);
  WaitJobEnded();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(prompts.messages.back(), QStringLiteral("已发送1张图片到aria2：") + QString::fromStdString(aria2.Endpoint()));

  // A secret that is no longer the daemon's: refused, told, and asked again next time.
  QFile file(kept);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral(R"({"address": "%1", "secret": "old"})").arg(QString::fromStdString(aria2.Endpoint())).toUtf8());
  file.close();
  Trigger(ID_SEND_ARIA2);
  WaitJobEnded();
  EXPECT_TRUE(prompts.messages.back().startsWith(QStringLiteral("aria2拒绝了图片："))) << prompts.messages.back();
  EXPECT_TRUE(prompts.messages.back().endsWith(QStringLiteral("Unauthorized (code 1)\n已发送0张图片到aria2")))
      << prompts.messages.back();
  answer(QString(), QString(), false);
  Trigger(ID_SEND_ARIA2);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(shownAddress, QString::fromStdString(aria2.Endpoint()));  // the kept place, for mending
  EXPECT_FALSE(w.Lists().Busy());
}

}  // namespace
}  // namespace zentrow::test
