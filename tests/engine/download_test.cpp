/*
 * Tests the picture downloader and its finishing steps against local servers, with a fresh
 * temporary folder for each test. DownloadTest sends every request through a FakeWeb proxy with no
 * pause between retries. ProbedDownloadTest uses ProbeWeb, which records when each request arrives
 * and leaves and the peak number in flight at once. Both reach DownPicFunc through the Download
 * helpers, which collect every progress call as a (done, total) pair next to the saved and failed
 * counts. FinishingTest checks the steps after a download: renaming by content, dating files, the
 * list file, the marker file and the source-name file.
 */
#include "engine/download.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "net/http.h"
#include "support/fake_web.h"
#include "support/temp_dir.h"
#include "toolkit/codepage.h"
#include "toolkit/files.h"

namespace zentrow {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Returns the modification time in seconds, or -1 when stat fails, so a missing file matches no
// expected time.
int64_t WriteTime(const Text& path) {
  struct stat st {};
  return ::stat(NativePath(path).c_str(), &st) == 0 ? st.st_mtime : -1;
}

// A fresh folder per test, removed afterwards.
class FolderTest : public ::testing::Test {
 protected:
  // One picture per address entry, named 1.jpg, 2.jpg, ...
  DownloadQueue Queue(const std::vector<std::string>& entries) const {
    // Numbers each name from the current size plus one, so the first picture is 1.jpg and the
    // fourth is 4.jpg.
    DownloadQueue queue;
    queue.Reset(dir_.text());
    for (const auto& entry : entries) {
      queue.Append({FromUtf8(entry), NumberText(static_cast<long long>(queue.items.size()) + 1) + u".jpg", {}});
    }
    return queue;
  }
  // One picture under its own name.
  DownloadQueue Single(const std::string& entry, const std::string& name) const {
    // Saves the picture under the given name in the test folder.
    DownloadQueue queue;
    queue.Reset(dir_.text());
    queue.Append({FromUtf8(entry), FromUtf8(name), {}});
    return queue;
  }

  // Removed when the test ends, along with everything written into it.
  test::TempDir dir_;
};

// saved and failed come from DownPicFunc; progress holds the callback pairs in the order they were
// received.
struct Outcome {
  DownloadResult result;
  std::vector<std::pair<int, int>> progress;
};

// The callback appends each (done, total) pair to out, which is returned once DownPicFunc has
// finished.
Outcome Download(const DownloadQueue& queue, const DownloadValues& values, const std::atomic<bool>& stop) {
  Outcome out;
  out.result = DownPicFunc(queue, values, stop, [&](int done, int total) { out.progress.emplace_back(done, total); });
  return out;
}

// For tests that never stop: the flag stays false for the whole download.
Outcome Download(const DownloadQueue& queue, const DownloadValues& values) {
  const std::atomic<bool> stop{false};
  return Download(queue, values, stop);
}

// Pictures served by the fake web; a failed attempt is retried at once.
class DownloadTest : public FolderTest {
 protected:
  // Every address, whatever its host, is served by the fake web through the proxy. A zero retry
  // pause keeps the second try of a refused picture from slowing the test.
  void SetUp() override {
    net::SetProxy(web_.ProxyAddress());
    values_.retryPauseSeconds = 0;
  }

