// "从浏览器导入登录信息…": the import dialog over browser profiles built here, the cookies it
// imports sent by the client, and handed to a login window that is already open.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "app/dlg_browser_cookies.h"
#include "app/dlg_web_open.h"
#include "net/cookies.h"
#include "net/http.h"
#include "support/browser_profiles.h"
#include "window_fixture.h"

namespace zentrow::test {
namespace {

namespace fs = std::filesystem;

class BrowserImport : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(home.isValid());
    net::CookieStore::Instance().Open(work.path().toStdString());
    net::CookieStore::Instance().ClearAll();
    sites[SITE_QQ].cookieDomains = {"example.com"};
    sites[SITE_SINA].cookieDomains = {"weibo.com"};
    options.browserHome = home.path();

    const fs::path firefox = fs::path(home.path().toStdString()) / ".mozilla/firefox";
    WriteText(firefox / "profiles.ini",
              "[Install4F96D1932A9F858E]\nDefault=b.default-release\n\n"
              "[Profile0]\nName=other\nIsRelative=1\nPath=a.other\nDefault=1\n\n"
              "[Profile1]\nName=default-release\nIsRelative=1\nPath=b.default-release\n");
    WriteFirefoxCookies(firefox / "a.other/cookies.sqlite", {{".example.com", "sid", "from-other"}});
    WriteFirefoxCookies(firefox / "b.default-release/cookies.sqlite",
                        {{".example.com", "sid", "from-firefox"},
                         {".weibo.com", "SUB", "w"},
                         {".example.com", "old", "x", 1000},
                         {"example.org", "far", "x"}});
    WriteChromiumCookies(fs::path(home.path().toStdString()) / ".config/chromium/Default/Network/Cookies",
                         {{".example.com", "sid", "from-chromium"}});
  }
  void TearDown() override {
    WindowTest::TearDown();
    net::CookieStore::Instance().ClearAll();
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
  }

  // Opens the dialog from the login menu and runs `act` on it; returns when it is closed.
  void WithDialog(CZentrowDlg& w, const std::function<void(CDlgBrowserCookies&)>& act) {
    bool seen = false;
    WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<CDlgBrowserCookies*>(modal);
      if (!dialog) return false;
      seen = true;
      act(*dialog);
      QTest::mouseClick(dialog->CloseButton(), Qt::LeftButton);
      return true;
    });
    w.CommandAction(ID_LOGIN_FROM_BROWSER)->trigger();
    EXPECT_TRUE(seen);
  }

  static void Choose(QComboBox* box, const char* data) {
    const int index = box->findData(QString::fromLatin1(data));
    ASSERT_GE(index, 0) << data;
    box->setCurrentIndex(index);
  }

  QTemporaryDir home;
};

