// A download of many albums: one pool of workers for all of them, the next albums read
// while pictures download, every album ended in order after its last picture.
#include <condition_variable>
#include <map>
#include <mutex>

#include "engine/driver_fixture.h"

namespace zentrow {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string Address(int album, int picture) {
  return Str("http://photo.example.com/", album, "-", picture, ".jpg");
}

// Albums "a0", "a1", ... of `pictures` pictures each, every reply after `delay`.
std::vector<Text> Albums(FakeWeb& web, int albums, int pictures, std::chrono::milliseconds delay = 0ms) {
  std::vector<Text> specs;
  for (int a = 0; a < albums; ++a) {
    std::string spec = Str("a", a);
    for (int p = 0; p < pictures; ++p) {
      FakeReply reply;
      reply.body = Picture(static_cast<char>('a' + (a + p) % 26), 1000 + 10 * a + p);
      reply.delay = delay;
      web.Get(Address(a, p), reply);
      spec += '|';
      spec += Address(a, p);
    }
    specs.push_back(FromUtf8(spec));
  }
  return specs;
}

std::string Utf16(TextView text) { return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2); }

// Checks, as each album ends, that its pictures and marker are there already.
class CheckingUi : public RecordingUi {
 public:
  explicit CheckingUi(fs::path owner) : owner_(std::move(owner)) {}
  void AlbumDownloaded(const AlbumDownloadSummary& summary) override {
    const fs::path folder = owner_ / ToUtf8(summary.albumName);
    int files = 0;
    std::error_code none;  // an album that got nothing has no folder
    for (const auto& entry : fs::directory_iterator(folder, none)) files += entry.path().extension() == ".jpg";
    {
      std::lock_guard lock(mutex);
      picturesAtEnd.push_back(files);
      markerAtEnd.push_back(fs::exists(folder / "pic.vrk"));
    }
    RecordingUi::AlbumDownloaded(summary);
  }
  std::vector<int> picturesAtEnd;
  std::vector<bool> markerAtEnd;

 private:
  fs::path owner_;
};

