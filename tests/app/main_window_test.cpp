// The main window: start-up, address classification, listing, download, the save path and
// the histories.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <thread>

#include "app/combo_box2.h"
#include "app/my_grid_ctrl.h"
#include "app/qtext.h"
#include "app/splash_screen_ex.h"
#include "engine/main_state.h"
#include "window_fixture.h"

namespace zentrow::test {
namespace {

// Drives the main window (CZentrowDlg) end to end through the WindowTest fixture. Most tests start
// a window and serve it an album listing or fake web replies. They then press its controls with
// QTest and check the widgets, the MainState shared with the engine, and the files written under
// the work and save paths. To look at a listing or download while it runs, a test sets hold and
// waits for holding, then clears hold and waits for the state to go idle before checking results.
// ReadAll returns an empty array when the file cannot be opened, so a missing file never equals a
// non-empty expected body.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using MainWindow = WindowTest;

// Checks the look right after Start. The category combo follows the startup config in order, and
// QQ is preselected, so its three sub-kinds show. "下载" stays disabled until a listing has given
// rows.
TEST_F(MainWindow, StartsWithEveryControlAndTheCategoriesLoaded) {
  CZentrowDlg& w = Start();
  const auto& ui = w.Ui();
  // The expected category names and notice come from LoadStartupConfig rather than literals, so
  // the test follows whatever that config holds.
  const StartupConfig config = LoadStartupConfig();

  // This is an ASSERT so the loop below never asks for an item index the combo does not have.
  ASSERT_EQ(ui.category->count(), SITE_COUNT);
  for (int i = 0; i < SITE_COUNT; ++i) EXPECT_EQ(ui.category->itemText(i), Q(config.categoryNames[i]));
  EXPECT_EQ(ui.category->currentIndex(), SITE_QQ);
  EXPECT_TRUE(ui.subKind->isVisible());
  EXPECT_EQ(ui.subKind->count(), 3);
  EXPECT_EQ(ui.subKind->itemText(2), QStringLiteral("腾讯微博相册"));
  EXPECT_FALSE(w.Splash()->isVisible());
  EXPECT_EQ(w.Splash()->size(), QSize(291, 160));
  EXPECT_TRUE(ui.notice->isVisible());
  EXPECT_EQ(ui.notice->text(), Q(config.notice));
  // The bottom line names the program and its version, nothing a user cannot read.
  EXPECT_EQ(ui.bottomLine->text(), QStringLiteral("Zentrow ") + QString::fromLatin1(kProgramVersion));
  EXPECT_FALSE(ui.updateLink->isVisible());
  EXPECT_FALSE(ui.download->isEnabled());
  // Being the default button is what lets Enter in the address box start a listing, which the
  // Enter test further down relies on.
  EXPECT_TRUE(ui.getAlbums->isDefault());

  // Captions are kept as UTF-16 literals and turned into QString with fromUtf16 before comparing.
  const std::vector<std::pair<QAbstractButton*, const char16_t*>> buttons = {
      {ui.getAlbums, u"获取相册"}, {ui.download, u"下载"},       {ui.choosePath, u"设置"},
      {ui.openPath, u"打开"},      {ui.thumbnails, u"预览图"}, {ui.selectAll, u"全选"}};
  for (const auto& [button, text] : buttons) EXPECT_EQ(button->text(), QString::fromUtf16(text));
  EXPECT_EQ(ui.albumGroup->title(), QStringLiteral("相册列表"));
  // Link labels hold more than the visible word, so only containment is checked; the streamed text
  // shows the whole label on failure.
  const std::vector<std::pair<QLabel*, const char16_t*>> links = {
      {ui.exportLink, u"导出"}, {ui.filterLink, u"筛选"}, {ui.findLink, u"查找"}, {ui.praise[0], u"好评"}};
  for (const auto& [link, text] : links) EXPECT_TRUE(link->text().contains(QString::fromUtf16(text))) << link->text();
  for (QLabel* praise : ui.praise) EXPECT_FALSE(praise->isVisible());
  // The settings file was written at start.
  EXPECT_EQ(QFileInfo(WorkFile(QStringLiteral("soft.dat"))).size(), 19808);
}

// Clipboard text is trimmed before use, so "  123456789  " arrives as "123456789" in both the box
// and the state. The category stays QQ because digits alone carry no scheme to classify.
TEST_F(MainWindow, TakesAShortClipboardTextAsAddressWithoutChangingTheCategory) {
  QGuiApplication::clipboard()->setText(QStringLiteral("  123456789  "));
  CZentrowDlg& w = Start();
  EXPECT_EQ(w.Ui().address->currentText(), QStringLiteral("123456789"));
  EXPECT_EQ(w.State().AddressText(), u"123456789");
  EXPECT_EQ(w.Ui().category->currentIndex(), SITE_QQ);

  // Destroying the first window lets the next Start build a fresh one that reads the new clipboard
  // text.
  window.reset();
  // A 200-character clipboard text is not taken, so the address box starts empty.
  QGuiApplication::clipboard()->setText(QString(200, u'x'));
  Start();
  EXPECT_EQ(window->Ui().address->currentText(), QString());
}

// A clipboard address goes through the same classification as a typed one. weibo.com selects SINA,
// and the sub-kind box hides because only QQ shows it.
TEST_F(MainWindow, ClipboardAddressIsClassifiedAtStart) {
  QGuiApplication::clipboard()->setText(QStringLiteral("http://weibo.com/u/1"));
  CZentrowDlg& w = Start();
  EXPECT_EQ(w.Ui().category->currentIndex(), SITE_SINA);
  EXPECT_EQ(w.State().Category(), SITE_SINA);
  EXPECT_FALSE(w.Ui().subKind->isVisible());
}

TEST_F(MainWindow, TypingAnAddressSwitchesTheCategoryAndTheSubKindBox) {
  CZentrowDlg& w = Start();
  const auto& ui = w.Ui();
  Drain();
  // narrowAddress is measured with QQ selected and its sub-kind box visible. Each case then
  // expects a wider box exactly when that box is hidden.
  const int narrowAddress = ui.address->width();
  const int rightEdge = ui.address->geometry().right();
  struct Case {
    const char16_t* typed;
    int site;
    int subKind;  // -1: the sub-kind box is hidden
  };
  // The cases depend on their order. Inputs that are not recognised keep whatever category the
  // previous case left, which is why SITE_YUPOO repeats after the yupoo address.
  const std::vector<Case> cases = {
      {u"http://weibo.com/u/1", SITE_SINA, -1},
      {u"http://user.qzone.qq.com/12345", SITE_QQ, SUBKIND_QZONE},
      {u"http://t.qq.com/someone", SITE_QQ, SUBKIND_TENCENT_WEIBO},
      {u"http://qun.qq.com/group/1", SITE_QQ, SUBKIND_QQ_GROUP},
      {u"https://www.yupoo.com/photos/a/", SITE_YUPOO, -1},
      {u"123456", SITE_YUPOO, -1},                   // no scheme: nothing changes
      {u"HTTP://WWW.BAIDU.COM/", SITE_YUPOO, -1},    // upper case is not recognised
      {u"baidu.com http://x", SITE_YUPOO, -1},       // a fragment at the first character does not count
      {u"http://tieba.baidu.com/f?kw=1", SITE_BAIDU, -1},
  };
  for (const Case& c : cases) {
    Type(QString::fromUtf16(c.typed));
    // The trace is set after typing, so any failure in this iteration names the address that
    // caused it.
    SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
    EXPECT_EQ(ui.category->currentIndex(), c.site);
    EXPECT_EQ(w.State().Category(), c.site);
    EXPECT_EQ(ui.subKind->isVisible(), c.subKind >= 0);
    if (c.subKind >= 0) {
      EXPECT_EQ(ui.subKind->currentIndex(), c.subKind);
      EXPECT_EQ(w.State().SubKindSelection(), c.subKind);
    }
    // Draining runs the queued relayout from showing or hiding the sub-kind box before its
    // geometry is read.
    Drain();
    // The address box takes the room of the hidden sub-kind box and keeps its right edge.
    EXPECT_EQ(ui.address->width() > narrowAddress, c.subKind < 0);
    EXPECT_EQ(ui.address->geometry().right(), rightEdge);
  }
  // The state holds only the last typed text, not a list of every address tried.
  EXPECT_EQ(w.State().AddressText(), u"http://tieba.baidu.com/f?kw=1");

  // Choosing QQ by hand fills the sub-kind box again with "QQ空间相册" selected.
  ui.category->setCurrentIndex(SITE_QQ);
  // setCurrentIndex does not emit activated, which Qt sends only for a user's choice. The signal
  // is emitted by hand so the window's handler runs.
  emit ui.category->activated(SITE_QQ);
  EXPECT_TRUE(ui.subKind->isVisible());
  EXPECT_EQ(ui.subKind->currentText(), QStringLiteral("QQ空间相册"));
  EXPECT_EQ(w.State().Category(), SITE_QQ);
}

TEST_F(MainWindow, ListingFillsTheGridAndTheGroupTitle) {
  // Each AlbumSpec here gives a name, a picture count, a kind value and two lists. The rows below
  // show how those turn into grid text.
  Serve(QStringLiteral("777"), {{QStringLiteral("春天"), 12, 0, {}, {}},
                                {QStringLiteral("春天"), -1, 1, {}, {}},
                                {QStringLiteral("夏天"), 3, 6, {}, {}}});
  CZentrowDlg& w = Start();
  List(QStringLiteral("777"));
  const auto& ui = w.Ui();
  const CMyGridCtrl& grid = *ui.grid;
  ASSERT_EQ(grid.RowCount(), 3);
  // Worked example of the row text. Row numbers are 1-based and zero-padded to four digits, and
  // counts are right-aligned to four characters (12 becomes "  12"). A count of -1 shows "未知".
  // Kind 1 shows "加密相册", kind 6 "私密相册" and kind 0 nothing. The repeated name "春天" gets " (1)".
  const std::vector<std::vector<const char16_t*>> rows = {{u"0001", u"春天", u"  12", u""},
                                                          {u"0002", u"春天 (1)", u"未知", u"加密相册"},
                                                          {u"0003", u"夏天", u"   3", u"私密相册"}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(grid.CellText(r, c), QString::fromUtf16(rows[r][c])) << r << "," << c;
  }
  EXPECT_EQ(ui.albumGroup->title(), QStringLiteral("相册列表(共3个)"));
  EXPECT_EQ(ui.status1->text(), QStringLiteral("获取相册列表完成，共3个"));
  EXPECT_TRUE(ui.status1->isVisible());
  EXPECT_FALSE(ui.notice->isVisible());
  EXPECT_TRUE(ui.download->isEnabled());
  EXPECT_EQ(ui.getAlbums->text(), QStringLiteral("获取相册"));
  // The address that gave albums is remembered, in the box and in the settings file.
  EXPECT_EQ(ui.address->Remembered(), QStringList{QStringLiteral("777")});
  // The address is stored as UTF-16 little-endian, so each '7' is followed by a zero byte. The
  // literal is split after each "\0" so "\0" and the next '7' do not merge into one octal escape.
  EXPECT_TRUE(ReadAll(WorkFile(QStringLiteral("soft.dat"))).contains(QByteArray("7\0""7\0""7\0", 6)));

  // A listing that finds nothing says so and leaves "下载" disabled.
  Serve(QStringLiteral("0"), {});
  List(QStringLiteral("0"));
  EXPECT_EQ(grid.RowCount(), 0);
  // prompts records the messages the window shows, so the last one is the answer to the empty
  // listing.
  EXPECT_EQ(prompts.messages.back(), QStringLiteral("没有找到相册"));
  EXPECT_FALSE(ui.download->isEnabled());
  EXPECT_EQ(ui.albumGroup->title(), QStringLiteral("相册列表(共0个)"));
}

TEST_F(MainWindow, ShowsTheRunningLookWhileListingAndStopsOnRequest) {
  std::vector<AlbumSpec> albums;
  for (int i = 0; i < 5; ++i) albums.push_back({QStringLiteral("album %1").arg(i), 1, 0, {}, {}});
  Serve(QStringLiteral("9"), albums);
  CZentrowDlg& w = Start();
  const auto& ui = w.Ui();
  ui.selectAll->setChecked(true);
  // With hold set, the reader pauses once it has an album, keeping the window in its running look
  // long enough to inspect.
  hold = true;
  Type(QStringLiteral("9"));
  QTest::mouseClick(ui.getAlbums, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return holding && ui.getAlbums->text() == QStringLiteral("终止获取"); }));
  for (QWidget* off : std::initializer_list<QWidget*>{ui.category, ui.download, ui.address, ui.thumbnails,
                                                      ui.findLink, ui.filterLink, ui.exportLink}) {
    EXPECT_FALSE(off->isEnabled()) << off->metaObject()->className();
  }
  EXPECT_FALSE(ui.selectAll->isChecked());
  EXPECT_EQ(ui.status1->text(), QStringLiteral("正在获取相册列表，请稍等..."));
  EXPECT_EQ(ui.status2->text(), QString());
  EXPECT_FALSE(ui.notice->isVisible());

