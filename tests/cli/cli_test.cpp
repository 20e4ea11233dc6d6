// zentrow-cli: in-process runs over a test site table and the fake web, and runs of the
// real binary (help, settings, the production table).
#include "cli/cli.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <sstream>

#include "engine/main_state.h"
#include "net/cookies.h"
#include "net/http.h"
#include "support/browser_profiles.h"
#include "support/fake_web.h"
#include "support/temp_dir.h"
#include "toolkit/codepage.h"

namespace zentrow {
namespace {

namespace fs = std::filesystem;

using test::FileSize;
using test::Mode;
using test::TempDir;

// What one run left behind: its exit status (-1 until set, and -1 for a binary that did not exit
// normally) and all it wrote to standard output and to standard error.
struct Result {
  int status = -1;
  std::string out, err;
};

// How a run's streams are presented: whether standard error and standard input count as a
// terminal, and the text typed in.
struct Terminal {
  bool err = false;
  bool in = false;
  std::string typed;  // standard input
};

ST_PERLISTRECORD Album(Text name, std::string_view listPath, int pictures, int32_t count, int32_t remarks) {
  ST_PERLISTRECORD r;
  r.name = std::move(name);
  r.listAddress = u"http://photo.example.com/" + FromUtf8(listPath) + u"/";
  r.extra1 = NumberText(pictures);  // how many pictures the photo branch queues
  r.count = count;
  r.remarks = remarks;
  return r;
}

// Category 0 of the test table: "0" lists nothing, "ask" asks before listing one album
// and requests a login, anything else lists four albums. Album 2's second picture
// cannot be had.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net::SetProxy(web_.ProxyAddress());
    net::CookieStore::Instance().ClearAll();
    // Cookies imported for this category are the ones for example.com. The browser tests count
    // these separately from other domains.
    sites_[SITE_QQ].cookieDomains = {"example.com"};
    // Pictures served with their own path in their bytes. b/2.jpg is registered apart with an
    // empty reply.
    for (const char* picture : {"a/1.jpg", "a/2.jpg", "b/1.jpg", "c/1.jpg", "c/2.jpg", "c/3.jpg"}) {
      web_.Get(std::string("http://photo.example.com/") + picture, std::string("\xFF\xD8\xFF picture ") + picture);
    }
    web_.Get("http://photo.example.com/b/2.jpg", "");  // an empty reply fails
    // The listing reader for category 0. It records the list type it ran with, then lists by
    // address: "0", "ask", or four albums for any other text.
    sites_[SITE_QQ].listing = [this](MainState& s, Text text, ListingOutcome& outcome) {
      // Kept for the category test, which compares the list type the reader saw with the one each
      // case expects.
      seenListType_ = s.listType.load();
      outcome.emptyMessage = u"没有相册";
      outcome.autoDownload = true;  // the command line decides about downloads itself
      // "0" returns without a row; the command line then shows the empty message and ends with no
      // album.
      if (text == u"0") return;
      if (text == u"ask") {
        // "ask" requests a login, then lists its one album only when the question is answered yes.
        s.Ui().RequestLogin(u"http://login.example.com/");
        if (s.Ui().AskYesNo(u"继续吗?", u"提示")) AddAlbumRow(Album(u"问", "a", 2, 2, 0), s);
        return;
      }
      AddAlbumRow(Album(u"春天", "a", 2, 2, 0), s);
      // count -1 prints as 未知; REMARK_PASSWORD prints as 加密相册. The other fields are set so the
      // JSON test sees each one.
      ST_PERLISTRECORD second = Album(u"Secret", "b", 2, -1, REMARK_PASSWORD);
      second.coverAddress = u"http://photo.example.com/cover.jpg";
      second.extra2 = u"tab\there \"q\" back\\slash\nline\x01 中文";
      second.numberA = 7;
      second.numberB = -3;
      AddAlbumRow(second, s);
      // The high bit makes remarks negative as int32: 0x80000000 | 42 is -2147483648 + 42 =
      // -2147483606, which is what the JSON shows. The text column shows it as "00000042".
      AddAlbumRow(Album(u"夏天", "c", 3, 3, static_cast<int32_t>(0x80000000u | 42)), s);
      // A second 春天 is listed as "春天 (1)". With 0 pictures it queues nothing.
      AddAlbumRow(Album(u"春天", "d", 0, 0, REMARK_PRIVATE | REMARK_FRIENDS), s);
    };
    // Queues as many pictures as the number in extra1, named p1, p2 and so on, with no extra
    // header lines.
    sites_[SITE_QQ].photos = [](MainState& s, int albumIndex) {
      ST_PERLISTRECORD album;
      ASSERT_TRUE(s.albums.Get(albumIndex, album));
      // extra1 holds the count as text; it is parsed back here, so "3" queues 1.jpg to 3.jpg.
      const int pictures = static_cast<int>(ParseUnsigned(album.extra1));
      for (int n = 1; n <= pictures; ++n) {
        AddPictureItem(s, album.listAddress + NumberText(n) + u".jpg", u"p" + NumberText(n), Text(), albumIndex);
      }
    };
  }

