// zentrow-cli beyond one address: an input file of many addresses, a listing kept in a
// download file and downloaded later without listing, pictures exported for Thunder or
// aria2 and handed to an aria2 daemon. In-process runs over a test site table, and runs of
// the real binary over the 56 site's fixtures with the real aria2c.
#include "cli/batch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "cli/cli.h"
#include "engine/download_file.h"
#include "engine/main_state.h"
#include "net/cookies.h"
#include "net/http.h"
#include "support/fake_web.h"
#include "support/loopback_aria2.h"
#include "support/loopback_nginx.h"
#include "support/temp_dir.h"
#include "toolkit/codepage.h"

namespace zentrow {
namespace {

namespace fs = std::filesystem;
using test::FakeReply;
using test::Str;
using test::TempDir;

// What one run of the command line left behind: its exit status, which stays -1 until set, and all
// it wrote to standard output and to standard error.
struct Result {
  int status = -1;
  std::string out, err;
};

// True when `part` occurs anywhere in `text`. Messages are looked for inside the whole of standard
// error, so the other lines around them do not matter.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The files under `root` with their bytes, by path relative to it; Zentrow's bookkeeping
// beside the pictures (journal, marker, list files) left out.
std::map<std::string, std::string> Pictures(const fs::path& root) {
  // A std::map keeps its keys sorted, so two trees compare equal exactly when they hold the same
  // relative paths with the same bytes.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    // Folders are skipped as entries of their own, since only regular files pass. So are the named
    // bookkeeping files and every .lst file, which lets a tree made by aria2c be compared with one
    // Zentrow made.
    if (!entry.is_regular_file() || name == ".zentrow-saved" || name == "pic.vrk" || entry.path().extension() == ".lst")
      continue;
    // The key is the path below `root`, for example "lanlan/旅行/a.jpg"; the value is the file's
    // whole content.
    files[fs::relative(entry.path(), root).string()] = test::ReadFile(entry.path());
  }
  return files;
}

// Each picture's bytes end with its own path, so a picture saved under another picture's name
// shows up as a difference. For example, PictureBody("c/1.jpg") ends in " picture c/1.jpg".
std::string PictureBody(const std::string& path) { return Str("\xFF\xD8\xFF picture ", path); }

// Category 0 lists an account "K" from "http://list.example.com/K": one album a line,
// "name|picture|picture...", a picture's alternative after "^". The photo reader queues
// each picture with a Referer. The account's number (the text after the last "/") is the
// owner folder.
class BatchTest : public ::testing::Test {
 protected:
  // Every fetch goes through the fake web's proxy. The cookie store is one instance for the whole
  // process, so it is emptied before each test.
  void SetUp() override {
    net::SetProxy(web_.ProxyAddress());
    net::CookieStore::Instance().ClearAll();
    // 10001 has two albums. The second picture of 春天 carries an alternative after "^", which the
    // photo reader below turns into a second address.
    Account("10001", "春天|a/1.jpg|a/2.jpg^a/alt.jpg\n夏天|b/1.jpg\n");
    Account("10002", "秋天|c/1.jpg\n");
    Account("10003", "冬天|d/1.jpg|d/missing.jpg\n");  // its second picture cannot be had
    // Account "0" answers with an empty page, so its listing adds no album. The runs below use it
    // to get the no-album status.
    Account("0", "");
    // Only these six pictures are served. d/missing.jpg is not among them, which is why 冬天 ends
    // with failed=1.
    for (const char* picture : {"a/1.jpg", "a/2.jpg", "a/alt.jpg", "b/1.jpg", "c/1.jpg", "d/1.jpg"})
      web_.Get(Str("http://photo.example.com/", picture), PictureBody(picture));
    // The listing reader for category 0. It sets the empty message and the owner folder, fetches
    // the account's page, and adds one album row for each non-empty line.
    sites_[SITE_QQ].listing = [](MainState& s, Text text, ListingOutcome& outcome) {
      outcome.emptyMessage = u"没有相册";
      const Text account = text.substr(text.rfind(u'/') + 1);
      // The owner folder is why the saved albums land under "10001/春天/" and not directly under the
      // save path.
      s.ownerFolder = account;
      net::UrlRequest request(u"http://list.example.com/" + account, Text(), 5000);
      net::UrlResponse response;
      // A page that cannot be fetched leaves the listing with no album rows at all.
      if (!net::Fetch(request, response)) return;
      Text page;
      net::GetText(response, page, net::DM_UTF8);
      // Walks the page line by line. When no newline follows, `end` is npos, substr takes the rest
      // of the page, and `at` jumps to the end so the loop stops.
      for (size_t at = 0; at < page.size();) {
        const size_t end = page.find(u'\n', at);
        const Text line = page.substr(at, end - at);
        at = end == Text::npos ? page.size() : end + 1;
        ST_PERLISTRECORD album;
        album.name = line.substr(0, line.find(u'|'));
        // The whole line is kept as the list address so the photo reader can split it into the
        // pictures again.
        album.listAddress = line;
        // Blank lines add no row, so a page holding only "\n" or nothing lists no album.
        if (!line.empty()) AddAlbumRow(album, s);
      }
    };
    // The photo reader queues one item for each "|"-separated part after the album name, numbering
    // them from 1 in the order they stand.
    sites_[SITE_QQ].photos = [](MainState& s, int albumIndex) {
      ST_PERLISTRECORD album;
      ASSERT_TRUE(s.albums.Get(albumIndex, album));
      TextList parts;
      // parts[0] is the album's name, which is why the loop below starts at 1.
      SplitN(album.listAddress, u"|", CountOf(album.listAddress, u"|"), parts);
      for (size_t i = 1; i < parts.size(); ++i) {
        Text entry = u"http://photo.example.com/" + parts[i];
        const size_t caret = entry.find(u'^');
        if (caret != Text::npos) entry.replace(caret, 1, u"\r\nhttp://photo.example.com/");
        // The item's name is "p" followed by its position, giving the p1.jpg and p2.jpg files the
        // expectations read. Every item is sent with the same Referer line.
        AddPictureItem(s, entry, u"p" + NumberText(static_cast<long long>(i)), u"Referer: http://list.example.com/\r\n",
                       albumIndex);
      }
    };
  }
  // Undoes the proxy so later tests in the process do not send their fetches to a fake web that is
  // gone.
  void TearDown() override { net::SetProxy(""); }