  // Pressing the button again asks the reader to stop after its current album.
  QTest::mouseClick(ui.getAlbums, Qt::LeftButton);
  // The stop request is recorded at once by the click; the reader sees it only after hold is
  // released.
  EXPECT_EQ(w.State().listState, LIST_STOP);
  hold = false;
  // After the release only one row exists: the album the reader held when the stop came. The other
  // four are never read.
  WaitListingEnded();
  EXPECT_EQ(ui.grid->RowCount(), 1);
  EXPECT_EQ(ui.getAlbums->text(), QStringLiteral("获取相册"));
  for (QWidget* on : std::initializer_list<QWidget*>{ui.category, ui.download, ui.address, ui.thumbnails,
                                                     ui.findLink, ui.filterLink, ui.exportLink}) {
    EXPECT_TRUE(on->isEnabled()) << on->metaObject()->className();
  }
}

TEST_F(MainWindow, DownloadsTheSelectedRowsThroughTheEngine) {
  for (const char* name : {"a1", "a2", "b1", "c1"}) {
    // PictureBody gets the first letter of each name, so a1 and a2 share the body 'a' and only b1
    // and c1 differ.
    web.Get(std::string("http://photo.example.com/") + name + ".jpg", PictureBody(name[0]));
  }
  Serve(QStringLiteral("5"),
        {{QStringLiteral("一"), 2, 0, {}, {QStringLiteral("http://photo.example.com/a1.jpg"), QStringLiteral("http://photo.example.com/a2.jpg")}},
         {QStringLiteral("二"), 1, 0, {}, {QStringLiteral("http://photo.example.com/b1.jpg")}},
         {QStringLiteral("三"), 1, 0, {}, {QStringLiteral("http://photo.example.com/c1.jpg")}}});
  CZentrowDlg& w = Start();
  List(QStringLiteral("5"));
  CMyGridCtrl& grid = *w.Ui().grid;

  // Rows 1 and 3 selected with the mouse (the second one with Ctrl).
  const int x = grid.columnViewportPosition(1) + 5;
  // The clicks land in column 1, 3 pixels below each row's top, so they hit a cell of rows 0 and 2
  // rather than a header or border.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(x, grid.rowViewportPosition(0) + 3));
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(x, grid.rowViewportPosition(2) + 3));
  // TickedAlbums(3) lists the selected album indices among three rows: here the first and third.
  EXPECT_EQ(grid.TickedAlbums(3), (std::vector<int>{0, 2}));
  PressDownloadAndWait();
  // Pictures go to the save path, then "owner/", then the album name, and are numbered p1, p2
  // within each album. So a1 and a2 become 一/p1.jpg and 一/p2.jpg.
  const QString owner = SavePath() + QStringLiteral("owner/");
  EXPECT_EQ(ReadAll(owner + QStringLiteral("一/p1.jpg")).toStdString(), PictureBody('a'));
  EXPECT_EQ(ReadAll(owner + QStringLiteral("一/p2.jpg")).toStdString(), PictureBody('a'));
  EXPECT_EQ(ReadAll(owner + QStringLiteral("三/p1.jpg")).toStdString(), PictureBody('c'));
  // An album that was not selected gets no folder at all.
  EXPECT_FALSE(QFileInfo::exists(owner + QStringLiteral("二")));
  EXPECT_EQ(w.Ui().status1->text(), QStringLiteral("下载完毕"));
  EXPECT_EQ(w.State().selectedAlbumCount, 2);

  // "全选" ticks every album.
  QTest::mouseClick(w.Ui().selectAll, Qt::LeftButton);
  EXPECT_EQ(grid.TickedAlbums(3), (std::vector<int>{0, 1, 2}));
  PressDownloadAndWait();
  EXPECT_EQ(ReadAll(owner + QStringLiteral("二/p1.jpg")).toStdString(), PictureBody('b'));
  // A second click on "全选" unticks every row and leaves no focus row either.
  QTest::mouseClick(w.Ui().selectAll, Qt::LeftButton);
  EXPECT_TRUE(grid.TickedAlbums(3).empty());
  EXPECT_EQ(grid.FocusRow(), -1);
}

