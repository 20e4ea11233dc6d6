// What a download leaves for the next one: the marker, the record of saved pictures, folder
// and file names that stay apart, files replaced whole; and what it does when a site
// answers with faults.
#include <sys/file.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <set>

#include "engine/driver_fixture.h"

namespace zentrow {
namespace {

using namespace test;
using namespace std::chrono_literals;

std::string Utf16(TextView text) { return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2); }

std::string Address(int n) { return Str("http://photo.example.com/", n, ".jpg"); }

struct Rerun : Driver {
  void SetUp() override {
    Driver::SetUp();
    state->Settings().Naming(SITE_QQ).optionFlags = OPT_SKIP_DOWNLOADED;
  }
  size_t Fetched(const std::string& address) const { return web.RequestsTo(address).size(); }
  size_t FetchedPictures() const { return web.RequestsTo("http://photo.example.com/").size(); }
};

// QQ Zone and Topit hand over a full-size address with a preview behind it: the marker holds
// the first address alone, and the next run stops there.
TEST_F(Rerun, SkipOldStopsAtTheFirstAddressOfAnEntryWithAnAlternative) {
  state->Settings().Naming(SITE_QQ).baseName = BASE_ADDRESS;
  for (int i = 1; i <= 3; ++i) web.Get(Address(i), Picture('0' + i));
  const Text entry2 = FromUtf8(Address(2)) + u"\r\nhttp://preview.example.com/2.jpg";
  const Text entry3 = FromUtf8(Address(3)) + u"\r\nhttp://preview.example.com/3.jpg";
  albumSpecs = {u"a|" + entry2 + u"|" + entry3};
  ListAndDownload({0});
  EXPECT_EQ(ReadFile(AlbumFolder("a") / "pic.vrk"), Utf16(FromUtf8(Address(2))));

  // The album has grown by one picture at the front.
  albumSpecs = {u"a|" + FromUtf8(Address(1)) + u"\r\nhttp://preview.example.com/1.jpg|" + entry2 + u"|" + entry3};
  web.ClearRequests();
  ListAndDownload({0});
  EXPECT_EQ(FetchedPictures(), 1u);
  EXPECT_EQ(ui.summaries.back().queued, 1);
  EXPECT_EQ(ReadFile(AlbumFolder("a") / "pic.vrk"), Utf16(FromUtf8(Address(1))));
}

// A picture that failed keeps the old marker: the next run reaches it again.
TEST_F(Rerun, TheMarkerMovesOnlyWhenNothingOfTheAlbumFailed) {
  state->Settings().Naming(SITE_QQ).baseName = BASE_ADDRESS;  // a picture keeps its file across runs
  for (int i = 2; i <= 3; ++i) web.Get(Address(i), Picture('0' + i));
  albumSpecs = {FromUtf8(Str("a|", Address(2), "|", Address(3)))};
  ListAndDownload({0});
  ASSERT_EQ(ReadFile(AlbumFolder("a") / "pic.vrk"), Utf16(FromUtf8(Address(2))));

  // Two new pictures; the site fails the older of them this time.
  web.Get(Address(0), Picture('0'));
  FakeReply broken;
  broken.status = 500;
  web.Get(Address(1), broken);
  albumSpecs = {FromUtf8(Str("a|", Address(0), "|", Address(1), "|", Address(2), "|", Address(3)))};
  ListAndDownload({0});
  EXPECT_EQ(ui.summaries.back().failed, 1);
  EXPECT_EQ(ReadFile(AlbumFolder("a") / "pic.vrk"), Utf16(FromUtf8(Address(2))));

  web.Get(Address(1), Picture('1'));
  web.ClearRequests();
  ListAndDownload({0});
  EXPECT_EQ(Fetched(Address(1)), 1u);  // the lost picture comes now
  EXPECT_EQ(Fetched(Address(0)), 0u);  // what was saved is not fetched again
  EXPECT_EQ(ReadFile(AlbumFolder("a") / "1.jpg"), Picture('1'));
  EXPECT_EQ(ReadFile(AlbumFolder("a") / "pic.vrk"), Utf16(FromUtf8(Address(0))));
}

// A second run of the same albums fetches only what is not on disk as it was saved; a
// picture whose number now belongs to another address is fetched again.
TEST_F(Rerun, ASecondRunFetchesOnlyWhatIsMissingOrChanged) {
  state->Settings().Naming(SITE_QQ).optionFlags = 0;
  state->Settings().Naming(SITE_QQ).baseName = BASE_NUMBER;
  for (int i = 0; i <= 4; ++i) web.Get(Address(i), Picture('0' + i, 3000 + i));
  albumSpecs = {FromUtf8(Str("a|", Address(1), "|", Address(2), "|", Address(3), "|", Address(4)))};
  ListAndDownload({0});
  ASSERT_EQ(ui.summaries.back().saved, 4);

  web.ClearRequests();
  ListAndDownload({0});
  EXPECT_EQ(FetchedPictures(), 0u);
  EXPECT_EQ(ui.summaries.back().saved, 4);
  EXPECT_EQ(ui.summaries.back().kept, 4);

  // A deleted file, a file cut short and a damaged record: fetched again.
  fs::remove(AlbumFolder("a") / "2.jpg");
  fs::resize_file(AlbumFolder("a") / "3.jpg", 100);
  const fs::path journal = AlbumFolder("a") / ".zentrow-saved";
  std::string records = ReadFile(journal);
  const size_t line4 = records.find("\t4.jpg\t");
  ASSERT_NE(line4, std::string::npos);
  records[line4 - 1] ^= 1;  // the size of 4.jpg's record, changed without its check sum
  std::ofstream(journal, std::ios::binary | std::ios::trunc) << records << "garbage without a line end";
  web.ClearRequests();
  ListAndDownload({0});
  EXPECT_EQ(Fetched(Address(1)), 0u);
  EXPECT_EQ(Fetched(Address(2)), 1u);
  EXPECT_EQ(Fetched(Address(3)), 1u);
  EXPECT_EQ(Fetched(Address(4)), 1u);
  EXPECT_EQ(ReadFile(AlbumFolder("a") / "3.jpg"), Picture('3', 3003));

  // The album grew at the front: numbers shift, and every number that now names another
  // picture is fetched, so each file ends up holding its own picture.
  albumSpecs = {FromUtf8(Str("a|", Address(0), "|", Address(1), "|", Address(2), "|", Address(3), "|", Address(4)))};
  web.ClearRequests();
  ListAndDownload({0});
  EXPECT_EQ(FetchedPictures(), 5u);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(ReadFile(AlbumFolder("a") / Str(i + 1, ".jpg")), Picture('0' + i, 3000 + i));
}

// A download killed in mid-picture left its temporary file; the next download of the album
// removes it, but never one that a running program is still writing.
TEST_F(Rerun, TemporaryFilesOfAnEndedRunAreRemoved) {
  web.Get(Address(1), Picture('1'));
  fs::create_directories(AlbumFolder("a"));
  const fs::path abandoned = AlbumFolder("a") / "p1.jpg.part.4242.7";
  const fs::path held = AlbumFolder("a") / "p9.jpg.part.4243.0";
  std::ofstream(abandoned) << "half";
  std::ofstream(held) << "being written";
  const int holder = ::open(held.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  std::ofstream(AlbumFolder("a") / "notes.part.txt") << "the user's own";
  albumSpecs = {FromUtf8(Str("a|", Address(1)))};
  ListAndDownload({0});
  ::close(holder);
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(fs::exists(AlbumFolder("a") / "notes.part.txt"));
  EXPECT_EQ(ReadFile(AlbumFolder("a") / "p1.jpg"), Picture('1'));
}

// Album names made unique with " (k)" within their 80 characters, folder names cut to
// fit: the number survives the cut, so two albums never share a folder. Names alike but
// for letter case stay apart too.
TEST_F(Rerun, AlbumsWhoseNamesOnlyTheCutMakesAlikeGetFoldersOfTheirOwn) {
  state->Settings().Naming(SITE_QQ).optionFlags = 0;
  const Text longName(80, u'图');  // 240 bytes in UTF-8: cut to fit a folder name
  Text nearlyAlike(80, u'图');
  nearlyAlike.back() = u'画';
  albumSpecs = {longName + u"|" + FromUtf8(Address(1)), longName + u"|" + FromUtf8(Address(2)),
                nearlyAlike + u"|" + FromUtf8(Address(3)), u"Album|" + FromUtf8(Address(4)),
                u"album|" + FromUtf8(Address(5))};
  for (int i = 1; i <= 5; ++i) web.Get(Address(i), Picture('0' + i));
  ListAndDownload({0, 1, 2, 3, 4});

  std::set<std::string> folders;
  int pictures = 0;
  for (const auto& entry : fs::recursive_directory_iterator(save.path() / "owner")) {
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
    if (entry.path().extension() == ".jpg") ++pictures;
  }
  EXPECT_EQ(folders.size(), 5u) << ::testing::PrintToString(folders);
  EXPECT_EQ(pictures, 5);
  for (const auto& name : folders) EXPECT_LE(name.size(), 200u) << name;
  ASSERT_EQ(ui.summaries.size(), 5u);
  std::set<Text> summaryFolders;
  for (const auto& summary : ui.summaries) summaryFolders.insert(summary.folder);
  EXPECT_EQ(summaryFolders.size(), 5u);
  // The numbered album keeps its number at the end of its folder's name.
  EXPECT_TRUE(ui.summaries[1].folder.ends_with(u" (1)/")) << ToUtf8(ui.summaries[1].folder);
}

// Picture names cut to their limit stay apart, also when they differ only past the cut.
TEST_F(Rerun, PicturesWhoseNamesOnlyTheCutMakesAlikeAreNumbered) {
  state->Settings().Naming(SITE_QQ).optionFlags = 0;
  Text first(100, u'字'), second(100, u'字');
  second.back() = u'词';
  sites[SITE_QQ].photos = [&](MainState& s, int albumIndex) {
    AddPictureItem(s, FromUtf8(Address(1)), first, Text(), albumIndex);
    AddPictureItem(s, FromUtf8(Address(2)), second, Text(), albumIndex);
  };
  albumSpecs = {u"a"};
  web.Get(Address(1), Picture('1'));
  web.Get(Address(2), Picture('2'));
  ListAndDownload({0});
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(AlbumFolder("a"))) {
    if (entry.path().extension() == ".jpg") files.insert(entry.path().filename().string());
  }
  EXPECT_EQ(files.size(), 2u);
}

// A login or error page answered with status 200 is no picture: it counts as failed, leaves
// no file (nor replaces one), and the alternative address is tried.
TEST_F(Rerun, ATextPageIsNoPicture) {
  state->Settings().Naming(SITE_QQ).optionFlags = 0;
  const struct {
    const char* name;
    std::string body;
    bool picture;
  } replies[] = {
      {"login", "<!DOCTYPE html><html>请登录</html>", false},
      {"json", "  \r\n{\"code\":-3000}", false},
      {"png", kPng, true},
      {"plain", "just bytes", true},  // no picture type known, but no page either
  };
  std::string spec = "a";
  for (const auto& r : replies) {
    web.Get(Str("http://photo.example.com/", r.name), r.body);
    spec += Str("|http://photo.example.com/", r.name);
  }
  web.Get("http://photo.example.com/fallback", "<html>no</html>");
  web.Get("http://mirror.example.com/fallback", Picture('m'));
  spec += "|http://photo.example.com/fallback\r\nhttp://mirror.example.com/fallback";
  fs::create_directories(AlbumFolder("a"));
  std::ofstream(AlbumFolder("a") / "p1.jpg") << "an earlier picture";
  albumSpecs = {FromUtf8(spec)};
  ListAndDownload({0});

  EXPECT_EQ(ReadFile(AlbumFolder("a") / "p1.jpg"), "an earlier picture");
  EXPECT_FALSE(fs::exists(AlbumFolder("a") / "p2.jpg"));
  EXPECT_EQ(ReadFile(AlbumFolder("a") / "p3.jpg"), kPng);
  EXPECT_EQ(ReadFile(AlbumFolder("a") / "p4.jpg"), "just bytes");
  EXPECT_EQ(ReadFile(AlbumFolder("a") / "p5.jpg"), Picture('m'));
  EXPECT_EQ(ui.summaries.back().saved, 3);
  EXPECT_EQ(ui.summaries.back().failed, 2);
}

// Truncated bodies and reset connections are tried again; a busy host (429, 503) is waited
// for as it asks, without using up the picture's attempts.
TEST_F(Rerun, FaultsAreRetriedAndBusyHostsWaitedFor) {
  state->Settings().Naming(SITE_QQ).optionFlags = 0;
  FakeReply cut, reset, busy, busyDated, unavailable;
  cut.body = Picture('c', 8192);
  cut.dropAfter = 100;
  reset.reset = true;
  busy.status = 429;
  busy.headers = {{"Retry-After", "1"}};
  busyDated.status = 503;
  busyDated.headers = {{"Retry-After", "Thu, 01 Jan 1970 00:00:00 GMT"}};  // already past
  unavailable.status = 503;  // no Retry-After: a pause that doubles
  FakeReply good;
  good.body = Picture('g');
  web.AddInTurn("GET", Address(1), {cut, good});
  web.AddInTurn("GET", Address(2), {reset, good});
  // Three busy answers: more than the two attempts a picture has for other failures.
  web.AddInTurn("GET", "http://busy.example.com/3.jpg", {busy, busyDated, unavailable, good});
  albumSpecs = {FromUtf8(Str("a|", Address(1), "|", Address(2), "|http://busy.example.com/3.jpg"))};
  const auto started = std::chrono::steady_clock::now();
  ListAndDownload({0});
  const auto took = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(ui.summaries.back().saved, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(ReadFile(AlbumFolder("a") / Str("p", i, ".jpg")), Picture('g'));
  const auto asked = web.RequestsTo("http://busy.example.com/");
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_GE(took, 1s + 1s);  // Retry-After 1 s, then the first pause of 1 s without one
}

// One host's request for a pause holds every worker's requests to that host, and no more
// than five busy answers are waited for.
TEST_F(Rerun, APauseAHostAsksForHoldsEveryWorker) {
  state->Settings().Naming(SITE_QQ).optionFlags = 0;
  state->Settings().Params(SITE_QQ).threadCount = 2;
  FakeReply busy;
  busy.status = 429;
  busy.headers = {{"Retry-After", "1"}};
  FakeReply slow;
  slow.body = Picture('s');
  slow.delay = 300ms;
  FakeReply one;
  one.body = Picture('1');
  web.AddInTurn("GET", "http://busy.example.com/1.jpg", {busy, one});
  web.Get("http://slow.example.com/0.jpg", slow);
  web.Get("http://busy.example.com/2.jpg", Picture('2'));
  FakeReply always = busy;
  always.headers = {{"Retry-After", "0"}};
  web.Get("http://never.example.com/x.jpg", always);
  // One worker meets the 429; the other is busy with the slow picture meanwhile and then
  // turns to the same host.
  albumSpecs = {u"a|http://busy.example.com/1.jpg|http://slow.example.com/0.jpg|http://busy.example.com/2.jpg|"
                u"http://never.example.com/x.jpg"};
  ListAndDownload({0});

  EXPECT_EQ(ui.summaries.back().saved, 3);
  EXPECT_EQ(ui.summaries.back().failed, 1);
  EXPECT_EQ(web.RequestsTo("http://never.example.com/").size(), 5u);
  const auto first = web.RequestsTo("http://busy.example.com/1.jpg");
  const auto second = web.RequestsTo("http://busy.example.com/2.jpg");
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_GE(second[0].arrived - first[0].arrived, 900ms);
  EXPECT_GE(first[1].arrived - first[0].arrived, 900ms);
}

// A stop ends the wait for a busy host at once.
TEST_F(Rerun, AStopEndsTheWaitForABusyHost) {
  state->Settings().Naming(SITE_QQ).optionFlags = 0;
  FakeReply busy;
  busy.status = 503;
  busy.headers = {{"Retry-After", "50"}};
  web.Get(Address(1), busy);
  albumSpecs = {FromUtf8(Str("a|", Address(1)))};
  state->SetAddressText(u"1");
  state->GetAlbums();
  state->WaitListing();
  state->SetTicked({0});
  const auto started = std::chrono::steady_clock::now();
  state->Download();
  while (web.RequestsTo(Address(1)).empty()) std::this_thread::yield();
  std::this_thread::sleep_for(200ms);
  state->Download();  // "终止下载"
  state->WaitDownload();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(web.RequestsTo(Address(1)).size(), 1u);
  EXPECT_FALSE(fs::exists(AlbumFolder("a") / "p1.jpg"));
}

// The list file, the marker and the source-name file replace the old ones whole: a write
// that fails midway (a full disk) leaves the old file as it was.
TEST_F(Rerun, FilesBesideThePicturesAreReplacedWhole) {
  state->Settings().Naming(SITE_QQ).optionFlags = OPT_LIST_ONLY | OPT_SOURCE_NAMES;
  std::string spec = "a";
  for (int i = 0; i < 400; ++i) spec += Str("|", Address(i));  // a list file of some 14 KB
  albumSpecs = {FromUtf8(spec)};
  fs::create_directories(AlbumFolder("a"));
  std::ofstream(AlbumFolder("a") / "a.lst") << "the old list\r\n";

  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 8192;
  auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  ListAndDownload({0});
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldSignal);

  EXPECT_EQ(ReadFile(AlbumFolder("a") / "a.lst"), "the old list\r\n");
  for (const auto& entry : fs::directory_iterator(AlbumFolder("a"))) {
    EXPECT_EQ(entry.path().filename().string().find(".part."), std::string::npos) << entry.path();
  }

  // Written in full once there is room; the source names as the walk queued them.
  ListAndDownload({0});
  std::string list;
  for (int i = 0; i < 400; ++i) list += Str(Address(i), "\r\n");
  EXPECT_EQ(ReadFile(AlbumFolder("a") / "a.lst"), list);
  std::string names = "\xFF\xFE";
  names += Utf16(u"p1\r\n");
  EXPECT_EQ(ReadFile(AlbumFolder("a") / "a.txt").substr(0, 10), names);
}

}  // namespace
}  // namespace zentrow
