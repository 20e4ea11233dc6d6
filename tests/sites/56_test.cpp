// 56 photo albums end to end: the production entry, the engine and the fake web; and the
// command-line program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sites/56/site56.h"
#include "sites/site_test.h"
#include "toolkit/codepage.h"

namespace zentrow {
namespace {

using test::ReadFile;

// Every picture host answers with this body, so each saved file can be compared against it.
const std::string kPicture = test::JpegBody('5');
// Index pages are this prefix plus a page number, so Urls(kIndex) collects only the index reads,
// in order.
const std::string kIndex = "http://photo.56.com/photo/album/index.php?user=lanlan&perPage=20&page=";
// The album pages of 旅行, whose list address is its did 1001; kPetsPage is the same for 宠物, did
// 1003.
const std::string kAlbumPage = "http://photo.56.com/photo/album/?do=Plist&did=1001&page=";
const std::string kPetsPage = "http://photo.56.com/photo/album/?do=Plist&did=1003&page=";
// The typed address has no page parameter; the listing adds it from 1, giving kIndex + "1".
constexpr char16_t kIndexAddress[] = u"http://photo.56.com/photo/album/index.php?user=lanlan&perPage=20";

struct Site56 : test::SiteTest {
  void SetUp() override {
    ASSERT_TRUE(test::LoadSiteManifest(web, "56"));
    ServePicture({"http://p1.56img.com/"}, kPicture);
    // With this prefix, saved names start with the owner and a dash, as "lanlan-西湖 日落.jpg"; the
    // command-line run sets none, so its file is plain "断桥.jpg".
    BuildState(SITE_56, {0, 0, 4, 10}).filePrefix.Set(u"?8-");  // the user name
  }
};

TEST_F(Site56, ListsTheAlbumsOfTheIndexOverItsPages) {
  List(kIndexAddress);
  EXPECT_EQ(state->Category(), SITE_56);
  EXPECT_EQ(state->listType, -1);
  EXPECT_EQ(state->ownerFolder, u"lanlan/");
  // Only the album list is read (not the menus around it); an album without a count shows
  // 0; "旅行" shown again on page 2 is listed once.
  test::ExpectAlbumRows(state->albums.Snapshot(),
                        {
                            {u"旅行", u"1001", u"http://img.56img.com/album/1001.jpg", 3},
                            {u"美食", u"1002", u"http://img.56img.com/album/1002.jpg", 0},
                            {u"宠物", u"1003", u"http://img.56img.com/album/1003.jpg", 1},
                        });
  // Two index pages are read; page 2 adds 宠物 but not a second 旅行 row.
  EXPECT_EQ(Urls(kIndex), (std::vector<std::string>{kIndex + "1", kIndex + "2"}));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Site56, DownloadsAlbumsWithTheReferersOfTheirPages) {
  List(kIndexAddress);
  ASSERT_EQ(state->albums.Count(), 3);
  // Rows 0 and 2 are 旅行 and 宠物; 美食, with a count of 0, is left out.
  DownloadAlbums({0, 2});

  struct Picture {
    test::SavedPicture saved;
    std::string referer;  // the page the picture was found on
  };
  const std::vector<Picture> pictures = {
      {{"lanlan/旅行/lanlan-西湖 日落.jpg", "http://p1.56img.com/photo/1001/a.jpg"}, kAlbumPage + "1"},
      {{"lanlan/旅行/lanlan-旅行.jpg", "http://p1.56img.com/photo/1001/b.jpg"}, kAlbumPage + "1"},
      {{"lanlan/旅行/lanlan-断桥.jpg", "http://p1.56img.com/photo/1001/c.jpg"}, kAlbumPage + "2"},
      {{"lanlan/宠物/lanlan-小猫.jpg", "http://p1.56img.com/photo/1003/d.jpg"}, kPetsPage + "1"},
  };
  // Each picture is checked alone: saved, fetched exactly once, and sent with the album page it
  // was found on as Referer, so 断桥 from page 2 carries kAlbumPage + "2".
  for (const Picture& p : pictures) {
    ExpectSaved({p.saved}, kPicture);
    const auto requests = web.RequestsTo(p.saved.address);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Referer"), p.referer) << p.saved.address;
  }
  EXPECT_EQ(Urls(kAlbumPage), (std::vector<std::string>{kAlbumPage + "1", kAlbumPage + "2"}));
  // "宠物" shows its picture again on page 2, still linking on: page 3 is read, and as it
  // repeats page 2 word for word, it is the last.
  EXPECT_EQ(Urls(kPetsPage), (std::vector<std::string>{kPetsPage + "1", kPetsPage + "2", kPetsPage + "3"}));
  // One summary per downloaded album, in order: 旅行 queued 3, and 宠物 only 1 although its picture
  // shows on two pages.
  ASSERT_EQ(ui.summaries.size(), 2u);
  EXPECT_EQ(ui.summaries[0].queued, 3);
  EXPECT_EQ(ui.summaries[1].queued, 1);
}

// All four forms must end at the same two index pages with the same three albums; only the user
// name is kept from each.
TEST_F(Site56, TheUserNameIsTakenFromEitherAddressForm) {
  struct Case {
    Text address;
    Text ownerFolder;
  };
  const std::vector<Case> cases = {
      {kIndexAddress, u"lanlan/"},
      {u"http://photo.56.com/photo/album/index.php?user=lanlan", u"lanlan/"},
      {u"http://i.56.com/album/lanlan/?from=home", u"lanlan/"},
      {u"http://i.56.com/album/lanlan?from=home", u"lanlan/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.address));
    web.ClearRequests();
    List(c.address);
    EXPECT_EQ(state->ownerFolder, c.ownerFolder);
    // Neither the trailing "/" nor "?from=home" reaches the index address: the first request is
    // always kIndex + "1".
    EXPECT_EQ(Urls(kIndex), (std::vector<std::string>{kIndex + "1", kIndex + "2"}));
    EXPECT_EQ(state->albums.Count(), 3);
  }
}

// Runs without the SiteTest fixture, on its own fake web whose wildcard route answers every
// picture address of that host.
TEST(Site56CommandLine, ListsAndDownloadsThroughTheProductionReaders) {
  test::FakeWeb web;
  ASSERT_TRUE(test::LoadSiteManifest(web, "56"));
  web.Get("http://p1.56img.com/*", kPicture);
  const test::TempDir work, save;
  // Quoted because the address holds "&", which the command line would otherwise split on.
  const std::string address = test::Quoted(ToUtf8(kIndexAddress));
  const test::CliRun list = test::RunCliBinary(web.ProxyAddress(), work.path(), "list " + address);
  ASSERT_EQ(list.status, 0) << list.err;
  for (const char* row : {"0001\t旅行\t", "0002\t美食\t", "0003\t宠物\t"})
    EXPECT_NE(list.out.find(row), std::string::npos) << row << "\n" << list.out;

  // "--albums 1" takes the first listed row, 0001 旅行, whose three pictures are all queued and
  // saved.
  const test::CliRun download = test::RunCliBinary(
      web.ProxyAddress(), work.path(), "download " + address + " --albums 1 --save-path " + test::Quoted(save.path().string()));
  ASSERT_EQ(download.status, 0) << download.err;
  EXPECT_NE(download.out.find("旅行\tqueued=3\tsaved=3"), std::string::npos) << download.out;
  EXPECT_EQ(ReadFile(save.path() / "lanlan" / "旅行" / "断桥.jpg"), kPicture);
}

}  // namespace
}  // namespace zentrow