TEST_F(MainWindow, ShowsTheDownloadingLookAndOpensTheListingsFolder) {
  web.Get("http://photo.example.com/a.jpg", PictureBody('a'));
  Serve(QStringLiteral("6"), {{QStringLiteral("一"), 1, 0, {}, {QStringLiteral("http://photo.example.com/a.jpg")}}});
  CZentrowDlg& w = Start();
  const auto& ui = w.Ui();
  List(QStringLiteral("6"));
  ui.grid->SelectAllCells();
  hold = true;
  // holding is cleared so the wait below sees the download reach its own hold, not a value left
  // from the listing.
  holding = false;
  QTest::mouseClick(ui.download, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return holding && ui.download->text() == QStringLiteral("终止下载"); }));
  for (QWidget* off : std::initializer_list<QWidget*>{ui.category, ui.getAlbums, ui.choosePath, ui.address, ui.savePath}) {
    EXPECT_FALSE(off->isEnabled()) << off->metaObject()->className();
  }
  EXPECT_TRUE(ui.download->isEnabled());
  // While a download runs, "打开" opens the owner folder of the current listing rather than the bare
  // save path.
  QTest::mouseClick(ui.openPath, Qt::LeftButton);
  ASSERT_EQ(opened.urls.size(), 1);
  EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(SavePath() + QStringLiteral("owner/")));
  hold = false;
  // The state turns idle before the worker has finished returning. WaitDownload joins it, and
  // Drain runs the queued widget updates before the captions and enabled states are checked.
  ASSERT_TRUE(WaitUntil([&] { return w.State().downloadState == DOWNLOAD_IDLE; }));
  w.State().WaitDownload();
  Drain();
  EXPECT_EQ(ui.download->text(), QStringLiteral("下载"));
  for (QWidget* on : std::initializer_list<QWidget*>{ui.category, ui.getAlbums, ui.choosePath, ui.address, ui.savePath}) {
    EXPECT_TRUE(on->isEnabled()) << on->metaObject()->className();
  }
  // Idle, "打开" opens the save path itself.
  QTest::mouseClick(ui.openPath, Qt::LeftButton);
  ASSERT_EQ(opened.urls.size(), 2);
  EXPECT_EQ(opened.urls[1], QUrl::fromLocalFile(SavePath()));
}

