// What the window tells a user when something goes wrong or is stopped: a page that could
// not be read, a web address of no known site, no album ticked, a stop under way, and what
// each album of a download came to.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/my_grid_ctrl.h"
#include "app/window_fixture.h"

namespace zentrow::test {
namespace {

using Outcomes = WindowTest;

QString Photo(const char* name) { return QStringLiteral("http://photo.example.com/") + QString::fromLatin1(name); }

// A listing whose page could not be read says so, naming the page and the reason, in place
// of the site's "no albums" advice; a web address of no known site is refused unfetched.
TEST_F(Outcomes, APageThatCouldNotBeReadIsSaidInsteadOfNoAlbums) {
  FakeReply broken;
  broken.status = 500;
  web.Get("http://albums.example.com/list?key=down", broken);
  CZentrowDlg& w = Start();
  List(QStringLiteral("down"));
  ASSERT_EQ(prompts.messages.size(), 1);
  EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("无法获取相册列表"))) << prompts.messages[0];
  EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("网站返回错误 500：http://albums.example.com/list?key=down")))
      << prompts.messages[0];
  EXPECT_FALSE(prompts.messages[0].contains(QStringLiteral("没有找到相册")));
  EXPECT_FALSE(w.Ui().download->isEnabled());

  web.ClearRequests();
  List(QStringLiteral("https://example.org/albums/1"));
  EXPECT_EQ(prompts.messages.back(), QStringLiteral("不支持的网址：https://example.org/albums/1"));
  EXPECT_TRUE(web.Requests().empty());
}

// "下载" with nothing ticked says so and leaves the window as it is.
TEST_F(Outcomes, NoAlbumTickedIsSaidAndNothingStarts) {
  Serve(QStringLiteral("1"), {{QStringLiteral("一"), 1, 0, {}, {Photo("1.jpg")}}});
  CZentrowDlg& w = Start();
  List(QStringLiteral("1"));
  QTest::mouseClick(w.Ui().download, Qt::LeftButton);
  Drain();
  EXPECT_EQ(prompts.messages.back(), QStringLiteral("请先选择要下载的相册"));
  EXPECT_EQ(w.Ui().download->text(), QStringLiteral("下载"));
  EXPECT_TRUE(w.Ui().getAlbums->isEnabled());
  EXPECT_EQ(w.State().downloadState, DOWNLOAD_IDLE);
}

// After "终止" the button says it is stopping and takes no second press until the work has
// ended; a stopped listing and download say what they kept.
TEST_F(Outcomes, AStopSaysItIsUnderWayAndWhatWasKept) {
  Serve(QStringLiteral("2"), {{QStringLiteral("一"), 1, 0, {}, {Photo("1.jpg")}},
                              {QStringLiteral("二"), 1, 0, {}, {Photo("2.jpg")}}});
  CZentrowDlg& w = Start();
  const auto& ui = w.Ui();
  hold = true;
  Type(QStringLiteral("2"));
  QTest::mouseClick(ui.getAlbums, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return holding.load(); }));
  Drain();
  QTest::mouseClick(ui.getAlbums, Qt::LeftButton);  // "终止获取"
  EXPECT_EQ(ui.getAlbums->text(), QStringLiteral("正在停止…"));
  EXPECT_FALSE(ui.getAlbums->isEnabled());
  hold = false;
  WaitListingEnded();
  EXPECT_EQ(ui.getAlbums->text(), QStringLiteral("获取相册"));
  EXPECT_TRUE(ui.getAlbums->isEnabled());
  EXPECT_EQ(ui.status2->text(), QStringLiteral("已停止：已获取1个相册"));

  List(QStringLiteral("2"));
  FakeReply slow;
  slow.body = PictureBody('s');
  slow.delay = std::chrono::milliseconds(400);
  web.Get(Photo("1.jpg").toStdString(), slow);
  web.Get(Photo("2.jpg").toStdString(), PictureBody('t'));
  w.State().Settings().Params(SITE_QQ).threadCount = 1;
  QTest::mouseClick(ui.selectAll, Qt::LeftButton);
  QTest::mouseClick(ui.download, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return !web.RequestsTo(Photo("1.jpg").toStdString()).empty(); }));
  QTest::mouseClick(ui.download, Qt::LeftButton);  // "终止下载"
  EXPECT_EQ(ui.download->text(), QStringLiteral("正在停止…"));
  EXPECT_FALSE(ui.download->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return w.State().downloadState == DOWNLOAD_IDLE; }));
  w.State().WaitDownload();
  Drain();
  EXPECT_EQ(ui.download->text(), QStringLiteral("下载"));
  EXPECT_TRUE(ui.download->isEnabled());
  EXPECT_EQ(ui.status2->text(), QStringLiteral("已停止：已保存1张图片"));
  EXPECT_TRUE(web.RequestsTo(Photo("2.jpg").toStdString()).empty());
}

// At the end of a download every album's remarks say what came of it: pictures saved and
// failed, or a picture list that could not be read; in both looks, until a new listing.
TEST_F(Outcomes, EveryAlbumSaysWhatItsDownloadCameTo) {
  Serve(QStringLiteral("3"), {{QStringLiteral("一"), 2, REMARK_PASSWORD, {}, {Photo("1.jpg"), Photo("missing.jpg")}},
                              {QStringLiteral("二"), 1, 0, {}, {Photo("2.jpg")}}});
  web.Get(Photo("1.jpg").toStdString(), PictureBody('a'));
  web.Get(Photo("2.jpg").toStdString(), PictureBody('b'));
  CZentrowDlg& w = Start();
  const auto& ui = w.Ui();
  List(QStringLiteral("3"));
  QTest::mouseClick(ui.selectAll, Qt::LeftButton);
  PressDownloadAndWait();
  EXPECT_EQ(ui.grid->CellText(0, 3), QStringLiteral("加密相册，已保存1张，失败1张"));
  EXPECT_EQ(ui.grid->CellText(1, 3), QStringLiteral("已保存1张，失败0张"));
  EXPECT_EQ(ui.status2->text(), QStringLiteral("已保存2张，失败1张"));

  QTest::mouseClick(ui.thumbnails, Qt::LeftButton);  // the tile look shows them too
  ASSERT_TRUE(WaitUntil([&] { return !w.ReShowRunning(); }));
  Drain();
  EXPECT_EQ(ui.grid->Model().Entry(0).cells[3], QStringLiteral("加密相册，已保存1张，失败1张"));
  QTest::mouseClick(ui.thumbnails, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return !w.ReShowRunning(); }));

  // An album whose picture list cannot be read: "获取失败".
  sites[SITE_QQ].photos = [](MainState& state, int albumIndex) {
    net::UrlRequest request(u"http://photo.example.com/list-of-pictures", Text(), 5000);
    net::UrlResponse response;
    if (net::Fetch(request, response)) AddPictureItem(state, u"http://photo.example.com/1.jpg", u"p1", Text(), albumIndex);
  };
  FakeReply reset;
  reset.reset = true;
  web.Get("http://photo.example.com/list-of-pictures", reset);
  PressDownloadAndWait();
  EXPECT_EQ(ui.grid->CellText(1, 3), QStringLiteral("获取失败"));

  List(QStringLiteral("3"));  // a new listing forgets them
  EXPECT_EQ(ui.grid->CellText(1, 3), QString());
}

}  // namespace
}  // namespace zentrow::test