  // Prepends the working folder. The Terminal's flags and typed text become the CliIo's terminal
  // flags and standard input.
  Result Run(std::vector<std::string> args, const Terminal& terminal = {}) {
    args.insert(args.begin(), {"--work-dir", work_.path().string()});
    std::ostringstream out, err;
    std::istringstream in(terminal.typed);
    const CliIo io{out, err, in, terminal.err, terminal.in};
    Result r;
    r.status = RunCli(args, sites_, io);
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  TempDir work_, save_;
  test::FakeWeb web_;
  SiteTable sites_{};
  // Atomic, and reset to -1 before each case, so a stale value from an earlier case cannot pass.
  std::atomic<int> seenListType_{-1};
};

TEST_F(CliTest, ListPrintsTheRowTextsTabSeparated) {
  const Result r = Run({"list", "10001"});
  EXPECT_EQ(r.status, CLI_DONE) << r.err;
  // Columns are separated by tabs: number, name, count right-aligned in four places (or 未知), and
  // the remarks text. An album without remarks ends in an empty last column.
  EXPECT_EQ(r.out,
            "0001\t春天\t   2\t\n"
            "0002\tSecret\t未知\t加密相册\n"
            "0003\t夏天\t   3\t00000042\n"
            "0004\t春天 (1)\t   0\t私密相册\n");
  // The first line of standard error names the site the address was placed in.
  EXPECT_EQ(r.err.rfind("site: SiteIndex 0: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("status: 获取相册列表完成，共4个\n"), std::string::npos) << r.err;
  // Although the listing reader asks for an automatic download, list fetched no picture and made
  // no folder.
  EXPECT_TRUE(web_.RequestsTo("http://photo.example.com/").empty());  // the listing's auto-download stays off
  EXPECT_FALSE(fs::exists(work_.File("春天")));
}

TEST_F(CliTest, JsonCarriesEveryFieldEscaped) {
  const Result r = Run({"list", "10001", "--json"});
  EXPECT_EQ(r.status, CLI_DONE) << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // One JSON object per line, one line per album.
  ASSERT_EQ(rows.size(), 4u) << r.out;
  EXPECT_EQ(rows[1],
            R"({"name":"Secret","listAddress":"http://photo.example.com/b/",)"
            R"("coverAddress":"http://photo.example.com/cover.jpg","extra1":"2",)"
            R"("extra2":"tab\there \"q\" back\\slash\nline\u0001 中文",)"
            R"("count":-1,"remarks":1,"numberA":7,"numberB":-3,"index":1,"thumbnail":-1})");
  EXPECT_NE(rows[2].find(R"("remarks":-2147483606,)"), std::string::npos) << rows[2];
}

// The list type the reader sees comes from the address unless --subkind gives one. --category 0
// alone keeps what the address chose; the site line's last part names that choice.
TEST_F(CliTest, CategoryAndSubKindAsTheBoxesWouldStand) {
  const struct {
    std::vector<std::string> args;
    int listType;
    const char* site;
  } cases[] = {
      {{"list", "10001"}, 0, "(QQ空间相册)"},
      {{"list", "10001", "--subkind", "1"}, 1, "(QQ群相册)"},
      {{"list", "http://t.qq.com/someone"}, 2, "(腾讯微博相册)"},
      {{"list", "http://t.qq.com/someone", "--category", "0"}, 2, "(腾讯微博相册)"},
      {{"list", "http://t.qq.com/someone", "--category=0", "--subkind=1"}, 1, "(QQ群相册)"},
      {{"list", "http://user.qzone.qq.com/10001", "--category", "0"}, 0, "(QQ空间相册)"},
  };
  for (const auto& c : cases) {
    // The trace shows the address and the number of words, which tells the cases apart.
    SCOPED_TRACE(c.args[1] + " " + std::to_string(c.args.size()));
    seenListType_ = -1;
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, CLI_DONE) << r.err;
    EXPECT_EQ(seenListType_, c.listType);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("site: SiteIndex 0: QQ空间/QQ群/腾讯微博 ") + c.site);
  }
}