TEST_F(MainWindow, AListingThatDownloadsByItselfSelectsEveryAlbum) {
  web.Get("http://photo.example.com/x.jpg", PictureBody('x'));
  web.Get("http://photo.example.com/y.jpg", PictureBody('y'));
  Serve(QStringLiteral("auto"), {{QStringLiteral("甲"), 1, 0, {}, {QStringLiteral("http://photo.example.com/x.jpg")}},
                                 {QStringLiteral("乙"), 1, 0, {}, {QStringLiteral("http://photo.example.com/y.jpg")}}});
  // The old branch is copied before it is replaced, so the wrapper calls the served listing and
  // not itself. It then sets autoDownload on the outcome.
  const ListingBranch list = sites[SITE_QQ].listing;
  sites[SITE_QQ].listing = [list](MainState& state, Text key, ListingOutcome& outcome) {
    list(state, std::move(key), outcome);
    outcome.autoDownload = true;
  };
  CZentrowDlg& w = Start();
  List(QStringLiteral("auto"));
  // No button is pressed here: the download starts from the listing's own outcome, and afterwards
  // every row is ticked.
  ASSERT_TRUE(WaitUntil([&] { return w.State().downloadState == DOWNLOAD_IDLE; }));
  w.State().WaitDownload();
  Drain();
  EXPECT_EQ(w.Ui().grid->TickedAlbums(2), (std::vector<int>{0, 1}));
  EXPECT_EQ(ReadAll(SavePath() + QStringLiteral("owner/乙/p1.jpg")).toStdString(), PictureBody('y'));
}

TEST_F(MainWindow, TenThousandAlbumsArriveInBatches) {
  std::vector<AlbumSpec> albums;
  for (int i = 0; i < 10000; ++i) albums.push_back({QStringLiteral("相册 %1").arg(i), i, 0, {}, {}});
  Serve(QStringLiteral("many"), albums);
  CZentrowDlg& w = Start();
  // Each rowsInserted signal marks one batch added to the grid model, so the count shows how many
  // insert calls the 10000 albums took.
  QSignalSpy inserted(w.Ui().grid->model(), &QAbstractItemModel::rowsInserted);
  Type(QStringLiteral("many"));
  QTest::mouseClick(w.Ui().getAlbums, Qt::LeftButton);
  // The window thread handles nothing until the listing has ended: every row is queued by then.
  ASSERT_TRUE(WaitUntil([&] { return w.State().listState != LIST_IDLE; }));
  // WaitListing blocks this thread, the window's thread, until the reader ends. Its queued calls
  // cannot run yet, so the grid still has no rows.
  w.State().WaitListing();
  EXPECT_EQ(w.Ui().grid->RowCount(), 0);
  Drain();
  EXPECT_EQ(w.Ui().grid->RowCount(), 10000);
  // Numbering is 1-based and grows past four digits: the 10000th album, at row 9999, shows
  // "10000".
  EXPECT_EQ(w.Ui().grid->CellText(9999, 0), QStringLiteral("10000"));
  EXPECT_EQ(inserted.count(), 1);  // one queued call took them all
  EXPECT_EQ(w.Ui().albumGroup->title(), QStringLiteral("相册列表(共10000个)"));
}