  // Serves an account's album lines as UTF-8 text, so the listing reader's GetText call sees the
  // Chinese names intact.
  void Account(const std::string& number, const std::string& albums) {
    FakeReply reply;
    reply.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    reply.body = albums;
    web_.Get(Str("http://list.example.com/", number), reply);
  }

  // Prepends the working folder so settings and cookies stay in this test's temporary folder.
  // `typed` becomes standard input. The two false flags mark neither standard error nor standard
  // input as a terminal.
  Result Run(std::vector<std::string> args, const std::string& typed = "") {
    args.insert(args.begin(), {"--work-dir", work_.path().string()});
    std::ostringstream out, err;
    std::istringstream in(typed);
    const CliIo io{out, err, in, false, false};
    Result r;
    r.status = RunCli(args, sites_, io);
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  // Counts the fake web's requests for the listing pages; the pictures are counted separately on
  // the next line.
  size_t ListingRequests() const { return web_.RequestsTo("http://list.example.com/").size(); }
  size_t PictureRequests() const { return web_.RequestsTo("http://photo.example.com/").size(); }
  // The save path as UTF-8 text. The expectations append "10001/春天/" straight onto it.
  std::string Save() const { return ToUtf8(save_.text()); }

  TempDir work_, save_;
  test::FakeWeb web_;
  // Value-initialised: only category 0, set up in SetUp, has readers.
  SiteTable sites_{};
};

// ---- many addresses -----------------------------------------------------------------------

TEST_F(BatchTest, AnInputFileDoesEachAddressInTurnAndEndsWithTheWorstStatus) {
  // One comment line, one blank line, one address padded with spaces and ending in "\r", one line
  // that is no address, and 10003. The comment and the blank line are not counted among the
  // entries.
  work_.Write("friends.txt",
              "# a weekly backup: three friends\n"
              "10001\n"
              "\n"
              "  http://user.qzone.qq.com/10002  \r\n"
              "not an address\n"
              "10003\n");
  const std::string file = work_.File("friends.txt").string();
  const Result r = Run({"download", "--input-file", file, "--save-path", save_.path().string()});
  // The listing that has no address outranks everything else that happens in this run.
  EXPECT_EQ(r.status, CLI_USAGE) << r.err;  // the line that is no address
  // Album numbers start again at 0001 for each address. 10003 ends with saved=1 and failed=1
  // because d/missing.jpg is not served.
  EXPECT_EQ(r.out, Str("0001\t春天\tqueued=2\tsaved=2\tfailed=0\t", Save(), "10001/春天/\n",
                       "0002\t夏天\tqueued=1\tsaved=1\tfailed=0\t", Save(), "10001/夏天/\n",
                       "0001\t秋天\tqueued=1\tsaved=1\tfailed=0\t", Save(), "10002/秋天/\n",
                       "0001\t冬天\tqueued=2\tsaved=1\tfailed=1\t", Save(), "10003/冬天/\n"));
  // Each address is announced before its own lines, counted among the four entries.
  const size_t first = r.err.find("input: 1/4 10001\nsite: SiteIndex 0: ");
  const size_t second = r.err.find("input: 2/4 http://user.qzone.qq.com/10002\nsite: ");
  const size_t bad = r.err.find(Str("error: ", file, " line 5: 'not an address' is no address"));
  const size_t fourth = r.err.find("input: 4/4 10003\nsite: ");
  // npos is the largest size_t, so any earlier marker that is missing breaks the chain of <
  // comparisons. The last one is checked against npos directly.
  EXPECT_TRUE(first < second && second < bad && bad < fourth && fourth != std::string::npos) << r.err;
  // The entry that is no address gets its error line but no "input: 3/4" announcement.
  EXPECT_FALSE(Has(r.err, "input: 3/4"));
  EXPECT_EQ(test::ReadFile(save_.File("10002/秋天/p1.jpg")), PictureBody("c/1.jpg"));
  // Three listings for four entries: the line that is no address is never fetched.
  EXPECT_EQ(ListingRequests(), 3u);

  // The worst status of all: 2 (above), then 4, 3, 1, 0; "-" reads standard input.
  const struct {
    std::string lines;
    int status;
  } runs[] = {
      {"10002\n", CLI_DONE},
      {"0\n10002\n", CLI_NO_ALBUM},
      {"10003\n0\n# only a comment after\n", CLI_PICTURES_FAILED},
      {"# nothing but comments\n\n", CLI_NO_ALBUM},
  };
  // Row by row: 10002 alone is done. "0" gives no album, which outranks done. 10003's failed
  // picture (3) outranks the no album that follows it. Comments and blank lines alone leave no
  // entry and end with no album.
  for (const auto& run : runs) {
    SCOPED_TRACE(run.lines);
    // "-" as the input file reads the addresses from standard input, here the lines typed by the
    // case.
    const Result each = Run({"download", "-i", "-", "--save-path", save_.path().string()}, run.lines);
    EXPECT_EQ(each.status, run.status) << each.err;
  }
  // The order, worst first, is usage (2), page failed (4), pictures failed (3), no album (1), done
  // (0). These pairs check each step of it.
  EXPECT_EQ(WorstStatus(CLI_PICTURES_FAILED, CLI_PAGE_FAILED), CLI_PAGE_FAILED);
  EXPECT_EQ(WorstStatus(CLI_USAGE, CLI_PAGE_FAILED), CLI_USAGE);
  EXPECT_EQ(WorstStatus(CLI_NO_ALBUM, CLI_PICTURES_FAILED), CLI_PICTURES_FAILED);
  EXPECT_EQ(WorstStatus(CLI_DONE, CLI_NO_ALBUM), CLI_NO_ALBUM);

  // list takes an input file too.
  const Result listed = Run({"list", "-i", "-"}, "10001\n10002\n");
  EXPECT_EQ(listed.status, CLI_DONE) << listed.err;
  // The rows of each address follow the previous one's, and each address numbers its albums from
  // 0001 again.
  EXPECT_EQ(listed.out, "0001\t春天\t未知\t\n0002\t夏天\t未知\t\n0001\t秋天\t未知\t\n");
}

// ---- a listing kept for later ------------------------------------------------------------------

TEST_F(BatchTest, AListingSavedTodayIsDownloadedTomorrowWithoutListingRequest) {
  const std::string file = work_.File("kept.json").string();
  // list with --save-list keeps the listing in a download file beside printing it.
  const Result listed = Run({"list", "10001", "--save-list", file});
  ASSERT_EQ(listed.status, CLI_DONE) << listed.err;
  EXPECT_EQ(listed.out, "0001\t春天\t未知\t\n0002\t夏天\t未知\t\n");
  EXPECT_TRUE(Has(listed.err, Str("note: 2 albums kept in ", file, "\n"))) << listed.err;
  DownloadFileError error;
  // Reading the kept file back shows what it holds: the category, the address it was listed from,
  // the owner folder and one entry for each album.
  std::optional<DownloadFile> kept = ReadDownloadFile(FromUtf8(file), error);
  ASSERT_TRUE(kept) << error.English(file);
  EXPECT_EQ(kept->siteIndex, SITE_QQ);
  EXPECT_EQ(kept->key, u"10001");
  // The owner folder is kept with a trailing "/", although the listing reader set it to "10001".
  EXPECT_EQ(kept->ownerFolder, u"10001/");
  ASSERT_EQ(kept->albums.size(), 2u);
  // Straight after listing, every album in the file is ticked.
  EXPECT_TRUE(kept->albums[0].ticked && kept->albums[1].ticked);

  // Untick the first album, as the window's export would keep it.
  kept->albums[0].ticked = false;
  ASSERT_TRUE(SaveDownloadFile(*kept, FromUtf8(file)));
  // Emptying the request log means ListingRequests at the end counts only what the two downloads
  // from the file did.
  web_.ClearRequests();
  // Without --albums, a download from the file takes only the ticked albums, so 春天 is left out.
  const Result ticked = Run({"download", "--from-list", file, "--save-path", save_.path().string()});
  EXPECT_EQ(ticked.status, CLI_DONE) << ticked.err;
  EXPECT_EQ(ticked.out, Str("0002\t夏天\tqueued=1\tsaved=1\tfailed=0\t", Save(), "10001/夏天/\n"));
  EXPECT_TRUE(Has(ticked.err, Str("note: 2 albums from ", file, ", 1 ticked\n"))) << ticked.err;
  EXPECT_TRUE(Has(ticked.err, "site: SiteIndex 0: QQ空间/QQ群/腾讯微博 (QQ空间相册)\n")) << ticked.err;

  // --albums names others, by their numbers in the file.
  const Result chosen = Run({"download", "--from-list", file, "--albums", "1", "--save-path", save_.path().string()});
  EXPECT_EQ(chosen.status, CLI_DONE) << chosen.err;
  EXPECT_EQ(chosen.out, Str("0001\t春天\tqueued=2\tsaved=2\tfailed=0\t", Save(), "10001/春天/\n"));
  EXPECT_EQ(test::ReadFile(save_.File("10001/春天/p2.jpg")), PictureBody("a/2.jpg"));
  // Neither download from the file fetched a listing page.
  EXPECT_EQ(ListingRequests(), 0u);
}

// ---- pictures for other download programs ------------------------------------------------------

// The Thunder list of every walked picture (an alternative on the entry's second line) and
// aria2's input file (the first address only); nothing is fetched, the folders and list
// files are made as with the list-only option.
TEST_F(BatchTest, ExportedListsHoldEveryPictureAndNothingIsFetched) {
  // The thunder: format writes the walked pictures' addresses to the file instead of saving the
  // pictures.
  const Result thunder =
      Run({"download", "10001", "--export-list", Str("thunder:", work_.File("all.lst").string()), "--save-path",
           save_.path().string()});
  EXPECT_EQ(thunder.status, CLI_DONE) << thunder.err;
  // The summary says exported= where a download says saved=.
  EXPECT_EQ(thunder.out, Str("0001\t春天\tqueued=2\texported=2\tfailed=0\t", Save(), "10001/春天/\n",
                             "0002\t夏天\tqueued=1\texported=1\tfailed=0\t", Save(), "10001/夏天/\n"));
  // Four lines for three pictures: the alternative a/alt.jpg follows the entry for a/2.jpg. Every
  // line ends in "\r\n".
  EXPECT_EQ(work_.Read("all.lst"),
            "http://photo.example.com/a/1.jpg\r\nhttp://photo.example.com/a/2.jpg\r\nhttp://photo.example.com/a/alt.jpg\r\n"
            "http://photo.example.com/b/1.jpg\r\n");
  // The note counts pictures, 3, not the 4 lines written.
  EXPECT_TRUE(Has(thunder.err, Str("note: 3 pictures listed in ", work_.File("all.lst").string(), "\n"))) << thunder.err;
  // The album folder and its list file are made although no picture is saved.
  EXPECT_TRUE(fs::exists(save_.File("10001/夏天/夏天.lst")));
  EXPECT_EQ(PictureRequests(), 0u);

  // Many addresses into one list.
  const Result aria2 = Run({"download", "-i", "-", "--export-list", Str("aria2:", work_.File("all.txt").string()),
                            "--save-path", save_.path().string()},
                           "10002\n10003\n");
  // Done although d/missing.jpg is not served: nothing is fetched, so nothing fails.
  EXPECT_EQ(aria2.status, CLI_DONE) << aria2.err;
  const std::string referer = "  header=Referer: http://list.example.com/\n";
  // Each entry is the first address, then indented dir (the album folder without a trailing "/"),
  // out (the file name) and header lines. The entries of both accounts follow each other in the
  // order they were walked.
  EXPECT_EQ(work_.Read("all.txt"), Str("http://photo.example.com/c/1.jpg\n  dir=", Save(), "10002/秋天\n  out=p1.jpg\n", referer,
                                       "http://photo.example.com/d/1.jpg\n  dir=", Save(), "10003/冬天\n  out=p1.jpg\n", referer,
                                       "http://photo.example.com/d/missing.jpg\n  dir=", Save(), "10003/冬天\n  out=p2.jpg\n",
                                       referer));
  EXPECT_EQ(PictureRequests(), 0u);
}

// The daemon's calls as aria2 takes them; a daemon that refuses midway stops the walk, and
// the user learns how many were handed before.
TEST_F(BatchTest, ADaemonThatRefusesMidwayStopsTheWalk) {
  // `taken` answers as the daemon does when it accepts a download. `refused` is an HTTP 400 with
  // the daemon's error object.
  FakeReply taken, refused;
  taken.body = R"({"id":"1","jsonrpc":"2.0","result":"2089b05ecca3d829"})";
  refused.status = 400;
  refused.body = R"({"id":"2","jsonrpc":"2.0","error":{"code":1,"message":"Unauthorized"}})";
  // The first POST to the endpoint gets `taken` and the second gets `refused`. The second picture
  // of album 1 is therefore the one refused.
  web_.AddInTurn("POST", web_.DirectAddress("/jsonrpc"), {taken, refused});
  const Result r = Run({"download", "10001", "--aria2-rpc", web_.DirectAddress("/jsonrpc"), "--aria2-secret", "s3",
                        "--save-path", save_.path().string()});
  // A daemon's refusal ends the run with the page-failed status, not the pictures-failed one.
  EXPECT_EQ(r.status, CLI_PAGE_FAILED) << r.err;
  EXPECT_TRUE(Has(r.err, Str("error: the aria2 daemon at ", web_.DirectAddress("/jsonrpc"),
                             " refused aria2.addUri: Unauthorized (code 1); pictures handed to aria2 before it: 1\n")))
      << r.err;
  // Album 1 queued two pictures, but only the first was handed before the refusal stopped the
  // walk.
  EXPECT_TRUE(Has(r.out, "0001\t春天\tqueued=2\thanded=1\tfailed=0\t")) << r.out;
  const auto calls = web_.RequestsTo(web_.DirectAddress("/jsonrpc"));
  ASSERT_EQ(calls.size(), 2u);  // the second album was not read further
  // The first call sends the secret as "token:" plus the secret, as the first parameter. Then come
  // the list of addresses and the options naming the folder, the Referer header and the file name.
  EXPECT_TRUE(Has(calls[0].body, Str(R"("method":"aria2.addUri","params":["token:s3",["http://photo.example.com/a/1.jpg"],)",
                                     R"({"dir":")", Save(), R"(10001/春天","header":["Referer: http://list.example.com/"],"out":"p1.jpg"}])")))
      << calls[0].body;
  // Zentrow itself fetched no picture; handing to the daemon replaces fetching.
  EXPECT_EQ(PictureRequests(), 0u);
}

// Input that is not what it should be: a clear error, nothing downloaded.
TEST_F(BatchTest, BadInputIsRefusedAndNothingIsDownloaded) {
  // Three files that are not readable download files: a later version, JSON cut short, and JSON
  // without the format field.
  work_.Write("v2.json", R"({"format": "zentrow-download-file", "version": 2, "albums": []})");
  work_.Write("cut.json", R"({"format": "zentrow-download-file", "version": 1, "siteIndex": )");
  work_.Write("other.json", R"({"albums": []})");
  const std::string dir = work_.path().string() + "/";
  // A real aria2c daemon whose secret is "right", so the case giving "wrong" is refused before
  // anything is handed.
  test::LoopbackAria2 daemon;
  ASSERT_TRUE(daemon.StartDaemon("right", web_.ProxyAddress())) << daemon.Logs();
  // A port nobody listens on, for the daemon that cannot be reached.
  const std::string nobody = Str("http://127.0.0.1:", test::LoopbackNginx::FreePort(), "/jsonrpc");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string error;
  } cases[] = {
      {{"download", "--from-list", dir + "missing.json"}, CLI_USAGE, "missing.json: no such file; nothing downloaded"},
      {{"download", "--from-list", dir + "v2.json"}, CLI_USAGE, "v2.json is a download file of version 2; this zentrow-cli reads version 1"},
      {{"download", "--from-list", dir + "cut.json"}, CLI_USAGE, "cut.json is no download file: not JSON"},
      {{"download", "--from-list", dir + "other.json"}, CLI_USAGE, "other.json is no download file"},
      {{"download", "--input-file", dir + "missing.txt"}, CLI_USAGE, "cannot read the input file"},
      {{"download", "10001", "--aria2-rpc", daemon.Endpoint(), "--aria2-secret", "wrong"}, CLI_PAGE_FAILED,
       "refused aria2.addUri: Unauthorized (code 1); pictures handed to aria2 before it: 0"},
      {{"download", "10001", "--aria2-rpc", nobody}, CLI_PAGE_FAILED,
       Str("error: cannot reach the aria2 daemon at ", nobody)},
      {{"download", "10001", "--export-list", Str("aria2:", dir, "no/such/folder.txt")}, CLI_USAGE, "cannot write"},
      {{"download", "10001", "--export-list", "bogus:x"}, CLI_USAGE, "--export-list takes thunder:FILE or aria2:FILE"},
      {{"download", "10001", "--export-list", "thunder:"}, CLI_USAGE, "--export-list takes"},
      {{"download", "10001", "--aria2-rpc", "localhost:6800"}, CLI_USAGE, "--aria2-rpc takes the daemon's http://"},
      {{"download", "10001", "--aria2-secret", "x"}, CLI_USAGE, "--aria2-secret goes with --aria2-rpc"},
      {{"download", "10001", "--aria2-rpc", nobody, "--export-list", "thunder:x"}, CLI_USAGE, "do not go together"},
      {{"download", "10001", "--from-list", dir + "v2.json"}, CLI_USAGE, "an ADDRESS does not go with"},
      {{"download", "--from-list", dir + "v2.json", "--category", "1"}, CLI_USAGE, "no --category or --subkind"},
      {{"download", "--from-list", dir + "v2.json", "-i", "-"}, CLI_USAGE, "do not go together"},
      {{"list", "-i", "-", "--save-list", dir + "x.json"}, CLI_USAGE, "it does not go with --input-file"},
      {{"download", "10001", "--save-list", dir + "x.json"}, CLI_USAGE, "--save-list does not apply to this command"},
      {{"list", "10001", "--from-list", dir + "v2.json"}, CLI_USAGE, "--from-list does not apply to this command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> args = c.args;
    // Every case runs with a save path, so a refused run has a real folder in which it could have
    // saved.
    args.insert(args.end(), {"--save-path", save_.path().string()});
    // list runs drop the two words again, so they run with only their case's own options.
    if (args[0] == "list") args.resize(args.size() - 2);
    const Result r = Run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(Has(r.err, c.error)) << r.err;
    // Every refusal is reported on a line marked "error: ", whatever its status.
    EXPECT_TRUE(Has(r.err, "error: ")) << r.err;
  }
  // Across all the refused cases, not one picture was fetched or saved.
  EXPECT_EQ(PictureRequests(), 0u);
  EXPECT_FALSE(fs::exists(save_.File("10001/春天/p1.jpg")));
}

// ---- the real binary and the real aria2c --------------------------------------------------------

std::string Quoted(const std::string& arg) {
  // Wraps the argument in single quotes for the shell; each quote inside becomes '\''. For
  // example, it's becomes 'it'\''s'.
  std::string q = "'";
  for (char ch : arg) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

// The 56 fixture user lanlan's album page, shown 20 to a page.
constexpr char kAlbums56[] = "http://photo.56.com/photo/album/index.php?user=lanlan&perPage=20";

// The 56 user "lanlan" of the site fixtures, each picture with bytes of its own; its
// pictures are fetched with the page they were found on as Referer.
class Aria2Binary : public ::testing::Test {
 protected:
  void SetUp() override {
    // These tests need the real aria2c program on the machine and fail at once without it.
    ASSERT_TRUE(test::LoopbackAria2::Available()) << "aria2c is not installed (scripts/install-deps.sh)";
    std::string error;
    // The manifest serves the recorded 56 site pages. The pictures themselves are registered next,
    // each with its own bytes.
    ASSERT_TRUE(web_.LoadManifest(ZENTROW_TEST_DATA "/sites/56/manifest.txt", &error)) << error;
    for (const char* picture : {"1001/a.jpg", "1001/b.jpg", "1001/c.jpg", "1003/d.jpg"})
      web_.Get(Str("http://p1.56img.com/photo/", picture), PictureBody(picture));
  }

  // Runs the real binary through the shell. Its working folder is this test's, and http_proxy
  // sends its fetches to the fake web.
  Result Cli(const std::vector<std::string>& args) {
    std::string command = Str("http_proxy=", web_.ProxyAddress(), " ", Quoted(ZENTROW_CLI_PATH), " --work-dir ",
                              Quoted(work_.path().string()));
    for (const auto& arg : args) {
      command += ' ';
      command += Quoted(arg);
    }
    const std::string out = work_.File("out").string(), err = work_.File("err").string();
    // Standard input comes from /dev/null, so the binary never reads an answer. Its output goes to
    // files in the working folder and is read back after the run.
    const int raw = std::system(Str(command, " >", Quoted(out), " 2>", Quoted(err), " </dev/null").c_str());
    Result r;
    // A run that did not exit normally, for example one killed by a signal, gets the status -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = work_.Read("out");
    r.err = work_.Read("err");
    return r;
  }

  // Zentrow's own download of the two albums, for the trees to be compared with.
  std::map<std::string, std::string> OwnDownload() {
    // The same albums 1 and 3, downloaded by Zentrow itself into own_. The aria2c tree is compared
    // with this one.
    const Result own = Cli({"download", kAlbums56, "--albums", "1,3", "--save-path", own_.path().string()});
    EXPECT_EQ(own.status, CLI_DONE) << own.err;
    return Pictures(own_.path());
  }

  // Every picture aria2 fetched went with its page as Referer.
  void ExpectReferersSent() {
    // Called before OwnDownload: Zentrow's own fetches would enter the log too, and they would not
    // carry aria2's User-Agent.
    for (const auto& request : web_.RequestsTo("http://p1.56img.com/")) {
      // rfind(prefix, 0) == 0 tests that the Referer starts with the album page's address.
      EXPECT_EQ(request.Header("Referer").rfind("http://photo.56.com/photo/album/?do=Plist&did=", 0), 0u) << request.url;
      EXPECT_TRUE(Has(request.Header("User-Agent"), "aria2")) << request.url;
    }
  }

  test::FakeWeb web_;
  // work_ holds the working folder and the captured output; own_ receives Zentrow's own download;
  // handed_ receives what aria2c makes.
  TempDir work_, own_, handed_;
};

// A listing kept in a download file, walked tomorrow into aria2's input file: aria2c makes
// the tree Zentrow's own download makes (folders, names, bytes).
TEST_F(Aria2Binary, AnExportedInputFileMakesTheTreeOfZentrowsOwnDownload) {
  const std::string kept = work_.File("lanlan.json").string();
  // The listing is fetched once here and kept in the file, and the request log is emptied after
  // it.
  const Result listed = Cli({"list", kAlbums56, "--save-list", kept});
  ASSERT_EQ(listed.status, CLI_DONE) << listed.err;
  web_.ClearRequests();
  const std::string input = work_.File("aria2.txt").string();
  const Result exported = Cli({"download", "--from-list", kept, "--albums", "1,3", "--export-list", Str("aria2:", input),
                               "--save-path", handed_.path().string()});
  ASSERT_EQ(exported.status, CLI_DONE) << exported.err;
  // Album 1 walks three pictures into the input file.
  EXPECT_TRUE(Has(exported.out, "\tqueued=3\texported=3\tfailed=0\t")) << exported.out;
  EXPECT_TRUE(web_.RequestsTo("http://photo.56.com/photo/album/index.php").empty());  // no listing
  EXPECT_TRUE(web_.RequestsTo("http://p1.56img.com/").empty());                      // nothing fetched

  test::LoopbackAria2 aria2;
  // aria2c works through the input file against the fake web and must exit with 0.
  ASSERT_EQ(aria2.RunInputFile(input, web_.ProxyAddress()), 0) << aria2.Logs() << test::ReadFile(input);
  ExpectReferersSent();
  // Four fetches: three pictures of album 1 and one of album 3.
  EXPECT_EQ(web_.RequestsTo("http://p1.56img.com/").size(), 4u);
  const auto own = OwnDownload();
  EXPECT_EQ(own.size(), 4u);
  // Same paths and same bytes as Zentrow's own download, so the dir= and out= lines rebuild its
  // folders and names.
  EXPECT_EQ(Pictures(handed_.path()), own);
}

// The same albums handed to aria2c --enable-rpc with a secret.
TEST_F(Aria2Binary, PicturesHandedToADaemonMakeTheTreeOfZentrowsOwnDownload) {
  test::LoopbackAria2 aria2;
  // A real daemon started with the secret "s3cret", which the download below must give to be
  // accepted.
  ASSERT_TRUE(aria2.StartDaemon("s3cret", web_.ProxyAddress())) << aria2.Logs();
  const Result handed = Cli({"download", kAlbums56, "--albums", "1,3", "--aria2-rpc", aria2.Endpoint(), "--aria2-secret",
                             "s3cret", "--save-path", handed_.path().string()});
  ASSERT_EQ(handed.status, CLI_DONE) << handed.err;
  // Album 1 is named 旅行 and lands under the owner folder "lanlan/" in the save path.
  EXPECT_TRUE(Has(handed.out, Str("0001\t旅行\tqueued=3\thanded=3\tfailed=0\t", handed_.path().string(), "/lanlan/旅行/\n")))
      << handed.out;
  EXPECT_TRUE(Has(handed.out, "0003\t宠物\tqueued=1\thanded=1\tfailed=0\t")) << handed.out;
  EXPECT_TRUE(Has(handed.err, Str("note: 4 pictures handed to aria2 at ", aria2.Endpoint(), "\n"))) << handed.err;
  // The daemon downloads in the background; the test waits up to 60 seconds for it to finish
  // before it looks at the tree.
  ASSERT_TRUE(aria2.WaitIdle("s3cret", std::chrono::seconds(60))) << aria2.Logs();
  ExpectReferersSent();
  const auto own = OwnDownload();
  EXPECT_EQ(own.size(), 4u);
  EXPECT_EQ(Pictures(handed_.path()), own);
}

}  // namespace
}  // namespace zentrow