TEST_F(CliTest, DownloadsTheChosenAlbumsAndSummarisesEach) {
  // "1,3-4" chooses albums 1, 3 and 4. Secret, album 2, is neither fetched nor given a folder.
  const Result r = Run({"download", "10001", "--albums", "1,3-4", "--save-path", save_.path().string(),
                        "--cookies", ZENTROW_TEST_DATA "/cli/testdata/cookies.txt"});
  EXPECT_EQ(r.status, CLI_DONE) << r.err;
  const std::string save = ToUtf8(save_.text());
  // Each album's line ends with its folder. Album 4 queued nothing, so its line ends with the save
  // path itself.
  EXPECT_EQ(r.out,
            "0001\t春天\tqueued=2\tsaved=2\tfailed=0\t" + save + "春天/\n"
            "0003\t夏天\tqueued=3\tsaved=3\tfailed=0\t" + save + "夏天/\n"
            "0004\t春天 (1)\tqueued=0\tsaved=0\tfailed=0\t" + save + "\n");
  EXPECT_EQ(save_.Read("春天/p2.jpg"), "\xFF\xD8\xFF picture a/2.jpg");
  EXPECT_EQ(save_.Read("夏天/p3.jpg"), "\xFF\xD8\xFF picture c/3.jpg");
  EXPECT_FALSE(fs::exists(save_.File("Secret")));
  EXPECT_TRUE(web_.RequestsTo("http://photo.example.com/b/").empty());
  EXPECT_NE(r.err.find("save-path: " + save + "\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("status: 下载完毕\n"), std::string::npos) << r.err;
  // Open-folder is on by default: the last album's queue folder (album 4 queued nothing).
  EXPECT_NE(r.err.find("open: " + save + "\n"), std::string::npos) << r.err;

  // The imported cookie went with the pictures and into the working folder's store.
  const auto requests = web_.RequestsTo("http://photo.example.com/c/1.jpg");
  ASSERT_FALSE(requests.empty());
  // The cookie from the --cookies file was sent with the picture requests and also written to the
  // working folder's cookies.txt.
  EXPECT_NE(requests[0].Header("Cookie").find("sid=cli-cookie"), std::string::npos);
  EXPECT_NE(work_.Read("cookies.txt").find("cli-cookie"), std::string::npos);

  // The save path is remembered: the next download uses it without being told.
  const Result again = Run({"download", "10001", "--albums", "1"});
  EXPECT_EQ(again.status, CLI_DONE) << again.err;
  EXPECT_EQ(again.out, "0001\t春天\tqueued=2\tsaved=2\tfailed=0\t" + save + "春天/\n");
}

TEST_F(CliTest, AFailedPictureEndsWithStatus3) {
  // Album 2's b/2.jpg gets an empty reply, so one of its two pictures fails and the status is 3.
  const Result r = Run({"download", "10001", "--albums", "2", "--save-path", save_.path().string()});
  EXPECT_EQ(r.status, CLI_PICTURES_FAILED) << r.err;
  EXPECT_EQ(r.out, "0002\tSecret\tqueued=2\tsaved=1\tfailed=1\t" + ToUtf8(save_.text()) + "Secret/\n");
  EXPECT_NE(r.err.find("status: 已保存1张，失败1张\n"), std::string::npos) << r.err;
}

TEST_F(CliTest, ProgressRedrawsOneLineOnATerminal) {
  // Standard error counts as a terminal here, so progress is drawn in place instead of line by
  // line.
  const Result r =
      Run({"download", "10001", "--albums", "3", "--save-path", save_.path().string()}, Terminal{true, false, ""});
  EXPECT_EQ(r.status, CLI_DONE) << r.err;
  // "\r" plus the line-clearing escape redraws the same line, up to the full bar at 100%.
  EXPECT_NE(r.err.find("\r\033[Kstatus: [########################] 100% "), std::string::npos) << r.err;
  // The intermediate 已下载 status lines are not written as lines of their own on a terminal.
  EXPECT_EQ(r.err.find("\nstatus: 已下载"), std::string::npos) << r.err;
  // The line drawn in place is ended before the next line starts.
  EXPECT_NE(r.err.find("\nstatus: 下载完毕\n"), std::string::npos) << r.err;
}

TEST_F(CliTest, NoAlbumEndsWithStatus1) {
  // Both commands give the no-album status for "0", print nothing to standard output and show the
  // listing's empty message.
  for (const char* command : {"list", "download"}) {
    SCOPED_TRACE(command);
    const Result r = Run({command, "0"});
    EXPECT_EQ(r.status, CLI_NO_ALBUM);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("message: 没有相册\n"), std::string::npos) << r.err;
  }
}

// A category without readers in the table (the test table has category 0 only).
TEST_F(CliTest, AnUnsupportedCategorySaysSo) {
  // The command line places this address in category 7, but the test table has readers for
  // category 0 only.
  const Result r = Run({"list", "http://www.yupoo.com/photos/someone/"});
  EXPECT_EQ(r.status, CLI_NO_ALBUM);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("site: SiteIndex 7: 又拍网\n", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("message: 该站点暂未支持\n"), std::string::npos) << r.err;
}

// A web address no category knows is refused before anything is fetched, unless a category
// is chosen by hand.
TEST_F(CliTest, AnAddressOfNoKnownSiteIsRefusedUnlessACategoryIsChosen) {
  // Refused as a usage error without a single request to the fake web.
  const Result r = Run({"list", "https://example.org/albums/7"});
  EXPECT_EQ(r.status, CLI_USAGE);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("error: 不支持的网址：https://example.org/albums/7"), std::string::npos) << r.err;
  EXPECT_TRUE(web_.Requests().empty());
  // With the category given by hand, the test table's reader takes the address like any other text
  // and lists four albums.
  EXPECT_EQ(Run({"list", "https://example.org/albums/7", "--category", "0"}).status, CLI_DONE);
}