TEST_F(BrowserImport, TheLoginMenuImportsTheChosenProfileAndTellsPerSite) {
  CZentrowDlg& w = Start();
  QAction* action = w.CommandAction(ID_LOGIN_FROM_BROWSER);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), QStringLiteral("从浏览器导入登录信息…"));

  QStringList browsers, profiles;
  QString current, result, otherResult, otherTip;
  bool chromeImportable = true;
  WithDialog(w, [&](CDlgBrowserCookies& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("从浏览器导入登录信息"));
    for (int i = 0; i < dialog.BrowserBox()->count(); ++i) browsers << dialog.BrowserBox()->itemText(i);
    Choose(dialog.BrowserBox(), "firefox");
    for (int i = 0; i < dialog.ProfileBox()->count(); ++i) profiles << dialog.ProfileBox()->itemText(i);
    current = dialog.ProfileBox()->currentText();
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    result = dialog.ResultText()->text();

    // A browser that is not on this machine: nothing to choose, the reason shown.
    Choose(dialog.BrowserBox(), "chrome");
    chromeImportable = dialog.ImportButton()->isEnabled();
    otherResult = dialog.ResultText()->text();
    otherTip = dialog.ResultText()->toolTip();
  });
  EXPECT_EQ(browsers, (QStringList{"Firefox", "LibreWolf", "Waterfox", "Chromium", "Google Chrome"}));
  EXPECT_EQ(profiles, (QStringList{QStringLiteral("other"), QStringLiteral("default-release（默认）")}));
  EXPECT_EQ(current, QStringLiteral("default-release（默认）"));
  EXPECT_EQ(result, QStringLiteral("已导入2个Cookie：\nQQ空间/QQ群/腾讯微博：1个\n新浪博客/新浪微博：1个\n"
                                   "另有1个已过期或无法使用的Cookie未导入。"));
  EXPECT_FALSE(chromeImportable);
  EXPECT_TRUE(otherResult.startsWith(QStringLiteral("未找到Google Chrome的配置文件，未导入任何Cookie。"))) << otherResult;
  EXPECT_TRUE(otherTip.startsWith(QStringLiteral("详细信息："))) << otherTip;  // the reader's own account
  EXPECT_TRUE(otherTip.contains(QStringLiteral(".config/google-chrome"))) << otherTip;

  // The next fetch carries the imported login; cookies.txt keeps it.
  web.Get("http://photo.example.com/list", std::string("albums"));
  net::UrlRequest request(u"http://photo.example.com/list", Text(), 5000);
  net::UrlResponse response;
  ASSERT_TRUE(net::Fetch(request, response));
  EXPECT_EQ(web.RequestsTo("http://photo.example.com/list").at(0).Header("Cookie"), "sid=from-firefox");
  QFile file(WorkFile(QStringLiteral("cookies.txt")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains(".weibo.com\tTRUE\t/\tFALSE\t4102444800\tSUB\tw\n"));
}

// Every failure is said in Chinese, with what the user can do; the reader's English
// account (paths, database errors) is only the tool tip.
TEST(BrowserImportErrors, AreSaidInChinese) {
  const QString browser = QStringLiteral("Firefox");
  for (const net::BrowserError error :
       {net::BrowserError::NoBrowser, net::BrowserError::NoProfile, net::BrowserError::NoCookieFile,
        net::BrowserError::Unreadable, net::BrowserError::Keyring, net::BrowserError::Decryption,
        net::BrowserError::UnknownBrowser}) {
    net::BrowserImport import;
    import.error = error;
    import.message = "cannot read /home/u/.mozilla/firefox/x/cookies.sqlite: database is locked";
    QString text = CDlgBrowserCookies::ResultOf(import, {}, browser);
    SCOPED_TRACE(text.toStdString());
    EXPECT_TRUE(text.contains(QStringLiteral("未导入任何Cookie")));
    text.remove(browser).remove(QStringLiteral("Cookie"));
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z/]"))));
  }
}

TEST_F(BrowserImport, ImportedCookiesReachTheOpenLoginWindow) {
  QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                                   static_cast<quint16>(web.Port())));
  FakeReply page;
  page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  page.body = "<html><head><title>echo</title></head><body>ok</body></html>";
  web.Get("http://login.example.com/echo", page);
  CZentrowDlg& w = Start();
  w.OpenLoginPage(QStringLiteral("http://login.example.com/echo"));
  CDlgWebOpen* login = w.OpenLoginWindow();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return login->Browser()->title() == QStringLiteral("echo"); }));
  EXPECT_EQ(web.RequestsTo("http://login.example.com/echo").at(0).Header("Cookie"), "");

  QString result;
  WithDialog(w, [&](CDlgBrowserCookies& dialog) {
    Choose(dialog.BrowserBox(), "chromium");
    EXPECT_EQ(dialog.ProfileBox()->currentText(), QStringLiteral("Default（默认）"));
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    result = dialog.ResultText()->text();
  });
  EXPECT_EQ(result, QStringLiteral("已导入1个Cookie：\nQQ空间/QQ群/腾讯微博：1个"));

  web.ClearRequests();
  QTest::mouseClick(login->OpenButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return !web.RequestsTo("http://login.example.com/echo").empty(); }));
  EXPECT_EQ(web.RequestsTo("http://login.example.com/echo").at(0).Header("Cookie"), "sid=from-chromium");
}

}  // namespace
}  // namespace zentrow::test