TEST_F(MainWindow, ChoosesTheSavePathAndRemembersIt) {
  CZentrowDlg& w = Start();
  const QString chosen = work.path() + QStringLiteral("/pictures");
  // The fake folder dialog returns folderAnswer. The window appends '/', so the chosen folder
  // becomes a path ending in a slash in the box, the state and the history.
  prompts.folderAnswer = chosen;
  QTest::mouseClick(w.Ui().choosePath, Qt::LeftButton);
  EXPECT_EQ(prompts.folderTitles, QStringList{QStringLiteral("请选择文件保存目录：")});
  EXPECT_EQ(w.Ui().savePath->currentText(), chosen + u'/');
  EXPECT_EQ(w.State().SavePathText(), T(chosen + u'/'));
  EXPECT_EQ(w.Ui().savePath->Remembered(), QStringList{chosen + u'/'});

  // An empty answer stands for a cancelled dialog.
  prompts.folderAnswer.clear();  // cancelled: nothing changes
  QTest::mouseClick(w.Ui().choosePath, Qt::LeftButton);
  EXPECT_EQ(w.Ui().savePath->currentText(), chosen + u'/');
}

TEST_F(MainWindow, DroppingAFileOrFolderSetsTheSavePath) {
  CZentrowDlg& w = Start();
  // A folder whose name contains a dot checks that a folder is not taken for a file by its name.
  QDir(work.path()).mkpath(QStringLiteral("drop/with.dot"));
  QFile picture(work.path() + QStringLiteral("/drop/cat.jpg"));
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  picture.close();
  const QString drop = work.path() + QStringLiteral("/drop/");
  struct Case {
    QString dropped;
    QString savePath;
  };
  // Each drop runs through the same window. Every case shows how the dropped item maps to a save
  // path: an existing file gives its folder, an existing folder gives itself with '/', and a path
  // that does not exist is judged by its name.
  const std::vector<Case> cases = {
      {drop + QStringLiteral("cat.jpg"), drop},                                           // a file: its folder
      {drop + QStringLiteral("with.dot"), drop + QStringLiteral("with.dot/")},            // a folder, dot or not
      {work.path() + QStringLiteral("/gone/pic.png"), work.path() + QStringLiteral("/gone/")},  // no such file: by its name
      {work.path(), work.path() + u'/'},
  };
  for (const Case& c : cases) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(c.dropped)});
    // The enter event must be accepted, as in a real drag, before the drop event is sent on its
    // own.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&w, &dropped);
    EXPECT_EQ(w.Ui().savePath->currentText(), c.savePath) << c.dropped.toStdString();
    EXPECT_EQ(w.Ui().savePath->Remembered().back(), c.savePath);
  }
  // The settings history puts the newest entry first: the last dropped path, work.path() with '/'.
  // The box's Remembered() list puts it last.
  EXPECT_EQ(w.State().Settings().History(HistoryList::SavePath).front(), T(work.path() + u'/'));
}

TEST_F(MainWindow, HistoriesAreKeptInTheSettingsFileAndOfferedWhileTyping) {
  Serve(QStringLiteral("http://weibo.com/u/1"), {{QStringLiteral("a"), 1, 0, {}, {}}});
  Serve(QStringLiteral("http://weibo.com/u/22"), {{QStringLiteral("b"), 1, 0, {}, {}}});
  // The upper-case variant is served too, so its listing succeeds and would be remembered if
  // letter case made it a new address.
  Serve(QStringLiteral("http://WEIBO.com/u/22"), {{QStringLiteral("b"), 1, 0, {}, {}}});
  CZentrowDlg& w = Start();
  List(QStringLiteral("http://weibo.com/u/1"));
  List(QStringLiteral("http://weibo.com/u/22"));
  List(QStringLiteral("http://WEIBO.com/u/22"));  // the same address in other letters: not remembered twice
  EXPECT_EQ(w.Ui().address->Remembered(),
            (QStringList{QStringLiteral("http://weibo.com/u/1"), QStringLiteral("http://weibo.com/u/22")}));
  const QString path = work.path() + QStringLiteral("/kept/");
  prompts.folderAnswer = path;
  QTest::mouseClick(w.Ui().choosePath, Qt::LeftButton);

  // While typing, the remembered entries containing the text drop down, letter case ignored.
  QCompleter* matches = w.Ui().address->Matches();
  // "U/2" matches only ".../u/22" when case is ignored, while "weibo" matches both remembered
  // addresses.
  Type(QStringLiteral("U/2"));
  EXPECT_EQ(matches->completionCount(), 1);
  EXPECT_EQ(matches->currentCompletion(), QStringLiteral("http://weibo.com/u/22"));
  EXPECT_TRUE(matches->popup()->isVisible());
  Type(QStringLiteral("weibo"));
  EXPECT_EQ(matches->completionCount(), 2);

  // Picking an entry from the list puts it into the box and classifies it.
  w.Ui().category->setCurrentIndex(SITE_BAIDU);
  // Baidu is selected first, so reaching SINA afterwards proves the picked entry was classified.
  emit w.Ui().address->textActivated(QStringLiteral("http://weibo.com/u/1"));
  EXPECT_EQ(w.Ui().address->currentText(), QStringLiteral("http://weibo.com/u/1"));
  EXPECT_EQ(w.Ui().category->currentIndex(), SITE_SINA);

  // The next start shows both histories and proposes the newest save path.
  window.reset();
  // The new window is built from the same options and reads the saved settings file. Ready is
  // awaited because start-up finishes asynchronously.
  CZentrowDlg& again = *(window = std::make_unique<CZentrowDlg>(options));
  ASSERT_TRUE(WaitUntil([&] { return again.State().Ready(); }));
  // After the restart the address history is newest first: u/22 was listed after u/1, so it leads.
  EXPECT_EQ(again.Ui().address->Remembered(),
            (QStringList{QStringLiteral("http://weibo.com/u/22"), QStringLiteral("http://weibo.com/u/1")}));
  EXPECT_EQ(again.Ui().savePath->currentText(), path);
  EXPECT_EQ(again.State().SavePathText(), T(path));
}