struct ManyAlbums : Driver {
  void SetUp() override {
    Driver::SetUp();
    state.reset();
    checking = std::make_unique<CheckingUi>(save.path() / "owner");
    state = std::make_unique<MainState>(*checking, sites, work.text());
    state->SetReady();
    state->SetCategory(SITE_QQ);
    state->SetSavePathText(save.text());
    state->Settings().Params(SITE_QQ).threadCount = 5;
    state->Settings().Params(SITE_QQ).timeoutSeconds = 10;
    state->Settings().Naming(SITE_QQ).optionFlags = 0;
  }
  void ListAndDownloadAll() {
    std::vector<int> all(albumSpecs.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    ListAndDownload(all);
  }
  std::unique_ptr<CheckingUi> checking;
};

TEST_F(ManyAlbums, EveryAlbumEndsInOrderAfterItsLastPictureOnKeptConnections) {
  albumSpecs = Albums(web, 40, 3, 5ms);
  ListAndDownloadAll();
  const RecordingUi& ui = *checking;

  ASSERT_EQ(ui.summaries.size(), 40u);
  for (int a = 0; a < 40; ++a) {
    SCOPED_TRACE(a);
    EXPECT_EQ(ui.summaries[a].albumIndex, a);  // in the order ticked
    EXPECT_EQ(ui.summaries[a].saved, 3);
    EXPECT_EQ(checking->picturesAtEnd[a], 3);  // every picture there when the album ends
    EXPECT_TRUE(checking->markerAtEnd[a]);
    EXPECT_EQ(ReadFile(AlbumFolder(Str("a", a).c_str()) / "pic.vrk"), Utf16(FromUtf8(Address(a, 0))));
  }
  Progress albums;
  for (int a = 0; a <= 40; ++a) albums.emplace_back(a, 40);
  EXPECT_EQ(ui.albumProgress, albums);
  // The picture progress follows one album at a time, each from 0 to all of its pictures.
  const std::vector<Progress> pictures = PerAlbum(ui.pictureProgress);
  EXPECT_EQ(pictures.size(), 40u);
  for (const Progress& album : pictures) ExpectCountsUpTo(album, 3);
  if (HasFailure()) std::cerr << ::testing::PrintToString(ui.pictureProgress) << "\n";
  const auto& s1 = ui.status1;
  for (int a = 1; a <= 40; ++a) {
    EXPECT_NE(std::find(s1.begin(), s1.end(), FromUtf8(Str("正在下载第", a, "/40个图集"))), s1.end());
  }
  ASSERT_EQ(ui.ended.size(), 1u);
  EXPECT_EQ(ui.ended[0].saved, 120);
  EXPECT_EQ(ui.ended[0].albumsDone, 40);
  // Workers keep their connections from album to album: about one each, not one a picture.
  EXPECT_LE(web.Connections(), 2 * 5);
}

// While the pictures of one album download, the reader goes on with the next albums, but
// no more than two albums ahead of the workers.
TEST_F(ManyAlbums, TheReaderWalksAheadOfTheWorkersButNotFar) {
  state->Settings().Params(SITE_QQ).threadCount = 1;
  state->singleThreadPause = 0ms;
  albumSpecs = Albums(web, 8, 1, 150ms);
  std::vector<std::pair<int, int>> walks;  // (album read, albums ended by then)
  const PhotoBranch reader = sites[SITE_QQ].photos;
  sites[SITE_QQ].photos = [&](MainState& s, int albumIndex) {
    {
      std::lock_guard lock(checking->mutex);
      walks.emplace_back(albumIndex, static_cast<int>(checking->summaries.size()));
    }
    reader(s, albumIndex);
  };
  ListAndDownloadAll();

  ASSERT_EQ(walks.size(), 8u);
  bool readAhead = false;
  for (const auto& [album, ended] : walks) {
    // Ended ones, the one downloading, and two waiting: never more before this walk.
    EXPECT_LE(album - ended, 3) << "album " << album;
    readAhead = readAhead || album > ended;
  }
  EXPECT_TRUE(readAhead);  // some walk ran while an earlier album's picture downloaded
  EXPECT_EQ(checking->ended[0].saved, 8);
}

// A reader that asks a question blocks only the walk: the workers go on with what is queued.
TEST_F(ManyAlbums, AQuestionWhileAnotherAlbumDownloadsLetsItFinish) {
  albumSpecs = Albums(web, 2, 4, 200ms);
  struct AskingUi : CheckingUi {
    using CheckingUi::CheckingUi;
    bool AskYesNo(const Text& text, const Text& caption) override {
      // Answered only once the first album has ended: the workers did not wait for it.
      const auto until = Clock::now() + 10s;
      while (Clock::now() < until) {
        {
          std::lock_guard lock(mutex);
          if (!summaries.empty()) break;
        }
        std::this_thread::sleep_for(10ms);
      }
      std::lock_guard lock(mutex);
      askedAfterFirstEnded = !summaries.empty();
      questions.push_back(caption + u"|" + text);
      return true;
    }
    bool askedAfterFirstEnded = false;
  };
  checking = std::make_unique<AskingUi>(save.path() / "owner");
  state = std::make_unique<MainState>(*checking, sites, work.text());
  state->SetReady();
  state->SetCategory(SITE_QQ);
  state->SetSavePathText(save.text());
  state->Settings().Params(SITE_QQ).threadCount = 4;
  state->Settings().Naming(SITE_QQ).optionFlags = 0;
  const PhotoBranch reader = sites[SITE_QQ].photos;
  sites[SITE_QQ].photos = [&](MainState& s, int albumIndex) {
    if (albumIndex == 1) s.Ui().AskYesNo(u"输入密码?", u"提示");
    reader(s, albumIndex);
  };
  ListAndDownloadAll();

  EXPECT_TRUE(static_cast<AskingUi&>(*checking).askedAfterFirstEnded);
  ASSERT_EQ(checking->summaries.size(), 2u);
  EXPECT_EQ(checking->summaries[0].saved, 4);
  EXPECT_EQ(checking->summaries[1].saved, 4);
}

// A stop in the third of six albums: the first two are whole with their markers, the third
// finishes what it had in flight, and no later album is fetched or leaves a folder.
TEST_F(ManyAlbums, AStopMidwayKeepsWhatEndedAndStartsNothingMore) {
  state->Settings().Params(SITE_QQ).threadCount = 2;
  albumSpecs = Albums(web, 6, 2);
  for (int p = 0; p < 2; ++p) {
    FakeReply slow;
    slow.body = Picture('s', 1500 + p);
    slow.delay = 400ms;
    web.Get(Address(2, p), slow);
  }
  state->SetAddressText(u"1");
  state->GetAlbums();
  state->WaitListing();
  state->SetTicked({0, 1, 2, 3, 4, 5});
  state->Download();
  while (web.RequestsTo("http://photo.example.com/2-").size() < 2) std::this_thread::yield();
  state->Download();  // "终止下载"
  state->WaitDownload();

  for (const char* name : {"a0", "a1", "a2"}) {
    EXPECT_TRUE(fs::exists(AlbumFolder(name) / "pic.vrk")) << name;
    EXPECT_TRUE(fs::exists(AlbumFolder(name) / "p2.jpg")) << name;
  }
  for (const char* name : {"a3", "a4", "a5"}) EXPECT_FALSE(fs::exists(AlbumFolder(name))) << name;
  EXPECT_TRUE(web.RequestsTo("http://photo.example.com/3-").empty());
  ASSERT_EQ(checking->ended.size(), 1u);
  EXPECT_EQ(checking->ended[0].albumsDone, 3);
  EXPECT_EQ(checking->ended[0].saved, 6);
  EXPECT_EQ(checking->albumProgress.back(), std::pair(3, 6));
}

}  // namespace
}  // namespace zentrow
