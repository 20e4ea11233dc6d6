// Topit: the size forms of picture addresses, then a user's albums and pictures end to end
// through the engine and zentrow-cli, over the fake web fixtures in tests/sites/topit.
#include "sites/topit/topit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sites/site_test.h"
#include "toolkit/codepage.h"

namespace zentrow {
namespace {

using test::ReadFile;

// Pictures of Topit's hosts are 600 bytes or more: a shorter reply is a placeholder.
const std::string kPicture = "\xFF\xD8" + std::string(1000, 't');
const std::string kPlaceholder(100, 'p');
const std::string kUser = "http://www.topit.me/user/12345/albums?p=";

TEST(TopitText, OnlyTheSizeMarkAtItsPlaceIsRewritten) {
  struct Case {
    const char16_t* address;
    const char16_t* entry;  // full size CR LF large size; or the address twice
  };
  const std::vector<Case> cases = {
      {u"http://f1.topit.me/1/aa/bb/1001m.jpg",
       u"http://f1.topit.me/1/aa/bb/1001o.jpg\r\nhttp://f1.topit.me/1/aa/bb/1001l.jpg"},
      {u"http://f1.topit.me/t/at/1002t.jpg",
       u"http://f1.topit.me/t/at/1002o.jpg\r\nhttp://f1.topit.me/t/at/1002l.jpg"},
      // Only the file name's letter (before the query), not text elsewhere that looks alike.
      {u"http://f1.topit.me/s.jpg/1003s.jpg?v=1",
       u"http://f1.topit.me/s.jpg/1003o.jpg?v=1\r\nhttp://f1.topit.me/s.jpg/1003l.jpg?v=1"},
      // A size folder right after a ".com" host comes first.
      {u"http://img.topit.com/m/2011/1004t.jpg",
       u"http://img.topit.com/o/2011/1004t.jpg\r\nhttp://img.topit.com/l/2011/1004t.jpg"},
      // Folders that merely begin with a size letter are no size folders.
      {u"http://img.topit.com/sets/2011/1005m.jpg",
       u"http://img.topit.com/sets/2011/1005o.jpg\r\nhttp://img.topit.com/sets/2011/1005l.jpg"},
      {u"http://img.topit.com/thumbs/1006.png", u"http://img.topit.com/thumbs/1006.png\r\nhttp://img.topit.com/thumbs/1006.png"},
      {u"http://f1.topit.me/m.jpg/1007x.jpg", u"http://f1.topit.me/m.jpg/1007x.jpg\r\nhttp://f1.topit.me/m.jpg/1007x.jpg"},
      {u"http://f1.topit.me/1/1008o.jpg", u"http://f1.topit.me/1/1008o.jpg\r\nhttp://f1.topit.me/1/1008o.jpg"},
      {u"http://f1.topit.me", u"http://f1.topit.me\r\nhttp://f1.topit.me"},
  };
  for (const Case& c : cases) EXPECT_EQ(TopitPictureEntry(c.address), c.entry) << ToUtf8(c.address);
}

struct Topit : test::SiteTest {
  void SetUp() override {
    ASSERT_TRUE(test::LoadSiteManifest(web, "topit"));
    BuildState(SITE_TOPIT, {0, 0, 4, 10});
  }
};

TEST_F(Topit, ListsTheAlbumsOfAUserOverItsPages) {
  List(u"http://www.topit.me/user/12345");
  EXPECT_EQ(state->Category(), SITE_TOPIT);
  EXPECT_EQ(state->listType, -1);
  EXPECT_EQ(state->ownerFolder, u"小鹿/");
  struct Row {
    Text name;
    Text id;
    int32_t count;
  };
  const std::vector<Row> rows = {{u"夏天", u"111", 3}, {u"冬天", u"222", 1}, {u"城市", u"333", 2}};
  const auto albums = state->albums.Snapshot();
  ASSERT_EQ(albums.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(albums[i].name, rows[i].name) << i;
    EXPECT_EQ(albums[i].listAddress, u"http://www.topit.me/album/" + rows[i].id) << i;
    EXPECT_EQ(albums[i].coverAddress, u"http://f1.topit.me/c/" + rows[i].id + u".jpg") << i;
    EXPECT_EQ(albums[i].count, rows[i].count) << i;
    EXPECT_EQ(albums[i].remarks, 0) << i;
  }
  // The last page does not link to a next one.
  EXPECT_EQ(Urls("http://www.topit.me/"), (std::vector<std::string>{kUser + "1", kUser + "2"}));
}

TEST_F(Topit, AnyPageOfTheUserGivesTheSameUser) {
  for (const char16_t* address : {u"http://www.topit.me/user/12345/albums?p=2", u"http://www.topit.me/user/12345/",
                                  u"http://www.topit.me/user/12345#albums"}) {
    SCOPED_TRACE(ToUtf8(address));
    web.ClearRequests();
    List(address);
    EXPECT_EQ(state->albums.Count(), 3);
    EXPECT_EQ(Urls("http://www.topit.me/"), (std::vector<std::string>{kUser + "1", kUser + "2"}));
  }
}

TEST_F(Topit, APageRepeatedWordForWordEndsTheListAndTheAlbum) {
  // Page 2 shows page 1's album again and links on: it is read past; page 3 reads as page
  // 2 word for word, which ends the list.
  List(u"http://www.topit.me/user/777");
  EXPECT_EQ(state->albums.Count(), 1);
  EXPECT_EQ(Urls("http://www.topit.me/"), (std::vector<std::string>{"http://www.topit.me/user/777/albums?p=1",
                                                                    "http://www.topit.me/user/777/albums?p=2",
                                                                    "http://www.topit.me/user/777/albums?p=3"}));

  // The same with the album's pages: its later pages show the first page's pictures again.
  web.Get("http://f1.topit.me/4/*", kPicture);
  DownloadAlbums({0});
  ASSERT_EQ(ui.summaries.size(), 1u);
  EXPECT_EQ(ui.summaries[0].queued, 2);
  EXPECT_EQ(Urls("http://www.topit.me/broad"),
            (std::vector<std::string>{"http://www.topit.me/broad?type=album&id=444&p=1",
                                      "http://www.topit.me/broad?type=album&id=444&p=2",
                                      "http://www.topit.me/broad?type=album&id=444&p=3"}));
  ExpectSaved({{"阿木/收藏/猫.jpg", "http://f1.topit.me/4/4001.png"},
               {"阿木/收藏/狗.jpg", "http://f1.topit.me/4/4002.png"}},
              kPicture);
}

// Numbered pages (so no two read alike) that bring nothing new but link on: the walk reads
// past them to later new entries, and three of them in a row end it.
TEST_F(Topit, PagesOfNothingNewAreReadPastUntilThreeComeInARow) {
  const std::string more = "<a id=\"page-next\" href=\"#\">下一页</a>";
  auto listPage = [&](size_t number, const std::string& id, bool last) {
    return "<html><head><meta name=\"description\" content=\"翻页 专辑\" /></head><body><!-- " +
           std::to_string(number) + " --><div class=\"albumlist\"><a href=\"http://www.topit.me/album/" + id +
           "\"><img src=\"http://f1.topit.me/c/" + id + ".jpg\"></a><div class=\"albumlist_blk\"><a href=\"#\">专辑" +
           id + "</a><span> ( 1 张)</span></div></div>" + (last ? "" : more) + "</body></html>";
  };
  auto albumPage = [&](size_t number, int picture, bool last) {
    return "<html><body><!-- " + std::to_string(number) + " --><a href=\"/album/1/comments\">评论</a>" +
           "<img class=\"img\" title=\"图" + std::to_string(picture) + "\" src=\"http://f1.topit.me/9/" +
           std::to_string(picture) + ".png\">" + (last ? "" : more) + "<div id=\"footer\"></div></body></html>";
  };
  web.Get("http://f1.topit.me/9/*", kPicture);
  struct Case {
    std::string user;
    std::vector<int> entries;  // the album (list pages) or picture (album pages) of each page
    size_t requests;           // pages asked for; the last page served does not link on
    int delivered;
  };
  const std::vector<Case> cases = {
      {"901", {1, 1, 2}, 3, 2},               // page 2 brings nothing new, page 3 a new entry
      {"902", {1, 1, 1, 1, 1, 1, 2}, 4, 1},   // pages 2-4 bring nothing new: no page 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    const std::string list = "http://www.topit.me/user/" + c.user + "/albums?p=";
    const std::string album = "http://www.topit.me/broad?type=album&id=" + c.user + "-1&p=";
    for (size_t i = 0; i < c.entries.size(); ++i) {
      const bool last = i + 1 == c.entries.size();
      // The list's albums "<user>-<entry>"; the album "<user>-1" shows the pictures.
      web.Get(list + std::to_string(i + 1), listPage(i + 1, c.user + "-" + std::to_string(c.entries[i]), last));
      web.Get(album + std::to_string(i + 1), albumPage(i + 1, c.entries[i], last));
    }
    web.ClearRequests();
    ui.summaries.clear();
    List(FromUtf8("http://www.topit.me/user/" + c.user));
    EXPECT_EQ(state->albums.Count(), c.delivered);
    EXPECT_EQ(web.RequestsTo(list).size(), c.requests);

    DownloadAlbums({0});
    ASSERT_EQ(ui.summaries.size(), 1u);
    EXPECT_EQ(ui.summaries[0].queued, c.delivered);
    EXPECT_EQ(web.RequestsTo(album).size(), c.requests);
  }
}

TEST_F(Topit, DownloadsThePicturesInFullSizeFallingBackToSmallerForms) {
  // "1001": the full size is a placeholder, the large size stands in. "1002": the full
  // size. "1003": the full size is empty, the large size stands in. "1004" shows no size:
  // it is fetched as it stands.
  web.Get("http://f1.topit.me/1/aa/bb/1001o.jpg", kPlaceholder);
  web.Get("http://f1.topit.me/1/aa/bb/1001l.jpg", kPicture);
  web.Get("http://img.topit.com/o/201101/1002.jpg", kPicture);
  web.Get("http://img.topit.com/sets/1/1003o.jpg?v=2", "");
  web.Get("http://img.topit.com/sets/1/1003l.jpg?v=2", kPicture);
  web.Get("http://f1.topit.me/1/cc/1004.png", kPicture);
  List(u"http://www.topit.me/user/12345");
  DownloadAlbums({0});

  // Titles name the files, else the "alt" texts, else the album name. Pictures around the
  // album's own (the owner's avatar, the footer) are not taken.
  ExpectSaved({{"小鹿/夏天/海浪.jpg", "http://f1.topit.me/1/aa/bb/1001l.jpg"},
               {"小鹿/夏天/沙滩.jpg", "http://img.topit.com/o/201101/1002.jpg"},
               {"小鹿/夏天/落日.jpg", "http://img.topit.com/sets/1/1003l.jpg?v=2"},
               {"小鹿/夏天/夏天.jpg", "http://f1.topit.me/1/cc/1004.png"}},
              kPicture);
  std::vector<std::string> pictures;
  for (const auto& request : web.Requests())
    if (!request.url.starts_with("http://www.topit.me/")) pictures.push_back(request.url);
  EXPECT_EQ(pictures.size(), 6u);
  for (const char* unused : {"http://f1.topit.me/1/aa/bb/1001m.jpg", "http://img.topit.com/l/201101/1002.jpg",
                             "http://img.topit.com/sets/1/1003m.jpg",
                             "http://f1.topit.me/avatar/", "http://f1.topit.me/site/"})
    EXPECT_TRUE(web.RequestsTo(unused).empty()) << unused;
  EXPECT_EQ(Urls("http://www.topit.me/broad"),
            (std::vector<std::string>{"http://www.topit.me/broad?type=album&id=111&p=1",
                                      "http://www.topit.me/broad?type=album&id=111&p=2"}));
}

TEST(TopitCommandLine, ListsAndDownloadsAUsersAlbums) {
  test::FakeWeb web;
  ASSERT_TRUE(test::LoadSiteManifest(web, "topit"));
  web.Get("http://f1.topit.me/*", kPicture);
  web.Get("http://img.topit.com/*", kPicture);
  const test::TempDir work, save;
  auto run = [&](const std::string& args) { return test::RunCliBinary(web.ProxyAddress(), work.path(), args); };

  const test::CliRun list = run("list http://www.topit.me/user/12345");
  ASSERT_EQ(list.status, 0) << list.err;
  for (const char* row : {"0001\t夏天\t   3\t", "0002\t冬天\t   1\t", "0003\t城市\t   2\t"})
    EXPECT_NE(list.out.find(row), std::string::npos) << row << "\n" << list.out;

  const test::CliRun download =
      run("download http://www.topit.me/user/12345 --albums 1 --save-path " + test::Quoted(save.path().string()));
  ASSERT_EQ(download.status, 0) << download.err;
  EXPECT_NE(download.out.find("夏天\tqueued=4\tsaved=4"), std::string::npos) << download.out;
  EXPECT_EQ(ReadFile(save.path() / "小鹿" / "夏天" / "海浪.jpg"), kPicture);
}

}  // namespace
}  // namespace zentrow