// "获取相册" is the default button: Enter or the keypad's Enter in the address box starts
// the listing. A click on it while the address history is dropped down closes the list
// and starts the listing in the same click.
TEST_F(MainWindow, EnterInTheAddressBoxOrOneClickThroughTheHistoryStartsTheListing) {
  // Keys 11 and 12 serve one and two albums, so key.toInt() - 10 gives the expected row count. Key
  // 1 serves three albums for the popup cases.
  Serve(QStringLiteral("11"), {{QStringLiteral("一"), 1, 0, {}, {}}});
  Serve(QStringLiteral("12"), {{QStringLiteral("一"), 1, 0, {}, {}}, {QStringLiteral("二"), 1, 0, {}, {}}});
  Serve(QStringLiteral("1"), {{QStringLiteral("甲"), 1, 0, {}, {}}, {QStringLiteral("乙"), 1, 0, {}, {}},
                              {QStringLiteral("丙"), 1, 0, {}, {}}});
  CZentrowDlg& w = Start();
  const auto& ui = w.Ui();
  const std::vector<std::pair<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>>> keys = {
      {QStringLiteral("11"), {Qt::Key_Return, Qt::NoModifier}}, {QStringLiteral("12"), {Qt::Key_Enter, Qt::KeypadModifier}}};
  for (const auto& [key, press] : keys) {
    SCOPED_TRACE(key.toStdString());
    Type(key);
    // Keys reach the box, which hands them to its edit field: the field's focus goes to the box.
    ASSERT_EQ(ui.address->lineEdit()->focusProxy(), ui.address);
    QTest::keyClick(ui.address, press.first, press.second);
    WaitListingEnded();
    EXPECT_EQ(ui.grid->RowCount(), key.toInt() - 10);
    // Exactly one request per key shows that one key press started one listing, not two.
    EXPECT_EQ(web.RequestsTo("http://albums.example.com/list?key=" + key.toStdString()).size(), 1u);
  }

  // The typed text's matches drop down; so does the whole history with the box's button.
  const QPoint button = ui.getAlbums->mapTo(&w, ui.getAlbums->rect().center());
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "matches" : "history");
    QWidget* list = nullptr;
    if (typed) {
      Type(QStringLiteral("1"));
      list = ui.address->Matches()->popup();
    } else {
      ui.address->showPopup();
      list = ui.address->view();
    }
    // Popups can open late under a window system, so the wait allows up to 5000 ms.
    ASSERT_TRUE(WaitUntil([&] { return list->isVisible(); }, 5000));
    // The request count is taken first, so the wait below can require exactly one new listing
    // request from the click.
    const size_t before = web.RequestsTo("http://albums.example.com/list?key=1").size();
    // The click goes through the window handle at the button's centre in window coordinates. An
    // open popup can then take the click first, as on a desktop, and the test checks that the same
    // click still reaches the button.
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, button);  // through the window, as a desktop does
    Drain();
    EXPECT_FALSE(list->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return web.RequestsTo("http://albums.example.com/list?key=1").size() == before + 1; }, 5000));
    WaitListingEnded();
    EXPECT_EQ(ui.grid->RowCount(), 3);
    EXPECT_EQ(ui.getAlbums->text(), QStringLiteral("获取相册"));  // pressed once, not twice (that stops)
  }
}

// Closing the window while a listing runs asks first; "否" keeps it running, "是" stops it
// and the window closes once it has ended, handling its events meanwhile.
TEST_F(MainWindow, ClosingDuringAListingAsksAndClosesOnceItHasStopped) {
  std::vector<AlbumSpec> albums;
  for (int i = 0; i < 5; ++i) albums.push_back({QStringLiteral("album %1").arg(i), 1, 0, {}, {}});
  Serve(QStringLiteral("9"), albums);
  CZentrowDlg& w = Start();
  hold = true;
  Type(QStringLiteral("9"));
  QTest::mouseClick(w.Ui().getAlbums, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return holding.load(); }));

  // prompts.answers queues replies for the window's questions; false answers "否" and the listing
  // keeps running.
  prompts.answers = {false};
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.State().listState, LIST_RUNNING);
  prompts.answers = {true};
  EXPECT_FALSE(w.close());  // returns at once: the reader is still held
  EXPECT_EQ(w.State().listState, LIST_STOP);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(prompts.questions, (QStringList{QStringLiteral("提示|正在获取相册列表，是否终止并退出？"),
                                            QStringLiteral("提示|正在获取相册列表，是否终止并退出？")}));
  // While it stops the window keeps working: events are handled, a second close asks nothing.
  bool timerRan = false;
  // A zero-delay timer runs only if the event loop keeps turning. That shows the close request
  // does not block the window while the reader stops.
  QTimer::singleShot(0, &w, [&] { timerRan = true; });
  ASSERT_TRUE(WaitUntil([&] { return timerRan; }));
  // A third close while stopping asks nothing: the question list stays at two.
  EXPECT_FALSE(w.close());
  EXPECT_EQ(prompts.questions.size(), 2);
  EXPECT_TRUE(w.isVisible());

  hold = false;
  // The window hides itself once the stopped listing has ended, with no further close from the
  // test.
  ASSERT_TRUE(WaitUntil([&] { return !w.isVisible(); }));
  EXPECT_EQ(w.State().listState, LIST_IDLE);
  EXPECT_EQ(w.State().albums.Count(), 1);  // the album delivered before the stop
  EXPECT_TRUE(prompts.messages.isEmpty());
}