// Pages that could not be read are error: lines with the address and the reason; an album
// whose picture list failed says so on its line; the status is 4, before 3 and 1.
TEST_F(CliTest, PagesThatCouldNotBeReadEndWithStatus4) {
  // A reply that breaks the connection; it is reported as 连接中断.
  test::FakeReply reset;
  reset.reset = true;
  web_.Get("http://photo.example.com/down", reset);
  web_.Get("http://photo.example.com/list/b/", reset);
  const auto listing = sites_[SITE_QQ].listing;
  // Wraps the table's listing reader: "down" fetches the breaking page and returns with no album,
  // and every other text goes to the original reader.
  sites_[SITE_QQ].listing = [listing](MainState& s, Text text, ListingOutcome& outcome) {
    if (text == u"down") {
      net::UrlRequest request(u"http://photo.example.com/down", Text(), 5000);
      net::UrlResponse response;
      net::Fetch(request, response);
      return;
    }
    listing(s, text, outcome);
  };
  const auto photos = sites_[SITE_QQ].photos;
  // Wraps the photo reader: only for Secret (the && stops at the name) does it first fetch a list
  // page; a failure there returns before any picture is queued.
  sites_[SITE_QQ].photos = [photos](MainState& s, int albumIndex) {
    ST_PERLISTRECORD album;
    s.albums.Get(albumIndex, album);
    net::UrlRequest request(album.listAddress, Text(), 5000);
    request.address.insert(request.address.rfind(u'/', request.address.size() - 2), u"/list");
    net::UrlResponse response;
    if (album.name == u"Secret" && !net::Fetch(request, response)) return;
    photos(s, albumIndex);
  };

  const Result down = Run({"list", "down"});
  // A page that could not be read outranks the empty listing, and the no-album message is left
  // out.
  EXPECT_EQ(down.status, CLI_PAGE_FAILED);
  EXPECT_NE(down.err.find("error: http://photo.example.com/down: 连接中断\n"), std::string::npos) << down.err;
  EXPECT_EQ(down.err.find("没有相册"), std::string::npos) << down.err;  // no "no albums" advice

  // Album 2's picture list fails; album 3 saves everything; album 1 has a picture that fails.
  const Result r = Run({"download", "10001", "--albums", "1-3", "--save-path", save_.path().string()});
  EXPECT_EQ(r.status, CLI_PAGE_FAILED) << r.err;
  EXPECT_NE(r.err.find("error: http://photo.example.com/list/b/: 连接中断\n"), std::string::npos) << r.err;
  const std::string save = ToUtf8(save_.text());
  // An album whose picture list failed queues nothing. Its line ends with "\terror=" and the
  // reason after its folder.
  EXPECT_NE(r.out.find("0002\tSecret\tqueued=0\tsaved=0\tfailed=0\t" + save + "\terror=连接中断\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(WorstStatus(CLI_PICTURES_FAILED, CLI_PAGE_FAILED), CLI_PAGE_FAILED);
  EXPECT_EQ(WorstStatus(CLI_PAGE_FAILED, CLI_USAGE), CLI_USAGE);
  EXPECT_EQ(WorstStatus(CLI_NO_ALBUM, CLI_PICTURES_FAILED), CLI_PICTURES_FAILED);
  EXPECT_EQ(WorstStatus(CLI_DONE, CLI_NO_ALBUM), CLI_NO_ALBUM);
}

// A question is answered n unless --yes or -y is given, or standard input is a terminal and a line
// is read from it. Text typed without a terminal is ignored.
TEST_F(CliTest, QuestionsAreAnsweredNoUnlessTold) {
  const struct {
    std::vector<std::string> extra;
    Terminal terminal;
    int status;
    const char* answer;
  } cases[] = {
      {{}, {}, CLI_NO_ALBUM, " [y/N] n\n"},
      {{"--yes"}, {}, CLI_DONE, " [y/N] y\n"},
      {{"-y"}, {}, CLI_DONE, " [y/N] y\n"},
      {{}, {false, true, "y\n"}, CLI_DONE, " [y/N] "},
      {{}, {false, true, "no\n"}, CLI_NO_ALBUM, " [y/N] "},
      {{}, {false, false, "y\n"}, CLI_NO_ALBUM, " [y/N] n\n"},  // not a terminal: not asked
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"list", "ask"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    SCOPED_TRACE(c.terminal.typed + std::to_string(c.extra.size()));
    const Result r = Run(args, c.terminal);
    EXPECT_EQ(r.status, c.status) << r.err;
    // When the answer was read from the terminal, the prompt is printed without an echoed answer;
    // otherwise the chosen answer follows it.
    EXPECT_NE(r.err.find(std::string("question: 提示: 继续吗?") + c.answer), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("login: a login is needed at http://login.example.com/\n"), std::string::npos) << r.err;
    // The login request also points the user to --cookies FILE.
    EXPECT_NE(r.err.find("--cookies FILE"), std::string::npos) << r.err;
  }
}

TEST_F(CliTest, UsageErrorsEndWithStatus2) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{}, "no command given"},
      {{"fetch", "10001"}, "unknown command 'fetch'"},
      {{"list"}, "no ADDRESS given"},
      {{"list", ""}, "the ADDRESS is empty"},
      {{"list", "1", "2"}, "more than one ADDRESS given"},
      {{"list", "1", "--bogus"}, "unknown option --bogus"},
      {{"list", "1", "--category"}, "--category needs a value"},
      {{"list", "1", "--json=yes"}, "--json takes no value"},
      {{"list", "1", "--json", "--json"}, "--json given twice"},
      {{"list", "1", "--albums", "1"}, "--albums does not apply to this command"},
      {{"settings", "--json"}, "--json does not apply to this command"},
      {{"list", "1", "--category", "21"}, "--category must be 0-20"},
      {{"list", "1", "--category", "x"}, "--category must be 0-20"},
      {{"list", "1", "--subkind", "3"}, "--subkind takes 0-2"},
      {{"list", "http://shop.taobao.com/", "--subkind", "1"}, "applies to category 0 only"},
      {{"download", "1", "--albums", "2-1"}, "--albums takes numbers"},
      {{"download", "1", "--albums", "0"}, "--albums takes numbers"},
      {{"download", "1", "--albums", "1,,2"}, "--albums takes numbers"},
      {{"download", "10001", "--albums", "3-5"}, "past the last one (4 listed)"},
      {{"list", "1", "--cookies", "/nonexistent/cookies.txt"}, "cannot read the cookie file"},
      {{"list", "1", "--cookies-from-browser", "opera"}, "unknown browser 'opera' (known: firefox"},
      {{"list", "1", "--cookies-from-browser", "firefox:/nonexistent/p"}, "no firefox profile folder /nonexistent/p"},
      {{"list", "1", "--cookie-domains", "all"}, "--cookie-domains goes with --cookies-from-browser"},
      {{"list", "1", "--cookies-from-browser", "firefox:/nonexistent/p", "--cookie-domains", "some"},
       "--cookie-domains takes all"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, CLI_USAGE);
    EXPECT_EQ(r.out, "");
    // Prefixing "\n" lets one find call match "error: " at the very start of standard error as
    // well as at the start of any later line.
    EXPECT_NE(("\n" + r.err).find("\nerror: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.error), r.err.npos) << r.err;
  }
  // No case reached a picture. Even the album past the last one is refused after listing and
  // before downloading.
  EXPECT_TRUE(web_.RequestsTo("http://photo.example.com/").empty());
}

// The logins of a browser profile go with the command's fetches: a Firefox profile and a
// Chromium one with encrypted values, each named by its folder.
TEST_F(CliTest, CookiesFromABrowserProfileGoWithTheFetches) {
  TempDir profiles;
  // The Firefox profile has one cookie for the category's domain and one for another domain.
  test::WriteFirefoxCookies(profiles.File("firefox/cookies.sqlite"),
                            {{".example.com", "sid", "from-firefox"}, {".other.org", "far", "x"}});
  // The Chromium profile has a domain cookie, a host cookie and a third cookie carrying 1000,
  // which the import skips.
  test::WriteChromiumCookies(profiles.File("chromium/Network/Cookies"),
                             {{".example.com", "sid", "from-chromium"}, {"photo.example.com", "host", "1"},
                              {".example.com", "old", "x", 1000}});
  const struct {
    std::string spec;
    std::vector<std::string> extra;
    std::string cookie;
    std::vector<std::string> report;
  } cases[] = {
      {"firefox:" + profiles.File("firefox").string(), {}, "sid=from-firefox",
       {"cookies: 1 for QQ空间/QQ群/腾讯微博\n", "cookies: 1 imported\n"}},
      {"firefox:" + profiles.File("firefox").string(), {"--cookie-domains", "all"}, "sid=from-firefox",
       {"cookies: 1 for QQ空间/QQ群/腾讯微博\n", "cookies: 1 for other domains\n", "cookies: 2 imported\n"}},
      {"chromium:" + profiles.File("chromium").string(), {}, "host=1; sid=from-chromium",
       {"cookies: 2 for QQ空间/QQ群/腾讯微博\n", "cookies: 1 skipped (expired, or unfit to send)\n",
        "cookies: 2 imported\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    net::CookieStore::Instance().ClearAll();
    web_.ClearRequests();
    // The store is emptied, the log cleared and the album folder removed, so each case fetches a.1
    // again with only its own cookies.
    fs::remove_all(save_.File("春天"));  // fetched anew, with the cookies of this case
    std::vector<std::string> args{"download", "10001", "--albums", "1", "--save-path", save_.path().string(),
                                  "--cookies-from-browser", c.spec};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Result r = Run(args);
    EXPECT_EQ(r.status, CLI_DONE) << r.err;
    const std::string folder = c.spec.substr(c.spec.find(':') + 1);
    // Standard error starts by naming the browser and the profile folder taken from the spec.
    EXPECT_EQ(r.err.rfind("cookies: " + c.spec.substr(0, c.spec.find(':')) + " profile " + folder + "\n", 0), 0u)
        << r.err;
    for (const std::string& line : c.report) EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
    const auto requests = web_.RequestsTo("http://photo.example.com/a/1.jpg");
    ASSERT_EQ(requests.size(), 1u);
    // Chromium's cookies go out as "host=1; sid=from-chromium", the host cookie and the domain
    // cookie together.
    EXPECT_EQ(requests[0].Header("Cookie"), c.cookie);
    // The sid value sent is also the one written to the working folder's cookies.txt, after a tab
    // and the name.
    EXPECT_NE(work_.Read("cookies.txt").find("\tsid\t" + c.cookie.substr(c.cookie.find("sid=") + 4) + "\n"),
              std::string::npos);
  }

  // None of the profile's cookies is a category's: the report says how to take them all.
  test::WriteFirefoxCookies(profiles.File("stranger/cookies.sqlite"), {{".other.org", "far", "x"}});
  // A profile holding only another domain's cookie imports nothing for the category, and the
  // report tells how to take every domain.
  const Result r = Run({"list", "10001", "--cookies-from-browser", "firefox:" + profiles.File("stranger").string()});
  EXPECT_EQ(r.status, CLI_DONE) << r.err;
  EXPECT_NE(r.err.find("cookies: 0 imported (--cookie-domains all takes every domain)\n"), std::string::npos) << r.err;
}

// A browser that cannot be read imports nothing, not even the cookie file given with it.
TEST_F(CliTest, ABrowserThatCannotBeReadImportsNothing) {
  TempDir profile;
  // A cookies.sqlite that is plain text stops the run with a usage error.
  test::WriteText(profile.File("cookies.sqlite"), "not a database");
  const Result r = Run({"list", "10001", "--cookies", ZENTROW_TEST_DATA "/cli/testdata/cookies.txt",
                        "--cookies-from-browser", "firefox:" + profile.path().string()});
  EXPECT_EQ(r.status, CLI_USAGE);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("error: cannot read " + profile.File("cookies.sqlite").string()), std::string::npos) << r.err;
  // The cookie file given beside the profile was not imported either: nothing was stored, nothing
  // was written and nothing was fetched.
  EXPECT_EQ(net::GetCookieText(u"http://photo.example.com/"), u"");
  EXPECT_EQ(work_.Read("cookies.txt").find("cli-cookie"), std::string::npos);
  EXPECT_TRUE(web_.Requests().empty());
}

TEST_F(CliTest, ASavePathThatCannotBeMadeIsAnError) {
  // A regular file named "file" stands where the save path needs a folder, so "file/sub" cannot be
  // made.
  save_.Write("file", "x");
  const Result r = Run({"download", "10001", "--albums", "1", "--save-path", save_.File("file/sub").string()});
  EXPECT_EQ(r.status, CLI_USAGE);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("message: 请检测设置的保存路径是否有误\n"), std::string::npos) << r.err;
  // The site's own message about the save path comes first, then the command line's error saying
  // the download did not start.
  EXPECT_NE(r.err.find("error: the download did not start\n"), std::string::npos) << r.err;
}

// ---- the real binary ----------------------------------------------------------------

std::string Quoted(const std::string& arg) {
  // Wraps the argument in single quotes for the shell; each quote inside becomes '\''. For
  // example, it's becomes 'it'\''s'.
  std::string q = "'";
  for (char ch : arg) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

class BinaryTest : public ::testing::Test {
 protected:
  // `environment`: env(1)'s words: "-u NAME" to unset, then "NAME=value" to set.
  Result Run(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    std::string command = Quoted(ZENTROW_CLI_PATH) + " --work-dir " + Quoted(work_.path().string());
    if (!environment.empty()) {
      std::string env = "env";
      // Words starting with "-" (such as "-u") are left unquoted so env reads them as options;
      // names, values and assignments are quoted.
      for (const auto& word : environment) env += " " + (word.starts_with("-") ? word : Quoted(word));
      command = env + " " + command;
    }
    return RunCommand(command, args);
  }
  // Without --work-dir, in an environment of nothing but PATH, HOME (a folder of the test's)
  // and `environment`.
  Result RunAtHome(const std::string& environment, const std::vector<std::string>& args) {
    // env -i empties the environment first. `environment` is pasted in unquoted, so callers quote
    // the values in it themselves.
    return RunCommand("env -i PATH=/usr/bin:/bin HOME=" + Quoted(home_.path().string()) + " " + environment + " " +
                          Quoted(ZENTROW_CLI_PATH),
                      args);
  }
  Result RunCommand(std::string command, const std::vector<std::string>& args) {
    for (const auto& arg : args) {
      command += ' ';
      command += Quoted(arg);
    }
    const std::string out = streams_.File("out").string();
    const std::string err = streams_.File("err").string();
    // Standard input comes from /dev/null so no run waits for an answer. The two output streams go
    // to files in streams_ and are read back afterwards.
    const int raw = std::system((command + " >" + Quoted(out) + " 2>" + Quoted(err) + " </dev/null").c_str());
    Result r;
    // A run that did not exit normally gets the status -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = streams_.Read("out");
    r.err = streams_.Read("err");
    return r;
  }
  // The settings file in the working folder, read as raw bytes so runs can be compared byte for
  // byte.
  std::string SoftDat() { return work_.Read("soft.dat"); }

  TempDir work_, streams_, home_;
};

TEST_F(BinaryTest, HelpDocumentsCommandsOptionsKeysAndStatuses) {
  const Result r = Run({"--help"});
  EXPECT_EQ(r.status, 0);
  // Each text must occur somewhere in --help's output: the commands, options, settings keys,
  // switches, output prefixes, exit statuses and an example.
  for (const char* text :
       {"list ADDRESS", "download ADDRESS", "settings [--category N] [KEY=VALUE ...]", "--json", "--category N",
        "--subkind K", "--albums LIST", "--save-path DIR", "--cookies FILE", "--cookies-from-browser BROWSER[:PROFILE]",
        "firefox, librewolf, waterfox, chromium\n                   or chrome", "--cookie-domains all", "cookies:",
        "--yes", "--work-dir DIR", "threads=1-15",
        "timeout=", "min-size=", "max-size=", "file-prefix=", "file-suffix=", "replace-from=", "replace-with=",
        "folder-prefix=", "folder-suffix=", "base-name=描述|序号|网址", "album-folder=相册名|无", "fix-format",
        "fix-order", "source-names", "list-only", "open-folder", "main-pictures", "skip-downloaded", "yupoo-big",
        "description-pictures", "参数错误", "Exit status", "  0  done", "  1  the listing found no album",
        "  2  usage error", "  3  some pictures could not be saved", "status:", "message:", "question:", "login:",
        "  20 Topit", "--input-file, -i FILE", "--save-list FILE", "--from-list FILE", "--export-list FORMAT:FILE",
        "--aria2-rpc URL", "--aria2-secret TOKEN", "  4  a page of the site could not be read", "input:",
        "--input-file friends.txt"}) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }
  // -h after a command prints the same help as --help on its own.
  EXPECT_EQ(Run({"list", "1", "-h"}).out, r.out);
  EXPECT_EQ(Run({"--version"}).out, "zentrow-cli 0.1.0\n");
}

// The names a line of --help gives: options ("--work-dir"), keys ("max-size=", and the
// summary's "saved="), hyphenated words (the switches) and the prefix that starts a line
// ("  save-path: "). (A hand-made scan: GCC 12's <regex> does not build warning-free in
// the sanitizer builds.)
void NamesOfHelpLine(const std::string& line, std::set<std::string>& names) {
  // Only lowercase letters start or continue a name; `word` marks the characters that, standing
  // just before a run, show it is the middle of a longer word.
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto word = [&](char c) { return lower(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
  size_t i = 0;
  // A line indented by two spaces with a lowercase word and then ": " names an output prefix. For
  // "  save-path: x", end stops at the ':' (index 11), and substr(2, 10) gives "save-path:".
  if (line.starts_with("  ") && line.size() > 2 && lower(line[2])) {
    size_t end = 2;
    while (end < line.size() && (lower(line[end]) || line[end] == '-')) ++end;
    if (end + 1 < line.size() && line[end] == ':' && line[end + 1] == ' ') {
      names.insert(line.substr(2, end - 1));
      // Scanning resumes after the prefix's colon, so "save-path" is not taken a second time as a
      // hyphenated word.
      i = end + 1;
    }
  }
  while (i < line.size()) {
    if (!lower(line[i]) && line[i] != '-') {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < line.size() && (lower(line[end]) || line[end] == '-')) ++end;
    std::string run = line.substr(i, end - i);
    // Options: "--" followed by a lowercase letter. A bare "-" or "--" is no name.
    if (run.size() > 2 && run.starts_with("--") && lower(run[2])) {
      names.insert(run);
    } else if ((i == 0 || !word(line[i - 1])) && lower(run[0])) {
      if (end < line.size() && line[end] == '=') {
        // A run followed by "=" is a settings key, kept with its "=": "threads=1-15" gives
        // "threads=".
        names.insert(run + "=");
      } else {
        while (run.back() == '-') run.pop_back();
        // Trailing hyphens are trimmed, and only runs still holding a hyphen are kept, such as
        // "yupoo-big". Plain words like "list" are left out.
        if (run.find('-') != std::string::npos) names.insert(run);
      }
    }
    i = end;
  }
}

// The manual page says what --help says: every option, settings key, switch and output
// prefix it names, and every category.
TEST_F(BinaryTest, TheManualPageCoversWhatTheHelpNames) {
  std::string page = test::ReadFile(ZENTROW_TEST_DATA "/../docs/zentrow-cli.1");
  ASSERT_FALSE(page.empty());
  // The manual page writes hyphens as "\-", so they become "-" before the names are looked for.
  for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) page.replace(at, 2, 1, '-');

  // The names of every line, and the category list's names.
  std::set<std::string> names;
  std::istringstream lines(Run({"--help"}).out);
  bool categories = false;
  for (std::string line; std::getline(lines, line);) {
    if (categories) {
      // Every line after "Categories:" is a category line. Its first five characters are the
      // indent and the number, so the rest is the name.
      names.insert(line.substr(5));  // "  %2d name"
      continue;
    }
    // Set on the heading line, so only the lines after it are read as categories.
    categories = line == "Categories:";
    NamesOfHelpLine(line, names);
  }
  for (const char* sample : {"--work-dir", "max-size=", "yupoo-big", "save-path:", "Topit"}) {
    // A sample of each kind of name shows the scan found what the list is made of, so an empty set
    // cannot pass.
    EXPECT_EQ(names.count(sample), 1u) << sample;  // what the list is made of
  }
  for (const std::string& name : names) EXPECT_NE(page.find(name), std::string::npos) << name;
}

TEST_F(BinaryTest, SettingsChangeAndPersist) {
  // 39 characters, one more than file-prefix keeps; the output shows the first 38.
  const std::string longPrefix(39, 'x');
  const Result changed = Run({"settings", "--category", "5", "threads=3", "timeout=12", "min-size=10",
                              "file-prefix=" + longPrefix, "replace-from=a|b", "base-name=number",
                              "album-folder=无", "fix-order=on", "open-folder=off"});
  ASSERT_EQ(changed.status, 0) << changed.err;
  // The output lists the keys that were set, with "number" shown by its Chinese name 序号, and also
  // keys that were not set, at their values.
  for (const std::string& line : std::vector<std::string>{"threads=3\n", "timeout=12\n", "min-size=10\n", "max-size=0\n",
                                 "file-prefix=" + longPrefix.substr(0, 38) + "\n", "replace-from=a|b\n",
                                 "base-name=序号\n", "album-folder=无\n", "fix-order=on\n", "open-folder=off\n",
                                 "fix-format=off\n"}) {
    EXPECT_NE(changed.out.find(line), std::string::npos) << line;
  }
  EXPECT_NE(changed.err.find("site: SiteIndex 5: 56网\n"), std::string::npos) << changed.err;
  EXPECT_NE(changed.err.find("note: file-prefix cut to its first 38 characters"), std::string::npos);

  // A second run shows the change; the file holds it where the desktop program reads it.
  EXPECT_EQ(Run({"settings", "--category", "5"}).out, changed.out);
  const std::string file = SoftDat();
  // The settings file has a fixed size; the two bytes below are read at the offsets the existing
  // comments name.
  ASSERT_EQ(file.size(), 19808u);
  EXPECT_EQ(static_cast<unsigned char>(file[5 * 8 + 4]), 3);    // slot 5 thread count
  EXPECT_EQ(static_cast<unsigned char>(file[192 + 5 * 484 + 482]), 1);  // slot 5 base-name choice
  // Category 4 kept its own threads=5 and open-folder=on: settings are held per category.
  const Result other = Run({"settings", "--category", "4"});
  EXPECT_NE(other.out.find("threads=5\n"), std::string::npos);
  EXPECT_NE(other.out.find("open-folder=on\n"), std::string::npos);

  // English and Chinese choice names, and the defaults back.
  const Result back = Run({"settings", "--category", "5", "base-name=描述", "album-folder=album-name"});
  EXPECT_NE(back.out.find("base-name=描述\n"), std::string::npos);
  EXPECT_NE(back.out.find("album-folder=相册名\n"), std::string::npos);
}

TEST_F(BinaryTest, WithoutWorkDirTheDataFolderIsTheWorkingFolder) {
  const fs::path home = home_.path();
  // The data folder is chosen in this order: ZENTROW_HOME, then XDG_DATA_HOME plus "zentrow", then
  // "~/.local/share/zentrow".
  const struct {
    const char* name;
    std::string environment;
    fs::path folder;
  } cases[] = {
      {"by default", "", home / ".local/share/zentrow"},
      {"XDG_DATA_HOME", "XDG_DATA_HOME=" + Quoted((home / "data").string()), home / "data/zentrow"},
      {"ZENTROW_HOME first",
       "XDG_DATA_HOME=" + Quoted((home / "data").string()) + " ZENTROW_HOME=" + Quoted((home / "mine").string()),
       home / "mine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = RunAtHome(c.environment, {"settings", "--category", "3", "threads=7"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The data folder is made readable by its owner only.
    EXPECT_EQ(Mode(c.folder), 0700u);
    EXPECT_EQ(FileSize(c.folder / "soft.dat"), 19808);
    // The next run reads the same file.
    EXPECT_NE(RunAtHome(c.environment, {"settings", "--category", "3"}).out.find("threads=7\n"), std::string::npos);
  }

  // A regular file under home, used as the parent of the data folder so that the folder cannot be
  // made.
  home_.Write("file", "");
  const std::string blocked = (home / "file/zentrow").string();
  const Result r = RunAtHome("ZENTROW_HOME=" + Quoted(blocked), {"settings"});
  EXPECT_EQ(r.status, CLI_USAGE);
  EXPECT_EQ(r.out, "");
  // The whole of standard error is this one line: it names the path that is not a folder and the
  // two ways of choosing another.
  EXPECT_EQ(r.err, "error: cannot use the data folder " + blocked + ": " + (home / "file").string() +
                       " is not a folder (ZENTROW_HOME or --work-dir chooses another)\n");
}

// A first download without --save-path goes to Trelvik/ in the pictures folder as
// user-dirs.dirs names it; with --work-dir everything stays in the working folder.
TEST_F(BinaryTest, AFirstDownloadGoesToThePicturesFolderUnlessAWorkDirIsGiven) {
  test::FakeWeb web;
  std::string error;
  ASSERT_TRUE(web.LoadManifest(ZENTROW_TEST_DATA "/sites/56/manifest.txt", &error)) << error;
  // The trailing "*" lets every picture address on that host get the same reply.
  web.Get("http://p1.56img.com/*", std::string("\xFF\xD8 a 56 picture"));
  const std::string album = "http://photo.56.com/photo/album/index.php?user=lanlan&perPage=20";
  // XDG_CONFIG_HOME points at home_, so this file names the pictures folder as 图片 under the test's
  // HOME.
  home_.Write("user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/图片\"\n");
  const std::string environment =
      "http_proxy=" + web.ProxyAddress() + " XDG_CONFIG_HOME=" + Quoted(home_.path().string());

  const Result first = RunAtHome(environment, {"download", album, "--albums", "1"});
  ASSERT_EQ(first.status, 0) << first.err;
  // With no save path set and no --work-dir, saves go to a Trelvik folder in the pictures folder.
  const std::string pictures = (home_.path() / "图片/Trelvik/").string();
  EXPECT_NE(first.err.find("save-path: " + pictures + "\n"), std::string::npos) << first.err;
  EXPECT_EQ(test::ReadFile(pictures + "lanlan/旅行/断桥.jpg"), "\xFF\xD8 a 56 picture");

  // With --work-dir the same download lands in the working folder, and the settings file is made
  // there too.
  const Result given = RunAtHome(environment, {"--work-dir", work_.path().string(), "download", album, "--albums", "1"});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(work_.Read("lanlan/旅行/断桥.jpg"), "\xFF\xD8 a 56 picture");
  EXPECT_TRUE(fs::exists(work_.File("soft.dat")));
}

// The browsers' profiles are found under the home folder; what is not there is named.
TEST_F(BinaryTest, BrowserProfilesFoundUnderHome) {
  TempDir home;
  // profiles.ini names abc.default-release as the default, so "firefox" without a profile name
  // takes it.
  test::WriteText(home.File(".mozilla/firefox/profiles.ini"),
                  "[Install4F96D1932A9F858E]\nDefault=abc.default-release\n\n"
                  "[Profile0]\nName=default-release\nIsRelative=1\nPath=abc.default-release\n\n"
                  "[General]\nVersion=2\n");
  test::WriteFirefoxCookies(home.File(".mozilla/firefox/abc.default-release/cookies.sqlite"),
                            {{".weibo.com", "SUB", "from-home"}});
  const std::string profile = home.File(".mozilla/firefox/abc.default-release").string();
  const std::string homeVariable = "HOME=" + home.path().string();
  const Result r = Run({"settings", "--cookies-from-browser", "firefox"}, {homeVariable});
  EXPECT_EQ(r.status, 0) << r.err;
  // The .weibo.com cookie is counted for the category whose domains include it.
  EXPECT_NE(r.err.find("cookies: firefox profile " + profile + "\ncookies: 1 for 新浪博客/新浪微博\n"),
            std::string::npos)
      << r.err;
  // The imported cookie is stored as a tab-separated line with its domain, flags, expiry, name and
  // value.
  EXPECT_NE(work_.Read("cookies.txt").find(".weibo.com\tTRUE\t/\tFALSE\t4102444800\tSUB\tfrom-home\n"),
            std::string::npos);

  // A Chromium profile whose values need the keyring's key, on a machine without a desktop
  // session: the keyring cannot be asked.
  test::WriteChromiumCookies(home.File(".config/chromium/Default/Cookies"),
                             {{".weibo.com", "SUB", "from-chromium", 4102444800, "/", false, false, "v11"}});
  // With the session's variables unset and the runtime folder pointing at a path that does not
  // exist, the desktop keyring cannot be reached.
  const std::vector<std::string> noSession = {"-u", "XDG_CONFIG_HOME", "-u", "DBUS_SESSION_BUS_ADDRESS", "-u", "DISPLAY",
                                              "-u", "WAYLAND_DISPLAY", homeVariable,
                                              "XDG_RUNTIME_DIR=" + home.File("no-runtime").string()};
  const struct {
    std::string spec;
    std::string error;
  } failures[] = {
      {"chrome", "error: no chrome profiles found (looked in " + home.File(".config/google-chrome").string()},
      {"firefox:work", "error: firefox has no profile 'work' (it has default-release)\n"},
      {"chromium", "error: the cookies of chromium are encrypted with a key kept in the desktop keyring, which could "
                   "not be read: "},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.spec);
    const Result failed = Run({"list", "1", "--cookies-from-browser", f.spec}, noSession);
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find(f.error), std::string::npos) << failed.err;
    // No failure imported the Chromium cookie into the working folder's store.
    EXPECT_EQ(work_.Read("cookies.txt").find("from-chromium"), std::string::npos);
  }
}

TEST_F(BinaryTest, RefusedSettingsLeaveTheFileAsItWas) {
  ASSERT_EQ(Run({"settings", "threads=4"}).status, 0);
  // Settings as they stand after a run that was accepted, kept for comparison with the file after
  // every refused case.
  const std::string before = SoftDat();
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"threads=0"}, "参数错误"},
      {{"threads=16"}, "参数错误"},
      {{"timeout=9"}, "参数错误"},
      {{"threads=5", "timeout=5"}, "参数错误"},
      {{"threads=abc"}, "参数错误"},
      {{"max-size=70000"}, "参数错误"},
      {{"base-name=名字"}, "unknown base-name"},
      {{"fix-format=yes"}, "fix-format takes on or off"},
      {{"colour=red"}, "unknown settings key 'colour'"},
      {{"threads"}, "expected KEY=VALUE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args{"settings"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    // After each refusal the settings file is byte for byte what it was before.
    EXPECT_EQ(SoftDat(), before);
  }
  // The accepted threads=4 survives all the refused runs.
  EXPECT_NE(Run({"settings"}).out.find("threads=4\n"), std::string::npos);
}

}  // namespace
}  // namespace zentrow
