// The process-wide cookie store: matching, persistence, and the client storing and sending.
#include "net/cookies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "net/http.h"
#include "support/fake_web.h"
#include "support/temp_dir.h"
#include "toolkit/codepage.h"

namespace zentrow::net {
namespace {

namespace fs = std::filesystem;

// Returns the Cookie header text the store would send to an address, converted to UTF-8 so the
// cases can compare plain strings; an empty result means no cookie is sent.
std::string Cookies(std::u16string_view address) { return ToUtf8(GetCookieText(address)); }

// Every test works on the single process-wide store, so it is emptied both before and after each
// test; the tests then start clean whatever ran earlier and leave nothing behind for later suites.
class CookieTest : public ::testing::Test {
 protected:
  void SetUp() override { store.ClearAll(); }
  void TearDown() override { store.ClearAll(); }

  // A reference to the shared instance, not an owned store, so cookies set here stay visible to
  // any other code in the process until cleared.
  CookieStore& store = CookieStore::Instance();
  // A fresh temporary folder per test, handed to Open where a test needs the cookie file written.
  test::TempDir folder;
};

TEST_F(CookieTest, SentWhereABrowserSendsThem) {
  // No domain attribute makes a host-only cookie, sent to its own host and not to subdomains, as
  // the a.user case shows.
  ASSERT_TRUE(store.SetCookie(u"http://user.qzone.qq.com/123", "host=1"));
  // With or without a leading dot and in any letter case, a domain attribute attaches the cookie
  // to that parent domain, so it reaches the bare domain and every host under it.
  ASSERT_TRUE(store.SetCookie(u"http://user.qzone.qq.com/", "skey=@abc; domain=qq.com; path=/"));
  ASSERT_TRUE(store.SetCookie(u"http://user.qzone.qq.com/",
                              "uin=o123; Domain=.QQ.com; Path=/; expires=Fri, 01 Jan 2100 00:00:00 GMT"));
  // A path attribute matches whole segments only: the cases send it to /photo and /photo/x but not
  // to /photos.
  ASSERT_TRUE(store.SetCookie(u"http://photo.qq.com/", "deep=2; path=/photo"));
  // Set over https with the secure flag, so the cases send it only to the https address.
  ASSERT_TRUE(store.SetCookie(u"https://photo.qq.com/", "safe=3; path=/; secure"));
  // With no path attribute the path is the directory of the request path, /a/b here, so it reaches
  // /a/b/other but not /a/bc.
  ASSERT_TRUE(store.SetCookie(u"http://photo.qq.com/a/b/page.html", "dir=4"));

  // In the expected strings, cookies with longer paths come before those with shorter ones, so
  // deep=2 and dir=4 precede skey and uin.
  const struct {
    std::u16string address;
    std::string expected;
  } cases[] = {
      {u"http://user.qzone.qq.com/123", "host=1; skey=@abc; uin=o123"},
      {u"http://qq.com/", "skey=@abc; uin=o123"},
      {u"http://h5.qzone.qq.com/", "skey=@abc; uin=o123"},
      {u"http://a.user.qzone.qq.com/", "skey=@abc; uin=o123"},  // the host-only cookie stays at its host
      {u"http://notqq.com/", ""},
      {u"http://qq.com.cn/", ""},
      {u"http://photo.qq.com/photo/x", "deep=2; skey=@abc; uin=o123"},
      {u"http://photo.qq.com/photos", "skey=@abc; uin=o123"},
      {u"https://photo.qq.com/photo", "deep=2; safe=3; skey=@abc; uin=o123"},
      {u"http://photo.qq.com/a/b/other", "dir=4; skey=@abc; uin=o123"},
      {u"http://photo.qq.com/a/bc", "skey=@abc; uin=o123"},
      {u"not an address", ""},
  };
  // The address is streamed into the failure message so a failing case can be told apart from the
  // others.
  for (const auto& c : cases) EXPECT_EQ(Cookies(c.address), c.expected) << ToUtf8(c.address);
}

TEST_F(CookieTest, RefusedAndDeletingLines) {
  // Each line must be refused outright: a foreign domain, a domain that matches the host only
  // inside a label rather than at a dot, a secure cookie from plain http, a line without a name or
  // an equals sign, and a control character in the value.
  const char* refused[] = {
      "a=1; domain=baidu.com",    // another site's domain
      "a=1; domain=zone.qq.com",  // not a suffix of the host at a dot
      "a=1; secure",              // a secure cookie from plain http
      "no equals sign",
      "=value",
      "a=b\tc",
  };
  for (const char* line : refused) EXPECT_FALSE(store.SetCookie(u"http://user.qzone.qq.com/", line)) << line;
  // Confirms that no refused line left anything behind.
  EXPECT_EQ(Cookies(u"http://user.qzone.qq.com/"), "");

  ASSERT_TRUE(store.SetCookie(u"http://www.weibo.com/", "SUB=x; path=/; max-age=3600"));
  // Same name, domain and path replace the earlier cookie instead of adding a second one, and this
  // one carries no max-age.
  ASSERT_TRUE(store.SetCookie(u"http://www.weibo.com/", "SUB=y; path=/"));  // replaces
  EXPECT_EQ(Cookies(u"http://www.weibo.com/"), "SUB=y");
  // max-age=0 deletes the stored cookie rather than storing the value "gone".
  ASSERT_TRUE(store.SetCookie(u"http://www.weibo.com/", "SUB=gone; path=/; max-age=0"));
  EXPECT_EQ(Cookies(u"http://www.weibo.com/"), "");
  ASSERT_TRUE(store.SetCookie(u"http://www.weibo.com/", "SUB=z; path=/"));
  // An expiry in the past deletes as well; both routes to deletion are checked separately.
  ASSERT_TRUE(store.SetCookie(u"http://www.weibo.com/", "SUB=; path=/; expires=Thu, 01 Jan 1970 00:00:01 GMT"));
  EXPECT_EQ(Cookies(u"http://www.weibo.com/"), "");
}

// ClearCookies removes only what would be sent to the address: other=2, whose path is /boards, is
// not sent to "/" and so survives, and another site's cookie is untouched until ClearAll.
TEST_F(CookieTest, ClearCookiesOfAnAddress) {
  store.SetCookie(u"http://huaban.com/", "sid=1; path=/");
  store.SetCookie(u"http://huaban.com/", "other=2; path=/boards");
  store.SetCookie(u"http://www.baidu.com/", "BAIDUID=3; domain=baidu.com; path=/");
  store.ClearCookies(u"http://huaban.com/");
  EXPECT_EQ(Cookies(u"http://huaban.com/boards/1"), "other=2");  // it was not sent to "/"
  EXPECT_EQ(Cookies(u"http://www.baidu.com/"), "BAIDUID=3");
  store.ClearAll();
  EXPECT_EQ(Cookies(u"http://www.baidu.com/"), "");
}

TEST_F(CookieTest, PersistentCookiesWrittenToTheFile) {
  // Opening a folder does not create the file by itself; the check below shows it appears only
  // once a persistent cookie exists.
  store.Open(folder.path().string());
  const fs::path file = folder.File("cookies.txt");
  EXPECT_FALSE(fs::exists(file));  // nothing to write yet
  // Persistent through max-age and marked HttpOnly, which the file records as a prefix on the
  // domain field.
  store.SetCookie(u"http://user.qzone.qq.com/", "skey=@abc; domain=qq.com; path=/; max-age=86400; HttpOnly");
  // No expiry makes this a session cookie, which is never written to the file.
  store.SetCookie(u"http://user.qzone.qq.com/", "session=1; path=/");
  store.SetCookie(u"http://user.qzone.qq.com/", "uin=o1; path=/; expires=Fri, 01 Jan 2100 00:00:00 GMT");
  ASSERT_TRUE(fs::exists(file));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // Only the owner may read or write the file, since it holds cookie values.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string content = folder.Read("cookies.txt");
  EXPECT_TRUE(content.starts_with("# Netscape HTTP Cookie File\n"));
  // Each tab-separated line holds domain, subdomain flag, path, secure flag, expiry, name and
  // value; a domain cookie is written with a leading dot and TRUE.
  EXPECT_NE(content.find("#HttpOnly_.qq.com\tTRUE\t/\tFALSE\t"), std::string::npos) << content;
  EXPECT_NE(content.find("\tskey\t@abc\n"), std::string::npos) << content;
  // A host-only cookie is written without the dot and with FALSE; its expiry is written in
  // seconds.
  EXPECT_NE(content.find("user.qzone.qq.com\tFALSE\t/\tFALSE\t4102444800\tuin\to1\n"), std::string::npos) << content;
  EXPECT_EQ(content.find("session"), std::string::npos) << content;
  // A lock file sits beside the cookie file, and no temporary file is left behind by the write.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"cookies.txt", "cookies.txt.lock"}));

  // Nothing changed: the file is not written again (a write replaces it with a new file).
  const ino_t written = st.st_ino;
  // Neither Changed with nothing new nor a session cookie may cause a write; because a write puts
  // a new file in place, an unchanged inode proves the file was not rewritten.
  store.Changed();
  store.SetCookie(u"http://user.qzone.qq.com/", "session=2; path=/");
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, written);