// Closing during a download: "是" starts no further picture, the picture in flight is
// saved whole, no temporary file stays, and then the window closes.
TEST_F(MainWindow, ClosingDuringADownloadStopsItKeepingWhatWasSaved) {
  FakeReply slow;
  slow.body = PictureBody('s');
  // The 600 ms delay keeps the first picture in flight while the close question is answered.
  slow.delay = std::chrono::milliseconds(600);
  web.Get("http://photo.example.com/slow.jpg", slow);
  web.Get("http://photo.example.com/later.jpg", PictureBody('l'));
  Serve(QStringLiteral("d"), {{QStringLiteral("一"), 1, 0, {}, {QStringLiteral("http://photo.example.com/slow.jpg")}},
                              {QStringLiteral("二"), 1, 0, {}, {QStringLiteral("http://photo.example.com/later.jpg")}}});
  // The second album's reader waits until the test lets it go on (or the download stops).
  std::atomic<bool> gate{true};
  // The wrapper keeps the original photos branch in its capture. It holds the reader for album 1
  // until the gate is cleared or the user has stopped the download.
  sites[SITE_QQ].photos = [&gate, photos = sites[SITE_QQ].photos](MainState& state, int albumIndex) {
    while (albumIndex == 1 && gate && state.downloadState != DOWNLOAD_USER_STOP)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    photos(state, albumIndex);
  };
  CZentrowDlg& w = Start();
  List(QStringLiteral("d"));
  w.Ui().grid->SelectAllCells();
  QTest::mouseClick(w.Ui().download, Qt::LeftButton);
  // Waiting for the slow request ensures the close lands while the first picture is being fetched.
  ASSERT_TRUE(WaitUntil([&] { return !web.RequestsTo("http://photo.example.com/slow.jpg").empty(); }));

  prompts.answers = {true};
  EXPECT_FALSE(w.close());
  EXPECT_EQ(prompts.questions, QStringList{QStringLiteral("提示|正在下载，是否终止下载并退出？")});
  EXPECT_EQ(w.State().downloadState, DOWNLOAD_USER_STOP);
  EXPECT_TRUE(w.isVisible());
  gate = false;
  ASSERT_TRUE(WaitUntil([&] { return !w.isVisible(); }));
  EXPECT_EQ(w.State().downloadState, DOWNLOAD_IDLE);
  const QString owner = SavePath() + QStringLiteral("owner/");
  EXPECT_EQ(ReadAll(owner + QStringLiteral("一/p1.jpg")).toStdString(), PictureBody('s'));  // finished in flight
  EXPECT_TRUE(web.RequestsTo("http://photo.example.com/later.jpg").empty());             // none started after
  EXPECT_FALSE(QFileInfo::exists(owner + QStringLiteral("二")));
  // Hidden files are listed as well, so no leftover ".part" file can escape the check.
  for (const QString& name : QDir(owner + QStringLiteral("一")).entryList(QDir::Files | QDir::Hidden)) {
    EXPECT_FALSE(name.contains(QStringLiteral(".part"))) << name.toStdString();
  }
}

// Files dropped on the address or save path box set the save path as on the window; a
// dragged web link is text for the box.
TEST_F(MainWindow, FilesDroppedOnTheBoxesSetTheSavePath) {
  CZentrowDlg& w = Start();
  QDir(work.path()).mkpath(QStringLiteral("drop"));
  const QString drop = work.path() + QStringLiteral("/drop/");
  QFile picture(drop + QStringLiteral("cat.jpg"));
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  picture.close();
  // false is returned when the enter event is refused, as a real drag would then drop nothing on
  // that target.
  auto dragOnto = [](QWidget* target, QMimeData& data) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
  };
  // The address box holds "123" so the cases can show a file drop on it leaves its text alone.
  w.Ui().address->setEditText(QStringLiteral("123"));
  const std::vector<std::pair<QLineEdit*, QString>> cases = {
      {w.Ui().address->lineEdit(), drop + QStringLiteral("cat.jpg")}, {w.Ui().savePath->lineEdit(), drop}};
  for (const auto& [box, dropped] : cases) {
    SCOPED_TRACE(dropped.toStdString());
    // The save path is reset before each case, so the check below proves the drop changed it.
    w.Ui().savePath->setEditText(SavePath());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    EXPECT_TRUE(dragOnto(box, data));
    EXPECT_EQ(w.Ui().savePath->currentText(), drop);
    EXPECT_EQ(w.Ui().address->currentText(), QStringLiteral("123"));
    EXPECT_EQ(w.Ui().savePath->Remembered().back(), drop);
  }

  w.Ui().savePath->setEditText(SavePath());
  w.Ui().address->setEditText(QString());
  // A web URL with text is not a local file. It goes into the address box as text, and the save
  // path keeps its value.
  QMimeData link;
  link.setUrls({QUrl(QStringLiteral("http://weibo.com/u/1"))});
  link.setText(QStringLiteral("http://weibo.com/u/1"));
  dragOnto(w.Ui().address->lineEdit(), link);
  EXPECT_EQ(w.Ui().savePath->currentText(), SavePath());
  EXPECT_EQ(w.Ui().address->currentText(), QStringLiteral("http://weibo.com/u/1"));
}