  test::FakeWeb web_;
  DownloadValues values_;
};

// HasName folds letter case, and SavePath joins a relative name to the folder but leaves an
// absolute name as it is.
TEST(DownloadQueueTest, NamesCompareWithoutCaseAndSavePathsJoinTheFolder) {
  DownloadQueue queue;
  queue.Reset(u"/data/album/");
  queue.Append({u"http://a.example/1.jpg", u"Photo.JPG", {}});
  queue.Append({u"http://a.example/2.jpg", u"图片Ä.jpg", {}});
  queue.Append({u"http://a.example/3.jpg", u"/data/album/sub/x.jpg", {}});
  queue.Append({u"http://a.example/4.jpg", u"ΟΔΟΣ Straße 𐐀.jpg", {}});

  // Every letter folds, as the case-insensitive file systems compare names: Latin, Greek
  // (final sigma too), German, and letters beyond the 16-bit range (Deseret).
  const struct {
    // queued is whether HasName finds the name; for example "PHOTO.jpg" folds to the queued
    // "Photo.JPG", while "photo.jpeg" does not.
    const char16_t* name;
    bool queued;
  } cases[] = {
      {u"Photo.JPG", true},   {u"photo.jpg", true},         {u"PHOTO.jpg", true},
      {u"photo.jpeg", false}, {u"图片Ä.JPG", true},          {u"图片ä.jpg", true},
      {u"οδος straße 𐐨.jpg", true},  {u"ΟΔΟΣ STRASSE 𐐀.jpg", false},  // simple folding keeps ß one letter
  };
  for (const auto& c : cases) EXPECT_EQ(queue.HasName(c.name), c.queued) << ToUtf8(c.name);

  EXPECT_EQ(queue.SavePath(0), u"/data/album/Photo.JPG");
  EXPECT_EQ(queue.SavePath(2), u"/data/album/sub/x.jpg");

  // Reset empties the items, so a name queued earlier is no longer found, and the folder is
  // replaced.
  queue.Reset(u"/other/");
  EXPECT_TRUE(queue.items.empty());
  EXPECT_FALSE(queue.HasName(u"photo.jpg"));
  EXPECT_EQ(queue.folder, u"/other/");
}

TEST(DownloadValuesTest, Defaults) {
  const DownloadValues values;
  EXPECT_EQ(values.threadCount, 5);
  EXPECT_EQ(values.singleThreadPause, 2000ms);
  EXPECT_EQ(values.retryPauseSeconds, 1);
}

// Five default threads for three pictures: every picture must still be saved once. The done counts
// must rise strictly up to (3, 3). Only the item with a header sends a Referer; the others send an
// empty value.
TEST_F(DownloadTest, MoreThreadsThanPicturesSavesEveryPicture) {
  const std::string bodies[] = {"\xFF\xD8 first", "\xFF\xD8 second picture", "\xFF\xD8 third"};
  for (int i = 0; i < 3; ++i) web_.Get("http://img.example/" + std::to_string(i + 1) + ".jpg", bodies[i]);
  DownloadQueue queue = Queue({"http://img.example/1.jpg", "http://img.example/2.jpg", "http://img.example/3.jpg"});
  queue.items[1].header = u"Referer: http://album.example/page";

  const Outcome out = Download(queue, values_);

  EXPECT_EQ(out.result.saved, 3);
  EXPECT_EQ(out.result.failed, 0);
  ASSERT_FALSE(out.progress.empty());
  EXPECT_EQ(out.progress.back(), std::make_pair(3, 3));
  for (size_t k = 1; k < out.progress.size(); ++k) EXPECT_GT(out.progress[k].first, out.progress[k - 1].first);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(test::ReadFile(NativePath(queue.SavePath(i))), bodies[i]);
  EXPECT_EQ(web_.RequestsTo("http://img.example/2.jpg").at(0).Header("Referer"), "http://album.example/page");
  EXPECT_EQ(web_.RequestsTo("http://img.example/1.jpg").at(0).Header("Referer"), "");
}

// Limits are in KB of 1024 bytes, and 0 means no limit on that side. For example, 20 KB is refused
// with a 50 KB minimum but saved with a 30 KB maximum. A refused picture is counted as failed,
// still moves the progress to (1, 1), leaves no file and is requested twice.
TEST_F(DownloadTest, SizeLimitsRefuseAPictureThatTheProgressStillCounts) {
  const struct {
    uint16_t minKb, maxKb;
    size_t bytes;
    bool saved;
  } cases[] = {
      {50, 0, 20 * 1024, false}, {50, 0, 60 * 1024, true}, {0, 10, 20 * 1024, false},
      {0, 30, 20 * 1024, true},  {0, 0, 20 * 1024, true},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    SCOPED_TRACE(testing::Message() << "min " << c.minKb << " KB, max " << c.maxKb << " KB, " << c.bytes << " bytes");
    const std::string address = "http://img.example/size" + std::to_string(k) + ".jpg";
    web_.Get(address, std::string(c.bytes, 'x'));
    values_.minSizeKb = c.minKb;
    values_.maxSizeKb = c.maxKb;
    const DownloadQueue queue = Single(address, "size" + std::to_string(k) + ".jpg");

    const Outcome out = Download(queue, values_);

    EXPECT_EQ(out.result.saved, c.saved ? 1 : 0);
    EXPECT_EQ(out.result.failed, c.saved ? 0 : 1);
    EXPECT_EQ(out.progress.back(), std::make_pair(1, 1));
    EXPECT_EQ(FileExists(queue.SavePath(0)), c.saved);
    EXPECT_EQ(web_.RequestsTo(address).size(), c.saved ? 1u : 2u);  // a refused picture is tried twice
  }
}

// The alternative comes after CRLF in the entry. An empty primary reply always moves to it. A
// short reply moves to it only in the "Topit" cases, and only below 600 bytes: 599 fetches the
// alternative, while 600 is kept as it came. With no alternative, or an empty alternative reply,
// nothing is saved.
TEST_F(DownloadTest, AlternativeAddressStandsInForAnEmptyOrPlaceholderReply) {
  const std::string picture(2000, 'p');
  const struct {
    const char* name;
    size_t primaryBytes;
    const char* alternativeHost;  // empty: the entry has no alternative
    std::string alternativeBody;
    bool alternativeFetched;
    std::string kept;  // empty: no file
  } cases[] = {
      {"empty reply", 0, "mirror.example", picture, true, picture},
      {"empty reply, no alternative", 0, "", "", false, ""},
      {"empty reply, empty alternative", 0, "mirror.example", "", true, ""},
      {"short reply, Topit alternative", 599, "img.topit.me", picture, true, picture},
      {"600-byte reply, Topit alternative", 600, "img.topit.me", picture, false, std::string(600, 's')},
      {"short reply, other alternative", 100, "mirror.example", picture, false, std::string(100, 's')},
      {"fragment only at the start", 100, ".topit.example", picture, false, std::string(100, 's')},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    SCOPED_TRACE(c.name);
    const std::string name = "alt" + std::to_string(k) + ".jpg";
    const std::string primary = "http://img.example/" + name;
    web_.Get(primary, std::string(c.primaryBytes, 's'));
    std::string entry = primary;
    std::string alternative;
    if (*c.alternativeHost) {
      // A host that starts with '.' is written without a scheme, so its fragment sits at the very
      // start of the alternative address.
      alternative = std::string(c.alternativeHost[0] == '.' ? "" : "http://") + c.alternativeHost + "/" + name;
      web_.Get(alternative, c.alternativeBody);
      entry += "\r\n" + alternative;
    }
    const DownloadQueue queue = Single(entry, name);

    const Outcome out = Download(queue, values_);

    EXPECT_EQ(out.result.saved, c.kept.empty() ? 0 : 1);
    EXPECT_EQ(out.result.failed, c.kept.empty() ? 1 : 0);
    // The primary is requested once in every case, so moving to the alternative replaces the
    // retry.
    EXPECT_EQ(web_.RequestsTo(primary).size(), 1u);
    if (!alternative.empty()) {
      EXPECT_EQ(web_.RequestsTo(alternative).size(), c.alternativeFetched ? 1u : 0u);
    }
    EXPECT_EQ(FileExists(queue.SavePath(0)), !c.kept.empty());
    if (!c.kept.empty()) {
      EXPECT_EQ(test::ReadFile(NativePath(queue.SavePath(0))), c.kept);
    }
  }
}

// The read time-out (from the values) is the longest wait between two pieces of a reply;
// the wait for a slow server's first byte is not one of them.
TEST_F(DownloadTest, ReadTimeOutComesFromTheValuesAndRunsBetweenReads) {
  // With a 1 s read time-out, slowStart waits 1.3 s before its first byte and is still saved.
  // stalled sends 100 bytes, then pauses 1.3 s and fails. Three threads let all three run at once.
  test::FakeReply quick, slowStart, stalled;
  quick.body = std::string("\xFF\xD8 picture");
  quick.body.append(4000, 'p');
  slowStart.body = stalled.body = quick.body;
  quick.delay = 200ms;
  slowStart.delay = 1300ms;
  stalled.stallAfter = 100;
  stalled.stall = 1300ms;
  web_.Get("http://img.example/quick.jpg", quick);
  web_.Get("http://img.example/slow-start.jpg", slowStart);
  web_.Get("http://img.example/stalled.jpg", stalled);
  values_.timeoutSeconds = 1;
  values_.threadCount = 3;
  const DownloadQueue queue =
      Queue({"http://img.example/quick.jpg", "http://img.example/slow-start.jpg", "http://img.example/stalled.jpg"});

  const Outcome out = Download(queue, values_);

  EXPECT_EQ(out.result.saved, 2);
  EXPECT_EQ(out.result.failed, 1);
  EXPECT_TRUE(FileExists(queue.SavePath(0)));
  EXPECT_TRUE(FileExists(queue.SavePath(1)));
  EXPECT_FALSE(FileExists(queue.SavePath(2)));
}

// A server that notes when each request arrives and leaves and how many were in flight at
// once; used as the client's proxy. A picture is named by the last segment of its address.
class ProbeWeb {
 public:
  // Times are taken under the server's mutex: arrived as the request comes in, left after its
  // reply body is set.
  struct Visit {
    std::string name;
    Clock::time_point arrived, left;
  };