  // Another run loads the persistent cookies only.
  const fs::path other = folder.File("next run");
  fs::create_directory(other);
  // The file is copied first, because ClearAll rewrites the open file down to its header line.
  fs::copy_file(file, other / "cookies.txt");
  store.ClearAll();
  EXPECT_EQ(folder.Read("cookies.txt"), "# Netscape HTTP Cookie File\n");
  // Loading the copy brings back only the persistent cookies, since the session cookies never
  // reached the file.
  store.Open(other.string());
  EXPECT_EQ(Cookies(u"http://user.qzone.qq.com/"), "skey=@abc; uin=o1");
}

TEST_F(CookieTest, ImportNetscapeFile) {
  // The file uses CRLF endings and includes comments, a blank line, an expired line with expiry
  // 1000 and a malformed line; the malformed line is skipped rather than failing the import.
  folder.Write("exported.txt",
               "# Netscape HTTP Cookie File\r\n"
               "# a comment\r\n"
               "\r\n"
               ".baidu.com\tTRUE\t/\tFALSE\t4102444800\tBDUSS\tabc\r\n"
               "#HttpOnly_tieba.baidu.com\tFALSE\t/f\tFALSE\t4102444800\tTIEBA\t1\r\n"
               ".baidu.com\tTRUE\t/\tFALSE\t1000\told\tgone\r\n"
               "pan.baidu.com\tFALSE\t/\tTRUE\t0\tsafe\tyes\r\n"
               "broken line\r\n");
  EXPECT_TRUE(store.ImportNetscapeFile(folder.File("exported.txt").string()));
  // The host-only TIEBA cookie with path /f comes first for its longer path; the query string
  // plays no part in path matching.
  EXPECT_EQ(Cookies(u"http://tieba.baidu.com/f?kw=x"), "TIEBA=1; BDUSS=abc");
  EXPECT_EQ(Cookies(u"http://tieba.baidu.com/"), "BDUSS=abc");
  // A TRUE fourth field marks the cookie secure, so it goes to https only; its expiry of 0 does
  // not drop it, unlike the line with 1000.
  EXPECT_EQ(Cookies(u"https://pan.baidu.com/"), "BDUSS=abc; safe=yes");
  EXPECT_EQ(Cookies(u"http://pan.baidu.com/"), "BDUSS=abc");
  // A file that cannot be read makes the import return false.
  EXPECT_FALSE(store.ImportNetscapeFile(folder.File("missing.txt").string()));
}

TEST_F(CookieTest, ImportRefusesLinesThatWouldSmuggleACookie) {
  const std::string good = ".qq.com\tTRUE\t/\tFALSE\t4102444800\tuin\to1\n";
  // Each line would, if taken as written, yield a Cookie header holding something the line's name
  // and value fields do not: a "; " or "=" inside a name or value adds or shifts a cookie, and
  // control characters, even inside the path, are refused.
  const std::vector<std::string> refused = {
      ".qq.com\tTRUE\t/\tFALSE\t4102444800\tp\tx; skey=forged\n",   // a second cookie in the value
      ".qq.com\tTRUE\t/\tFALSE\t4102444800\tp; skey\tforged\n",     // ... or in the name
      ".qq.com\tTRUE\t/\tFALSE\t4102444800\tskey=forged\tx\n",      // "=" in the name
      ".qq.com\tTRUE\t/\tFALSE\t4102444800\tp\tx\x01y\n",          // control characters
      ".qq.com\tTRUE\t/\tFALSE\t4102444800\tp\tx\ry\n",
      ".qq.com\tTRUE\t/\tFALSE\t4102444800\tp\tx" + std::string(1, '\0') + "y\n",
      ".qq.com\tTRUE\t/\x7f\tFALSE\t4102444800\tp\tx\n",
      // An empty field: libcurl's jar skips it, reads the fields after it one place
      // earlier ("ctabc" as the name) and sends a cookie the line did not hold.
      ".qq.com\tTRUE\t/\tFALSE\t4102444800\t\tctabc\n",
      ".qq.com\tTRUE\t\tFALSE\t4102444800\tp\tx\n",
  };
  // The good line comes last, so the test also shows that refused lines do not stop reading the
  // rest of the file.
  std::string file = "# Netscape HTTP Cookie File\n";
  for (const std::string& line : refused) file += line;
  file += good;
  folder.Write("hostile.txt", file);
  EXPECT_TRUE(store.ImportNetscapeFile(folder.File("hostile.txt").string()));
  EXPECT_EQ(Cookies(u"http://user.qzone.qq.com/"), "uin=o1");  // the rest of the file still imports

  // A Set-Cookie whose attributes would break the stored line is refused as well.
  EXPECT_FALSE(store.SetCookie(u"http://user.qzone.qq.com/", "a=1; path=/x\ty"));
  EXPECT_TRUE(store.SetCookie(u"http://user.qzone.qq.com/", "a=1; path=/"));
}

// A batch of cookies as another browser kept them: the store's own rules decide which it
// takes, and the file is written with them.
TEST_F(CookieTest, AddCookiesTakesWhatABrowserKeptAndRefusesTheUnfit) {
  // Builds a record with the expiry used in the earlier file lines, so each record is persistent
  // unless a case changes it.
  auto record = [](std::string domain, bool hostOnly, std::string name, std::string value) {
    CookieRecord r;
    r.domain = std::move(domain);
    r.hostOnly = hostOnly;
    r.name = std::move(name);
    r.value = std::move(value);
    r.expires = 4102444800;
    return r;
  };
  // Accepts is static and judges a record on its own, without the store; each of these must fail
  // it.
  std::vector<CookieRecord> refused = {
      record("qq.com", false, "", "x"),               // no name
      record("", false, "a", "x"),                    // no domain
      record(".qq.com", false, "a", "x"),             // the dot is the hostOnly flag's business
      record("q q.com", false, "a", "x"),
      record("#HttpOnly_qq.com", false, "a", "x"),    // would read back as another line
      record("qq.com\tTRUE", false, "a", "x"),
      record("qq.com", false, "a", "x; skey=forged"),  // a second cookie in the value
      record("qq.com", false, "a; skey", "forged"),    // ... or in the name
      record("qq.com", false, "skey=forged", "x"),
      record("qq.com", false, "a", "x\ny"),
      record("qq.com", false, "a", std::string(1, '\0')),
      record("qq.com", false, "a", std::string(4096, 'v')),  // longer than browsers keep
  };
  refused.push_back(record("qq.com", false, "rel", "x"));
  // A path that does not start with "/" is refused.
  refused.back().path = "relative";
  refused.push_back(record("qq.com", false, "old", "x"));
  // An expiry already past is refused as well.
  refused.back().expires = 1000;
  for (const CookieRecord& r : refused) EXPECT_FALSE(CookieStore::Accepts(r)) << r.domain << " " << r.name;

  // A value may contain "=", a mixed-case domain is lowered when written, and a 4093-character
  // value with a three-letter name is still kept while the 4096-character one above is not.
  std::vector<CookieRecord> taken = {
      record("QQ.com", false, "skey", "@abc"),  // host names are kept in lower case
      record("user.qzone.qq.com", true, "host", "a=b"),
      record("qq.com", false, "session", "s"),
      record("qq.com", false, "big", std::string(4093, 'v')),
  };
  taken[0].httpOnly = true;
  taken[1].secure = true;
  taken[1].path = "/cgi";
  // An expiry of 0 makes a session cookie, which later checks show is kept in memory but never
  // written.
  taken[2].expires = 0;
  for (const CookieRecord& r : taken) EXPECT_TRUE(CookieStore::Accepts(r)) << r.name;

  store.Open(folder.path().string());
  std::vector<CookieRecord> batch = refused;
  batch.insert(batch.end(), taken.begin(), taken.end());
  // AddCookies skips refused records within the batch and returns only the number it took.
  EXPECT_EQ(store.AddCookies(batch), taken.size());
  // Over https to /cgi the secure host-only cookie with the longer path comes first; over plain
  // http, or from a subdomain, it is not sent.
  EXPECT_EQ(Cookies(u"https://user.qzone.qq.com/cgi/x"), "host=a=b; big=" + std::string(4093, 'v') + "; session=s; skey=@abc");
  EXPECT_EQ(Cookies(u"http://user.qzone.qq.com/cgi/x"), "big=" + std::string(4093, 'v') + "; session=s; skey=@abc");
  EXPECT_EQ(Cookies(u"https://a.user.qzone.qq.com/cgi/x"), "big=" + std::string(4093, 'v') + "; session=s; skey=@abc");
  const std::string file = folder.Read("cookies.txt");
  EXPECT_NE(file.find("#HttpOnly_.qq.com\tTRUE\t/\tFALSE\t4102444800\tskey\t@abc\n"), std::string::npos) << file;
  EXPECT_NE(file.find("user.qzone.qq.com\tFALSE\t/cgi\tTRUE\t4102444800\thost\ta=b\n"), std::string::npos) << file;
  // The session cookie is not persisted, and no refused value reached the file.
  EXPECT_EQ(file.find("session"), std::string::npos) << file;
  EXPECT_EQ(file.find("forged"), std::string::npos) << file;

  // A later batch replaces cookies of the same name, domain and path.
  EXPECT_EQ(store.AddCookies({record("qq.com", false, "skey", "@new")}), 1u);
  EXPECT_EQ(Cookies(u"http://qq.com/"), "big=" + std::string(4093, 'v') + "; session=s; skey=@new");
}

class ClientCookieTest : public CookieTest {
 protected:
  // Routes the client through the fake web's proxy for each test; TearDown resets the proxy before
  // clearing the store, the reverse of this order.
  void SetUp() override {
    CookieTest::SetUp();
    SetProxy(web.ProxyAddress());
  }
  void TearDown() override {
    SetProxy("");
    CookieTest::TearDown();
  }
  // Fetches with a 3000 ms time-out and the default single attempt, returning only whether Fetch
  // succeeded.
  bool Get(std::u16string_view address) {
    UrlRequest r{Text(address), u"", 3000};
    UrlResponse response;
    return Fetch(r, response);
  }
  test::FakeWeb web;
};

TEST_F(ClientCookieTest, RepliesSetCookiesAndLaterRequestsSendThem) {
  store.Open(folder.path().string());
  test::FakeReply login;
  // The redirect reply itself sets a cookie; the request that follows the redirect already carries
  // it, as the last check shows.
  login.status = 302;
  login.headers = {{"Set-Cookie", "hop=1; path=/"}, {"Location", "http://user.qzone.qq.com/home"}};
  web.Get("http://user.qzone.qq.com/login", login);
  test::FakeReply home;
  home.body = "home";
  // Both Set-Cookie headers of one reply are stored; only skey carries max-age, so only it reaches
  // the file.
  home.headers = {{"Set-Cookie", "skey=@k; domain=qq.com; path=/; max-age=600"}, {"Set-Cookie", "s=session"}};
  web.Get("http://user.qzone.qq.com/home", home);
  web.Get("http://photo.qq.com/list", "list");
  web.Get("http://www.baidu.com/", "other site");

  ASSERT_TRUE(Get(u"http://user.qzone.qq.com/login"));
  const std::string text = Cookies(u"http://user.qzone.qq.com/home");
  // Each cookie is looked for separately, so the check does not depend on their order.
  for (const char* cookie : {"hop=1", "skey=@k", "s=session"}) EXPECT_NE(text.find(cookie), std::string::npos) << text;
  EXPECT_NE(folder.Read("cookies.txt").find("\tskey\t@k"), std::string::npos)
      << folder.Read("cookies.txt") << text;

  ASSERT_TRUE(Get(u"http://photo.qq.com/list"));
  ASSERT_TRUE(Get(u"http://www.baidu.com/"));
  // The other host gets only the domain cookie; the host-only hop and s stay with the host that
  // set them.
  EXPECT_EQ(web.RequestsTo("http://photo.qq.com/list").at(0).Header("Cookie"), "skey=@k");
  EXPECT_EQ(web.RequestsTo("http://www.baidu.com/").at(0).Header("Cookie"), "");
  // The request for /home made while following the redirect carries only hop, since skey and s
  // arrive in that request's own reply.
  EXPECT_EQ(web.RequestsTo("http://user.qzone.qq.com/home").at(0).Header("Cookie"), "hop=1");

  // A cleared address sends nothing any more.
  store.ClearCookies(u"http://photo.qq.com/");
  web.ClearRequests();
  ASSERT_TRUE(Get(u"http://photo.qq.com/list"));
  EXPECT_EQ(web.RequestsTo("http://photo.qq.com/list").at(0).Header("Cookie"), "");
  EXPECT_EQ(folder.Read("cookies.txt").find("skey"), std::string::npos);
}

}  // namespace
}  // namespace zentrow::net