// A link that is disabled looks so: grey text, no link colour.
TEST_F(MainWindow, DisabledLinksLookDisabled) {
  Serve(QStringLiteral("5"), {{QStringLiteral("一"), 1, 0, {}, {}}});
  CZentrowDlg& w = Start();
  List(QStringLiteral("5"));
  // Counts pixels whose blue exceeds both red and green by more than 80. More than 3 such pixels
  // counts as link-coloured.
  auto linkColoured = [](QLabel* link) {
    const QImage image = link->grab().toImage();
    int blue = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.blue() > c.red() + 80 && c.blue() > c.green() + 80) ++blue;
      }
    }
    return blue > 3;
  };
  const auto& ui = w.Ui();
  for (QLabel* link : {ui.exportLink, ui.filterLink, ui.findLink}) EXPECT_TRUE(linkColoured(link)) << link->text();
  QTest::mouseClick(ui.thumbnails, Qt::LeftButton);  // find and filter work on the list look only
  // The switch between the two grid looks runs in the background, so checks wait until
  // ReShowRunning is false.
  ASSERT_TRUE(WaitUntil([&] { return !w.ReShowRunning(); }));
  EXPECT_FALSE(ui.filterLink->isEnabled());
  EXPECT_FALSE(ui.findLink->isEnabled());
  EXPECT_FALSE(linkColoured(ui.filterLink));
  EXPECT_FALSE(linkColoured(ui.findLink));
  // Disabled, the filter link shows only its word, with nothing added around it.
  EXPECT_EQ(ui.filterLink->text(), QStringLiteral("筛选"));
  EXPECT_TRUE(linkColoured(ui.exportLink));
  QTest::mouseClick(ui.thumbnails, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return !w.ReShowRunning(); }));
  EXPECT_TRUE(linkColoured(ui.filterLink));
}

TEST_F(MainWindow, EntriesAreShownUpToTheirMarker) {
  // Shown cuts an entry at its marker and keeps the text before it; a plain entry with no marker
  // is unchanged.
  EXPECT_EQ(CComboBox2::Shown(QStringLiteral("http://a.com/vrk?!oxffextra")), QStringLiteral("http://a.com/"));
  EXPECT_EQ(CComboBox2::Shown(QStringLiteral("plain")), QStringLiteral("plain"));
}

// A window built with no settings file yet proposes FirstSavePath and creates that folder.
TEST_F(MainWindow, AFirstRunProposesAFolderInThePicturesFolder) {
  CZentrowDlg& w = *(window = std::make_unique<CZentrowDlg>(options));
  ASSERT_TRUE(WaitUntil([&] { return w.State().Ready(); }));
  EXPECT_EQ(w.Ui().savePath->currentText(), FirstSavePath());
  EXPECT_EQ(w.State().SavePathText(), T(FirstSavePath()));
  EXPECT_TRUE(QFileInfo(FirstSavePath()).isDir());

  // A remembered save path wins, and the proposed folder is not made again.
  w.State().Settings().OfferHistory(HistoryList::SavePath, u"/srv/albums/");
  // Saving a remembered save path and removing the proposed folder lets the next start show the
  // remembered path wins and the folder is not recreated.
  w.State().SaveSettings();
  window.reset();
  ASSERT_TRUE(QDir(FirstSavePath()).removeRecursively());
  CZentrowDlg& again = *(window = std::make_unique<CZentrowDlg>(options));
  ASSERT_TRUE(WaitUntil([&] { return again.State().Ready(); }));
  EXPECT_EQ(again.Ui().savePath->currentText(), QStringLiteral("/srv/albums/"));
  EXPECT_FALSE(QFileInfo::exists(FirstSavePath()));

  // Without a proposal (no pictures folder), the working folder.
  window.reset();
  // With the settings file removed and no proposal, the save path falls back to the working folder
  // with '/'.
  QFile::remove(WorkFile(QStringLiteral("soft.dat")));
  options.firstSavePath.clear();
  CZentrowDlg& bare = *(window = std::make_unique<CZentrowDlg>(options));
  ASSERT_TRUE(WaitUntil([&] { return bare.State().Ready(); }));
  EXPECT_EQ(bare.Ui().savePath->currentText(), work.path() + u'/');
}

TEST_F(MainWindow, AnnouncedNewerVersionShowsTheUpdateLinkAndPage) {
  // The config is loaded as usual, then newestVersion and updatePage are overridden. The test
  // checks that start-up shows the update link, one message, and opens the update page at once.
  options.loadStartup = [] {
    StartupConfig config = LoadStartupConfig();
    config.newestVersion = u"9.9.9#urgent";
    config.updatePage = u"http://example.com/update";
    return config;
  };
  CZentrowDlg& w = *(window = std::make_unique<CZentrowDlg>(options));
  ASSERT_TRUE(WaitUntil([&] { return w.State().Ready(); }));
  EXPECT_TRUE(w.Ui().updateLink->isVisible());
  EXPECT_EQ(prompts.messages.size(), 1);
  ASSERT_EQ(opened.urls.size(), 1);
  EXPECT_EQ(opened.urls[0], QUrl(QStringLiteral("http://example.com/update")));
  // The link is activated with "#", yet the config's updatePage is opened a second time, not the
  // link's own target.
  emit w.Ui().updateLink->linkActivated(QStringLiteral("#"));
  EXPECT_EQ(opened.urls.size(), 2);
  EXPECT_TRUE(w.Ui().bottomLine->text().isEmpty());
}

}  // namespace
}  // namespace zentrow::test