  // Binds a free loopback port and serves on its own thread. The wait for is_running keeps an
  // early request from being refused.
  ProbeWeb() {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  // stop ends listen_after_bind, so the join returns.
  ~ProbeWeb() {
    server_.stop();
    thread_.join();
  }

  std::string ProxyAddress() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // delays_ is read by the server threads without the mutex, so every Add has to happen before the
  // download starts.
  void Add(const std::string& name, std::chrono::milliseconds delay) { delays_[name] = delay; }
  // Runs on the server's thread as request number `arrival` (0-based) comes in.
  void OnArrival(std::function<void(int arrival)> action) { onArrival_ = std::move(action); }

  std::vector<Visit> Visits() const {
    std::lock_guard lock(mutex_);
    return visits_;
  }
  int MostInFlight() const {
    std::lock_guard lock(mutex_);
    return mostInFlight_;
  }

 private:
  // The arrival index is taken under the lock, and the in-flight count and its peak rise with it.
  // onArrival_ and the delay run outside the lock so requests can overlap. The count falls and
  // left is stamped under the lock again at the end.
  void Serve(const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.path.substr(req.path.rfind('/') + 1);
    size_t at;
    {
      std::lock_guard lock(mutex_);
      at = visits_.size();
      visits_.push_back({name, Clock::now(), {}});
      mostInFlight_ = std::max(mostInFlight_, ++inFlight_);
    }
    if (onArrival_) onArrival_(static_cast<int>(at));
    const auto delay = delays_.find(name);
    if (delay != delays_.end()) std::this_thread::sleep_for(delay->second);
    res.set_content("\xFF\xD8 picture " + name, "image/jpeg");
    std::lock_guard lock(mutex_);
    --inFlight_;
    visits_[at].left = Clock::now();
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::map<std::string, std::chrono::milliseconds> delays_;  // set before the download
  std::function<void(int)> onArrival_;

  mutable std::mutex mutex_;
  std::vector<Visit> visits_;
  int inFlight_ = 0;
  int mostInFlight_ = 0;
};

class ProbedDownloadTest : public FolderTest {
 protected:
  // Every request goes through the probe, whatever its host.
  void SetUp() override { net::SetProxy(web_.ProxyAddress()); }

  // Pictures p0.jpg, p1.jpg, ... with the given reply delays.
  DownloadQueue Pictures(const std::vector<std::chrono::milliseconds>& delays) {
    // Each picture's delay is registered under its name before the queue is built, as Add
    // requires.
    std::vector<std::string> entries;
    for (size_t i = 0; i < delays.size(); ++i) {
      std::string name = "p";  // appended in turn: GCC 12 warns falsely (-Wrestrict) about "p" + text
      name += std::to_string(i);
      name += ".jpg";
      web_.Add(name, delays[i]);
      entries.push_back("http://img.example/" + name);
    }
    return Queue(entries);
  }

  // Names in the order the requests arrived.
  std::vector<std::string> Arrivals() const {
    std::vector<std::string> names;
    for (const auto& visit : web_.Visits()) names.push_back(visit.name);
    return names;
  }

  ProbeWeb web_;
  DownloadValues values_;
};

// p1 takes 500 ms while p0 and p2 take 100 ms each, so the worker freed by p0 takes p2 and then p3
// before p1 ends. The peak of 2 shows the thread count is never exceeded.
TEST_F(ProbedDownloadTest, TwoThreadsFetchAtMostTwoAtOnceInQueueOrder) {
  // p0 ends first, so p2 takes its place while p1 still runs; p3 follows p2.
  const DownloadQueue queue = Pictures({100ms, 500ms, 100ms, 100ms});
  values_.threadCount = 2;

  const Outcome out = Download(queue, values_);

  EXPECT_EQ(out.result.saved, 4);
  EXPECT_EQ(web_.MostInFlight(), 2);
  // Arrivals show the order the pictures were taken in, up to the scheduling of the two
  // workers: the one that took p0 goes on with p2 and then p3, while p1 still runs.
  const auto arrivals = Arrivals();
  ASSERT_EQ(arrivals.size(), 4u);
  const auto at = [&](const char* name) { return std::find(arrivals.begin(), arrivals.end(), name) - arrivals.begin(); };
  EXPECT_LT(at("p0.jpg"), at("p2.jpg"));
  EXPECT_LT(at("p2.jpg"), at("p3.jpg"));
  EXPECT_LT(at("p1.jpg"), at("p3.jpg"));
  EXPECT_EQ(out.progress.back(), std::make_pair(4, 4));
}

// The 300 ms pause is measured from one reply leaving to the next request arriving. With a single
// thread, progress arrives exactly once per picture: (1,3), (2,3), (3,3).
TEST_F(ProbedDownloadTest, OneThreadPausesBeforeEachFurtherPicture) {
  const DownloadQueue queue = Pictures({0ms, 0ms, 0ms});
  values_.threadCount = 1;
  values_.singleThreadPause = 300ms;

  const Outcome out = Download(queue, values_);

  EXPECT_EQ(out.result.saved, 3);
  EXPECT_EQ(web_.MostInFlight(), 1);
  const auto visits = web_.Visits();
  ASSERT_EQ(visits.size(), 3u);
  for (size_t k = 1; k < visits.size(); ++k) {
    EXPECT_EQ(visits[k].name, std::string("p").append(std::to_string(k)).append(".jpg"));
    EXPECT_GE(visits[k].arrived - visits[k - 1].left, 300ms) << "before picture " << k + 1;
  }
  EXPECT_EQ(out.progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

// stop is set as the second request arrives, while both workers hold a picture. Both finish and
// are saved, no third request is made, and progress ends at (2, 5) because total stays the queue
// size.
TEST_F(ProbedDownloadTest, StopLetsPicturesInFlightFinishAndStartsNoMore) {
  const DownloadQueue queue = Pictures({300ms, 300ms, 0ms, 0ms, 0ms});
  values_.threadCount = 2;
  std::atomic<bool> stop{false};
  web_.OnArrival([&stop](int arrival) {
    if (arrival == 1) stop = true;  // both workers hold a picture now
  });

  const Outcome out = Download(queue, values_, stop);

  EXPECT_EQ(Arrivals().size(), 2u);
  EXPECT_EQ(out.result.saved, 2);
  EXPECT_EQ(out.result.failed, 0);
  EXPECT_EQ(out.progress.back(), std::make_pair(2, 5));
  EXPECT_TRUE(FileExists(queue.SavePath(0)));
  EXPECT_TRUE(FileExists(queue.SavePath(1)));
  EXPECT_FALSE(FileExists(queue.SavePath(2)));
}

// The stopper thread is started from the server thread on the first arrival and joined after the
// download. Finishing well under 10 s shows the 30 s pause ends once stop is set.
TEST_F(ProbedDownloadTest, StopCutsTheSingleThreadPauseShort) {
  const DownloadQueue queue = Pictures({0ms, 0ms});
  values_.threadCount = 1;
  values_.singleThreadPause = 30s;
  std::atomic<bool> stop{false};
  std::thread stopper;
  web_.OnArrival([&](int arrival) {
    if (arrival != 0) return;
    stopper = std::thread([&stop] {
      std::this_thread::sleep_for(300ms);  // the worker has gone into the pause before picture 2
      stop = true;
    });
  });
  const auto started = Clock::now();
  const Outcome out = Download(queue, values_, stop);
  stopper.join();
  EXPECT_LT(Clock::now() - started, 10s);  // far below the pause it was spared

  EXPECT_EQ(Arrivals(), std::vector<std::string>{"p0.jpg"});
  EXPECT_EQ(out.result.saved, 1);
  EXPECT_EQ(out.result.failed, 0);
  EXPECT_EQ(out.progress.back(), std::make_pair(1, 2));
}

// An empty queue makes no request and no progress call.
TEST_F(ProbedDownloadTest, NothingQueuedStartsNothing) {
  const Outcome out = Download(Queue({}), values_);
  EXPECT_EQ(out.result.saved + out.result.failed, 0);
  EXPECT_TRUE(out.progress.empty());
  EXPECT_TRUE(Arrivals().empty());
}

using FinishingTest = FolderTest;

// Each file's leading bytes decide its extension: the PNG signature turns a.jpg into a.png, GIF
// turns sub/c.jpg into c.gif, and JPEG leaves b.jpg alone. The missing file keeps its name, and
// stored follows each rename.
TEST_F(FinishingTest, FixFormatRenamesToTheContentsExtension) {
  std::filesystem::create_directory(dir_.File("sub"));
  DownloadQueue queue;
  queue.Reset(dir_.text());
  for (const Text& name : {Text(u"a.jpg"), Text(u"b.jpg"), dir_.FileText("sub/c.jpg"), Text(u"missing.jpg")}) {
    queue.Append({u"http://a.example/" + name, name, {}});
  }
  dir_.Write("a.jpg", "\x89PNG\r\n\x1a\n");
  dir_.Write("b.jpg", "\xFF\xD8\xFF\xE0");
  dir_.Write("sub/c.jpg", "GIF89a");

  std::vector<Text> stored = {u"a.jpg", u"b.jpg", dir_.FileText("sub/c.jpg"), u"missing.jpg"};
  SavedJournal journal(dir_.text());

  FixFormat(queue, stored, &journal);

  EXPECT_EQ(stored, (std::vector<Text>{u"a.png", u"b.jpg", dir_.FileText("sub/c.gif"), u"missing.jpg"}));
  EXPECT_TRUE(FileExists(dir_.FileText("a.png")));
  EXPECT_FALSE(FileExists(dir_.FileText("a.jpg")));
  EXPECT_TRUE(FileExists(dir_.FileText("sub/c.gif")));
  // The journal knows where the queued name's picture went, so a later run keeps it.
  Text where;
  // The move is kept under the queued name and address. A new SavedJournal opened on the same
  // folder reads it back too.
  EXPECT_TRUE(journal.Holds(u"a.jpg", u"http://a.example/a.jpg", where));
  EXPECT_EQ(where, u"a.png");
  EXPECT_TRUE(SavedJournal(dir_.text()).Holds(u"a.jpg", u"http://a.example/a.jpg", where));
}

// Item i gets now minus 60·i seconds, so the third file is dated 1700000000 − 120. An empty stored
// name is skipped, and no file is made for it.
TEST_F(FinishingTest, FixOrderDatesTheFilesAMinuteApartInQueueOrder) {
  DownloadQueue queue = Queue({"http://a/1", "http://a/2", "http://a/3", "http://a/4"});
  for (int i = 0; i < 3; ++i) dir_.Write(ToUtf8(queue.items[i].fileName), "x");
  const int64_t now = 1700000000;

  std::vector<Text> stored = {u"1.jpg", u"2.jpg", u"3.jpg", Text()};
  FixOrder(queue, stored, now);

  EXPECT_EQ(WriteTime(queue.SavePath(0)), now);
  EXPECT_EQ(WriteTime(queue.SavePath(1)), now - 60);
  EXPECT_EQ(WriteTime(queue.SavePath(2)), now - 120);
  EXPECT_FALSE(FileExists(queue.SavePath(3)));
}

// The older, longer file must be replaced whole rather than overwritten in part. Non-ASCII
// addresses are written in GBK, and both address lines of an entry are kept, each ending in CRLF.
TEST_F(FinishingTest, ListFileHoldsEveryEntryInGbkWithCrLf) {
  DownloadQueue queue;
  queue.Reset(dir_.text());
  queue.Append({u"http://a.example/1.jpg", u"1.jpg", {}});
  queue.Append({u"http://a.example/图片.jpg", u"2.jpg", {}});
  queue.Append({u"http://a.example/3.jpg\r\nhttp://b.example/3.jpg", u"3.jpg", {}});
  dir_.Write("album.lst", std::string(500, 'o'));  // an older, longer list

  WriteListFile(queue, dir_.FileText("album.lst"));

  EXPECT_EQ(dir_.Read("album.lst"),
            "http://a.example/1.jpg\r\n"
            "http://a.example/\xCD\xBC\xC6\xAC.jpg\r\n"
            "http://a.example/3.jpg\r\nhttp://b.example/3.jpg\r\n");
}

// Ten UTF-16LE units make 20 bytes with no byte order mark, and ReadMarker turns them back into
// the same address.
TEST_F(FinishingTest, MarkerIsUtf16WithoutByteOrderMark) {
  WriteMarker(dir_.text(), u"http://x/图");
  EXPECT_EQ(dir_.Read("pic.vrk"), std::string("h\0t\0t\0p\0:\0/\0/\0x\0/\0\xFE\x56", 20));
  EXPECT_EQ(ReadMarker(dir_.text()), u"http://x/图");

  WriteMarker(dir_.text(), u"http://y");  // a shorter address replaces the whole file
  // Eight units give 16 bytes, so nothing of the longer address is left.
  EXPECT_EQ(dir_.Read("pic.vrk").size(), 16u);
  EXPECT_EQ(ReadMarker(dir_.text()), u"http://y");
}

// The file starts with the FF FE byte order mark, and each description is followed by CRLF. The
// older, longer content is gone. The expected bytes are copied from the in-memory char16_t text,
// which matches little-endian order on a little-endian host.
TEST_F(FinishingTest, SourceNameFileIsUtf16WithOneDescriptionALine) {
  dir_.Write("album.txt", std::string(500, 'o'));  // an older, longer file
  WriteSourceNames(dir_.FileText("album.txt"), {u"第一张", u"second"});
  const Text lines = u"第一张\r\nsecond\r\n";
  std::string expected = "\xFF\xFE";
  expected.append(reinterpret_cast<const char*>(lines.data()), lines.size() * 2);
  EXPECT_EQ(dir_.Read("album.txt"), expected);
}

// A missing file, or even a missing folder, reads as empty, and the reading stops at the first
// line feed, so "a b \n c" gives "ab".
TEST_F(FinishingTest, ReadMarkerStopsAtALineFeedAndMissingMeansEmpty) {
  EXPECT_EQ(ReadMarker(dir_.text()), u"");
  EXPECT_EQ(ReadMarker(dir_.FileText("absent/")), u"");
  dir_.Write("pic.vrk", std::string("a\0b\0\n\0c\0", 8));
  EXPECT_EQ(ReadMarker(dir_.text()), u"ab");
}

}  // namespace
}  // namespace zentrow
