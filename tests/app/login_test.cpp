// The login window: the login menu, the request of a reader on an engine thread, and the
// cookies shared between the browser and the HTTP client.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QNetworkCookie>
#include <QNetworkProxy>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <thread>

#include "app/combo_box2.h"
#include "app/dlg_web_open.h"
#include "app/my_grid_ctrl.h"
#include "app/qtext.h"
#include "engine/main_state.h"
#include "net/cookies.h"
#include "net/http.h"
#include "window_fixture.h"

namespace zentrow::test {
namespace {

TEST(QqLogin, OpensTheUsersOwnSpaceForAQqNumber) {
  struct Case {
    const char16_t* address;
    int subKind;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {u"12345", SUBKIND_QZONE, "http://user.qzone.qq.com/12345"},
      {u" 12345 ", SUBKIND_QZONE, "http://user.qzone.qq.com/12345"},
      {u"", SUBKIND_QZONE, "http://user.qzone.qq.com/"},
      {u"12345", SUBKIND_QQ_GROUP, "http://user.qzone.qq.com/"},
      {u"http://user.qzone.qq.com/1", SUBKIND_QZONE, "http://user.qzone.qq.com/"},
      {u"12a45", SUBKIND_QZONE, "http://user.qzone.qq.com/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QqLoginAddress(QString::fromUtf16(c.address), c.subKind), QString::fromLatin1(c.expected))
        << QString::fromUtf16(c.address).toStdString();
  }
}

// A cookie's value is kept whole after the first "=", so "sid=a=b" round-trips. Deleting one
// writes an empty value with "Max-Age=0" and keeps its path, so the store drops the same cookie
// the browser dropped.
TEST(BrowserCookieLines, CarryTheCookieIntoTheStoreAsTheSiteSetIt) {
  QNetworkCookie host("sid", "a=b");
  host.setDomain(QStringLiteral("login.example.com"));
  host.setPath(QStringLiteral("/"));
  // A domain without a leading dot gives a host-only cookie: the line carries no Domain attribute,
  // and the address uses http because the cookie is not secure.
  EXPECT_EQ(BrowserCookies::Address(host), QStringLiteral("http://login.example.com/"));
  EXPECT_EQ(BrowserCookies::SetCookieLine(host, false), QByteArray("sid=a=b; Path=/"));
  EXPECT_EQ(BrowserCookies::SetCookieLine(host, true), QByteArray("sid=; Path=/; Max-Age=0"));

  QNetworkCookie domain("uin", "o123");
  domain.setDomain(QStringLiteral(".qq.com"));
  domain.setPath(QStringLiteral("/cgi"));
  domain.setSecure(true);
  domain.setHttpOnly(true);
  domain.setExpirationDate(QDateTime(QDate(2031, 2, 3), QTime(4, 5, 6), Qt::UTC));
  // The leading dot is dropped for the address, and https is chosen because the cookie is secure.
  // The path "/cgi" is kept, so the store files it under the same path.
  EXPECT_EQ(BrowserCookies::Address(domain), QStringLiteral("https://qq.com/cgi"));
  // Expiry is written in the HTTP date form, always in GMT: 2031-02-03 04:05:06 UTC becomes "Mon,
  // 03 Feb 2031 04:05:06 GMT". Secure and HttpOnly follow as bare flags.
  EXPECT_EQ(BrowserCookies::SetCookieLine(domain, false),
            QByteArray("uin=o123; Path=/cgi; Domain=.qq.com; Expires=Mon, 03 Feb 2031 04:05:06 GMT; Secure; HttpOnly"));
}

class Login : public WindowTest {
 protected:
  // The browser is sent to the fake web through the application proxy, so pages load under their
  // real host names. The cookie store is opened in the test's work folder and emptied, so the
  // cookies.txt checks below read only what the test itself wrote.
  void SetUp() override {
    WindowTest::SetUp();
    // The browser reaches the fake web as its proxy, under the sites' own host names.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                                     static_cast<quint16>(web.Port())));
    net::CookieStore::Instance().Open(work.path().toStdString());
    net::CookieStore::Instance().ClearAll();
  }
  // The window is torn down before the store is emptied and the proxy removed, so no other test
  // inherits cookies or the proxy.
  void TearDown() override {
    WindowTest::TearDown();
    net::CookieStore::Instance().ClearAll();
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
  }

  // Page puts its title into <title>, so a browser title equal to it shows that this page, and not
  // an earlier one, has finished loading.
  static bool Loaded(CDlgWebOpen& login, const char* title) {
    return WaitUntil([&] { return login.Browser()->title() == QLatin1String(title); });
  }
  // The caller's headers keep their order, and the content type is added last. Several Set-Cookie
  // headers can therefore be sent in one reply.
  static FakeReply Page(const char* title, std::vector<std::pair<std::string, std::string>> headers = {}) {
    FakeReply reply;
    reply.headers = std::move(headers);
    reply.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
    reply.body = std::string("<html><head><title>") + title + "</title></head><body>ok</body></html>";
    return reply;
  }
};

// With the login method checked, which is the default, a login command opens a window that is not
// modal and leaves the main window enabled, so listing can go on while the user logs in.
TEST_F(Login, MenuOpensOneModelessLoginWindowAtATime) {
  web.Get("http://passport.baidu.com/", Page("baidu"));
  CZentrowDlg& w = Start();
  EXPECT_TRUE(w.CommandAction(ID_LOGIN_METHOD)->isChecked());
  w.CommandAction(ID_LOGIN_BAIDU)->trigger();
  QPointer<CDlgWebOpen> first = w.OpenLoginWindow();
  ASSERT_FALSE(first.isNull());
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(first->isModal());
  EXPECT_EQ(first->windowTitle(), QStringLiteral("登录成功后手动关闭对话框"));
  EXPECT_EQ(first->AddressBox()->text(), QStringLiteral("http://passport.baidu.com/"));
  EXPECT_EQ(first->OpenButton()->text(), QStringLiteral("打开"));
  EXPECT_TRUE(first->OpenButton()->isDefault());
  EXPECT_TRUE(Loaded(*first, "baidu"));
  EXPECT_TRUE(w.isEnabled());

  // Another login replaces the window.
  Type(QStringLiteral("12345"));
  w.CommandAction(ID_LOGIN_QQ)->trigger();
  // A QPointer becomes null only when its object is destroyed, so this proves the first window was
  // deleted rather than hidden.
  EXPECT_TRUE(first.isNull());
  ASSERT_NE(w.OpenLoginWindow(), nullptr);
  EXPECT_EQ(w.OpenLoginWindow()->AddressBox()->text(), QStringLiteral("http://user.qzone.qq.com/12345"));

  // "打开" goes to what the address box holds.
  web.Get("http://weibo.com/login.php", Page("weibo"));
  w.OpenLoginWindow()->AddressBox()->setText(QStringLiteral("http://weibo.com/login.php"));
  QTest::mouseClick(w.OpenLoginWindow()->OpenButton(), Qt::LeftButton);
  EXPECT_TRUE(Loaded(*w.OpenLoginWindow(), "weibo"));
  w.OpenLoginWindow()->close();
  // The open window is forgotten only some time after close, so the test waits instead of checking
  // at once.
  EXPECT_TRUE(WaitUntil([&] { return w.OpenLoginWindow() == nullptr; }));
}

// Unchecking the login method makes each login window modal. trigger returns only after the
// WhenModal handler has closed it, which is why `shown` is already set when it is checked, and no
// window is left open afterwards.
TEST_F(Login, WithoutTheLoginMethodTheWindowIsModal) {
  CZentrowDlg& w = Start();
  w.CommandAction(ID_LOGIN_METHOD)->trigger();
  EXPECT_FALSE(w.CommandAction(ID_LOGIN_METHOD)->isChecked());
  struct Case {
    int command;
    const char* address;
  };
  const std::vector<Case> cases = {
      {ID_LOGIN_YUPOO, "http://www.yupoo.com/account/login/"},
      {ID_LOGIN_TAOBAO, "https://login.taobao.com/member/login.jhtml"},  // the one login page over HTTPS
  };
  for (const Case& c : cases) {
    QString shown;
    WhenModal([&](QWidget* modal) {
      auto* login = qobject_cast<CDlgWebOpen*>(modal);
      if (!login) return false;
      shown = login->AddressBox()->text();
      login->close();
      return true;
    });
    w.CommandAction(c.command)->trigger();
    EXPECT_EQ(shown, QString::fromLatin1(c.address));
    EXPECT_EQ(w.OpenLoginWindow(), nullptr);
  }
}

// Given an empty start address, the window offers the clipboard text in its address box but loads
// nothing; the browser's URL stays empty.
TEST_F(Login, AnEmptyStartAddressShowsTheClipboardAndOpensNothing) {
  CZentrowDlg& w = Start();
  QGuiApplication::clipboard()->setText(QStringLiteral("http://copied.example.com/"));
  CDlgWebOpen login(QString(), w.LoginProfile(), &w);
  EXPECT_EQ(login.AddressBox()->text(), QStringLiteral("http://copied.example.com/"));
  EXPECT_TRUE(login.Browser()->url().isEmpty());
}

// The browser's cookies reach the store on their own, so the test polls for them.
// "Domain=example.com" makes sid visible to api.example.com, while the host-only tmp is seen only
// on login.example.com.
TEST_F(Login, CookiesTheBrowserReceivesReachTheNextFetch) {
  web.Get("http://login.example.com/in",
          Page("in", {{"Set-Cookie", "sid=abc123; Domain=example.com; Path=/; Max-Age=3600"},
                      {"Set-Cookie", "tmp=1; Path=/"}}));
  web.Get("http://api.example.com/albums", std::string("albums"));
  CZentrowDlg& w = Start();
  w.OpenLoginPage(QStringLiteral("http://login.example.com/in"));
  ASSERT_NE(w.OpenLoginWindow(), nullptr);
  ASSERT_TRUE(Loaded(*w.OpenLoginWindow(), "in"));
  ASSERT_TRUE(WaitUntil([] { return !net::GetCookieText(u"http://api.example.com/").empty(); }));
  EXPECT_EQ(net::GetCookieText(u"http://api.example.com/"), u"sid=abc123");
  EXPECT_EQ(net::GetCookieText(u"http://login.example.com/"), u"sid=abc123; tmp=1");

  net::UrlRequest request(u"http://api.example.com/albums", Text(), 5000);
  net::UrlResponse response;
  // The fetch sends only sid to the api host, showing that the HTTP client reads the same store
  // the browser filled.
  ASSERT_TRUE(net::Fetch(request, response));
  const auto sent = web.RequestsTo("http://api.example.com/albums");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Header("Cookie"), "sid=abc123");
  // The persistent one is in cookies.txt already; the session cookie is not.
  QFile file(WorkFile(QStringLiteral("cookies.txt")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();
  // cookies.txt holds one line per cookie: domain, the TRUE flag for subdomains, path, FALSE for
  // not secure, then expiry, name and value. tmp has no Max-Age, so it is a session cookie and is
  // never saved.
  EXPECT_TRUE(saved.contains(".example.com\tTRUE\t/\tFALSE\t")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("\tsid\tabc123")) << saved.toStdString();
  EXPECT_FALSE(saved.contains("\ttmp\t"));

  // A cookie the site deletes in the browser goes from the store too.
  web.Get("http://login.example.com/out", Page("out", {{"Set-Cookie", "sid=; Domain=example.com; Path=/; Max-Age=0"}}));
  w.OpenLoginWindow()->AddressBox()->setText(QStringLiteral("http://login.example.com/out"));
  QTest::mouseClick(w.OpenLoginWindow()->OpenButton(), Qt::LeftButton);
  ASSERT_TRUE(Loaded(*w.OpenLoginWindow(), "out"));
  EXPECT_TRUE(WaitUntil([] { return net::GetCookieText(u"http://api.example.com/").empty(); }));
  EXPECT_EQ(net::GetCookieText(u"http://login.example.com/"), u"tmp=1");
}

// Cookies already in the store are handed to the browser before its first request, so that request
// carries both the host cookie and the domain-wide one.
TEST_F(Login, TheStoresCookiesGoToTheBrowserWhenTheWindowOpens) {
  ASSERT_TRUE(net::CookieStore::Instance().SetCookie(u"http://login.example.com/", "pre=7; Path=/; Max-Age=600"));
  ASSERT_TRUE(net::CookieStore::Instance().SetCookie(u"http://www.example.com/", "wide=1; Domain=example.com; Path=/"));
  web.Get("http://login.example.com/echo", Page("echo"));
  CZentrowDlg& w = Start();
  w.OpenLoginPage(QStringLiteral("http://login.example.com/echo"));
  ASSERT_TRUE(Loaded(*w.OpenLoginWindow(), "echo"));
  const auto sent = web.RequestsTo("http://login.example.com/echo");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].Header("Cookie"), "pre=7; wide=1");
}

// The listing hook runs on the engine thread and asks for a login. While the window is open, the
// hook has not returned and the listing still runs, so the reader is blocked. Once the window
// closes it goes on and adds its row.
TEST_F(Login, AReaderOnTheListingThreadWaitsUntilTheLoginWindowIsClosed) {
  web.Get("http://login.example.com/verify", Page("verify"));
  std::atomic<bool> returned{false};
  sites[SITE_QQ].listing = [&](MainState& state, Text, ListingOutcome&) {
    state.Ui().RequestLogin(u"http://login.example.com/verify");
    returned = true;
    ST_PERLISTRECORD album;
    album.name = u"verified";
    AddAlbumRow(album, state);
  };
  CZentrowDlg& w = Start();
  QString shown;
  bool modal = false;
  bool waited = false;
  WhenModal([&](QWidget* widget) {
    auto* login = qobject_cast<CDlgWebOpen*>(widget);
    if (!login || login->Browser()->title() != QStringLiteral("verify")) return false;
    shown = login->StartAddress();
    modal = login->isModal();
    waited = !returned && w.State().listState == LIST_RUNNING;
    login->close();
    return true;
  });
  List(QStringLiteral("123"));
  EXPECT_EQ(shown, QStringLiteral("http://login.example.com/verify"));
  EXPECT_TRUE(modal);
  EXPECT_TRUE(waited);
  EXPECT_TRUE(returned);
  EXPECT_EQ(w.Ui().grid->RowCount(), 1);
}

// The reader waits on a message that the test never lets the event loop show.
TEST_F(Login, ClosingTheWindowReleasesAReaderThatWaitsForIt) {
  std::atomic<bool> asked{false};
  sites[SITE_QQ].listing = [&](MainState& state, Text, ListingOutcome&) {
    asked = true;
    state.Ui().ShowMessage(u"还在等");
  };
  CZentrowDlg& w = Start();
  Type(QStringLiteral("1"));
  QTest::mouseClick(w.Ui().getAlbums, Qt::LeftButton);
  // No event is handled from here on, so the message can only end by the window closing.
  while (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Destroying the window must release the waiting reader; otherwise this reset would not return.
  // No prompt is recorded, because the message was never shown.
  window.reset();  // returns: the reader was released and the listing ended
  EXPECT_TRUE(prompts.messages.isEmpty());
}

}  // namespace
}  // namespace zentrow::test
