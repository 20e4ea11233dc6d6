// The download file (a listing written down and downloaded later without listing again),
// the walk that reads the photo lists without fetching, and the lists of pictures it
// hands to other download programs.
#include "engine/download_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "engine/driver_fixture.h"
#include "engine/picture_lists.h"

namespace zentrow {
namespace {

using namespace test;

// A UiPort that keeps a copy of each album's queue while AlbumDownloaded hands it over.
class QueueUi : public RecordingUi {
 public:
  // The base records the summary first. The queue copy is made under the base's mutex, and a null
  // queue is stored as an empty list so that queues stays aligned with the summaries one to one.
  void AlbumDownloaded(const AlbumDownloadSummary& summary) override {
    RecordingUi::AlbumDownloaded(summary);
    std::lock_guard lock(mutex);
    queues.push_back(summary.queue ? summary.queue->items : std::vector<PictureItem>{});
  }
  // One entry per AlbumDownloaded call, in the order of the calls.
  std::vector<std::vector<PictureItem>> queues;
};

// Compares every album field that the file must carry across; thumbnail is not compared.
void ExpectSameAlbum(const ST_PERLISTRECORD& a, const ST_PERLISTRECORD& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.listAddress, b.listAddress);
  EXPECT_EQ(a.coverAddress, b.coverAddress);
  EXPECT_EQ(a.extra1, b.extra1);
  EXPECT_EQ(a.extra2, b.extra2);
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.remarks, b.remarks);
  EXPECT_EQ(a.numberA, b.numberA);
  EXPECT_EQ(a.numberB, b.numberB);
  EXPECT_EQ(a.index, b.index);
}

// Everything a listing leaves goes into the file and comes back into another program's
// state, which then downloads the ticked albums without calling the listing branch.
TEST_F(Driver, AListingWrittenDownIsDownloadedLaterWithoutListing) {
  // Only a1 and c1 are served. b1 is never registered, and the end of the test checks it is never
  // requested because its album stays unticked.
  web.Get("http://photo.example.com/a1.jpg", Picture('a'));
  web.Get("http://photo.example.com/c1.jpg", Picture('c'));
  // Tab, quotes, backslash, newline, a control character, CJK text and a character outside the
  // basic plane together test text escaping when the file is written and unescaping when it is
  // read.
  const Text odd = u"tab\there \"q\" back\\slash\nline\x01 中文 \U0001F600";
  int listings = 0;
  // Replaces the listing branch of SITE_QQ and counts its calls, so the later download can prove
  // it did not list again.
  sites[SITE_QQ].listing = [&](MainState& s, Text, ListingOutcome&) {
    ++listings;
    s.listType = 1;
    s.ownerFolder = u"owner";
    s.extraFolder = u"分区";
    s.userIdText = odd;
    s.scratchText = u"<html>a page kept for later</html>";
    // The name is the part before '|'. The whole spec becomes the list address, which the
    // photo-list step reads back for the album's picture addresses.
    for (const char* spec : {"春天|http://photo.example.com/a1.jpg", "b|http://photo.example.com/b1.jpg",
                             "夏天|http://photo.example.com/c1.jpg"}) {
      ST_PERLISTRECORD r;
      r.name = FromUtf8(std::string_view(spec).substr(0, std::string_view(spec).find('|')));
      r.listAddress = FromUtf8(spec);
      r.coverAddress = u"http://photo.example.com/cover.jpg";
      r.extra1 = odd;
      r.extra2 = u"e2";
      // -1, a remark with the top bit set, INT32_MAX and INT32_MIN test that every 32-bit field
      // survives the file at its extremes.
      r.count = -1;
      r.remarks = static_cast<int32_t>(0x80000000u | 42);
      r.numberA = INT32_MAX;
      r.numberB = INT32_MIN;
      AddAlbumRow(r, s);
    }
  };
  // The spaces are kept in the stored address text, while the key read back below is the trimmed
  // "12345".
  state->SetAddressText(u"  12345 ");
  state->GetAlbums();
  state->WaitListing();
  ASSERT_EQ(listings, 1);

  const Text path = work.FileText("listing.json");
  // The ticks are given out of order as {2, 0}; LoadIntoState returns them in album order as {0,
  // 2}.
  ASSERT_TRUE(SaveDownloadFile(DownloadFileOf(*state, {2, 0}), path));
  const std::string text = work.Read("listing.json");
  // rfind at position 0 returning 0 means the text starts with the tab-indented format and version
  // lines.
  EXPECT_EQ(text.rfind("{\n\t\"format\": \"zentrow-download-file\",\n\t\"version\": 1,\n", 0), 0u) << text;
  // Non-ASCII text is written as raw UTF-8 rather than as escape sequences.
  EXPECT_NE(text.find("\"name\": \"夏天\""), std::string::npos);  // UTF-8 as it is

  DownloadFileError error;
  const std::optional<DownloadFile> file = ReadDownloadFile(path, error);
  ASSERT_TRUE(file) << error.English("listing.json");
  EXPECT_EQ(file->address, u"  12345 ");
  EXPECT_EQ(file->key, u"12345");

  // Another program (the command line tomorrow) downloads from the file alone.
  TempDir otherWork;
  // A second MainState with its own UI and work folder shares only the sites table, the fake web
  // and the save folder with the first.
  RecordingUi otherUi;
  MainState later(otherUi, sites, otherWork.text());
  later.SetReady();
  later.SetSavePathText(save.text());
  EXPECT_EQ(LoadIntoState(*file, later), (std::vector<int>{0, 2}));
  EXPECT_EQ(later.siteIndex, SITE_QQ);
  EXPECT_EQ(later.Category(), SITE_QQ);
  EXPECT_EQ(later.listType, 1);
  // The folders were listed without a trailing slash and come back with one.
  EXPECT_EQ(later.ownerFolder, u"owner/");
  EXPECT_EQ(later.extraFolder, u"分区/");
  EXPECT_EQ(later.userIdText, odd);
  EXPECT_EQ(later.scratchText, u"<html>a page kept for later</html>");
  // The listed address is the trimmed key, while AddressText keeps the raw text with its spaces.
  EXPECT_EQ(later.listedAddress, u"12345");
  EXPECT_EQ(later.AddressText(), u"  12345 ");
  const auto before = state->albums.Snapshot(), after = later.albums.Snapshot();
  ASSERT_EQ(after.size(), 3u);
  for (size_t i = 0; i < after.size(); ++i) ExpectSameAlbum(before[i], after[i]);

  // Ticks albums 0 and 2, as returned by LoadIntoState; album 1 stays unticked.
  later.SetTicked({0, 2});
  later.Download();
  later.WaitDownload();
  // Still one listing: the download ran only from the loaded state.
  EXPECT_EQ(listings, 1);
  // The save path is owner folder, extra folder, album name, then the picture name p1.jpg.
  EXPECT_EQ(ReadFile(save.path() / "owner/分区/春天/p1.jpg"), Picture('a'));
  EXPECT_EQ(ReadFile(save.path() / "owner/分区/夏天/p1.jpg"), Picture('c'));
  EXPECT_TRUE(web.RequestsTo("http://photo.example.com/b1.jpg").empty());
}

// What a walk does: the photo lists are read, nothing is fetched, every album ends as with
// the list-only option and hands over its queue; the category's options stay as they were
// and the next download fetches again.
TEST_F(Driver, AWalkReadsThePhotoListsAndFetchesNothing) {
  // b1 in the second album is never served, and no fetch happens during the walk.
  web.Get("http://photo.example.com/a1.jpg", Picture('a'));
  web.Get("http://photo.example.com/a2.jpg", Picture('b'));
  albumSpecs = {u"一|http://photo.example.com/a1.jpg|http://photo.example.com/a2.jpg", u"二|http://photo.example.com/b1.jpg"};
  QueueUi walkUi;
  MainState walker(walkUi, sites, work.text());
  walker.SetReady();
  walker.SetSavePathText(save.text());
  // A category option set before the walk; it must come back unchanged after the walk.
  walker.Settings().Naming(SITE_QQ).optionFlags = OPT_FIX_ORDER;
  walker.SetAddressText(u"1");
  walker.GetAlbums();
  walker.WaitListing();
  walker.SetTicked({0, 1});
  // Passing true starts a walk instead of a download.
  walker.Download(true);
  walker.WaitDownload();

  EXPECT_TRUE(walker.WalkOnly());
  EXPECT_TRUE(web.RequestsTo("http://photo.example.com/").empty());
  ASSERT_EQ(walkUi.queues.size(), 2u);
  ASSERT_EQ(walkUi.queues[0].size(), 2u);
  EXPECT_EQ(walkUi.queues[0][1].address, u"http://photo.example.com/a2.jpg");
  // Queued names follow each picture's position in its album, so the second is p2.jpg.
  EXPECT_EQ(walkUi.queues[0][1].fileName, u"p2.jpg");
  for (const auto& summary : walkUi.summaries) EXPECT_TRUE(summary.listOnly);
  // Each album still gets its list file, as with the list-only option: one address per line,
  // ending in CRLF.
  EXPECT_EQ(ReadFile(AlbumFolder("二") / "二.lst"), "http://photo.example.com/b1.jpg\r\n");
  // The walk did not change the option set before it.
  EXPECT_EQ(walker.Settings().Naming(SITE_QQ).optionFlags, OPT_FIX_ORDER);

  // A normal download after the walk clears WalkOnly and fetches pictures again.
  walker.SetTicked({0});
  walker.Download();
  walker.WaitDownload();
  EXPECT_FALSE(walker.WalkOnly());
  EXPECT_EQ(ReadFile(AlbumFolder("一") / "p1.jpg"), Picture('a'));
}

// A file that is not one, of another version, or damaged is refused with a message that
// names the file and what is wrong.
TEST(DownloadFileTest, BadFilesAreRefusedWithWhatIsWrong) {
  // The JSON is built from three pieces: head, context and album fields. withAlbum wraps fields as
  // the only album, and replaced swaps the first occurrence of one substring, so each case spoils
  // the good file in exactly one place.
  TempDir dir;
  const std::string head = R"({"format": "zentrow-download-file", "version": 1, )";
  const std::string context = R"("siteIndex": 3, "subKind": 0, "listType": 0, "address": "a", "key": "a",
      "ownerFolder": "o/", "extraFolder": "", "userIdText": "", "scratchText": "", )";
  const std::string album = R"("name": "n", "listAddress": "l", "coverAddress": "", "extra1": "", "extra2": "",
      "count": 1, "remarks": 0, "numberA": 0, "numberB": 0, "index": 0, "thumbnail": -1)";
  auto withAlbum = [&](const std::string& fields) { return Str(head, context, R"("albums": [{)", fields, "}]}"); };
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  // The good file is both the base of most bad cases and, read at the end, the proof that the
  // pieces form a readable file.
  const std::string good = withAlbum(Str(R"("ticked": true, )", album));
  const struct {
    const char* what;
    // Two content values are special below: an empty content means no file is written (the Missing
    // case), and "-" writes a file with no bytes.
    std::string content;  // none: the file is missing
    DownloadFileError::Kind kind;
    std::string english;  // a part of the English message
    std::u16string chinese;
  } cases[] = {
      {"missing", "", DownloadFileError::Missing, ": no such file", u"不存在"},
      {"empty", "-", DownloadFileError::NotJson, "not JSON (at byte 1)", u"不是JSON格式"},
      {"not JSON", "{\"format\": ", DownloadFileError::NotJson, "not JSON", u"不是JSON格式"},
      {"a number past a double", replaced(good, "\"count\": 1", "\"count\": 1e999"), DownloadFileError::NotJson,
       "not JSON (a number out of range)", u"不是JSON格式"},
      {"another format", R"({"format": "other", "version": 1})", DownloadFileError::NotDownloadFile,
       "no \"format\": \"zentrow-download-file\"", u"不是下载文件"},
      {"a list", "[1, 2]", DownloadFileError::NotDownloadFile, "is no download file", u"不是下载文件"},
      {"a newer version", replaced(good, "\"version\": 1", "\"version\": 2"), DownloadFileError::OtherVersion,
       "of version 2; this zentrow-cli reads version 1", u"的版本为2"},
      {"a version as text", replaced(good, "\"version\": 1", "\"version\": \"1\""), DownloadFileError::OtherVersion,
       "of version \"1\"", u"版本"},
      {"no category", replaced(good, "\"siteIndex\": 3, ", ""), DownloadFileError::Damaged, ": siteIndex is missing",
       u"已损坏：siteIndex 缺失"},
      {"category 21", replaced(good, "\"siteIndex\": 3", "\"siteIndex\": 21"), DownloadFileError::Damaged,
       "siteIndex is out of range", u"超出范围"},
      {"a count past 32 bits", replaced(good, "\"count\": 1", "\"count\": 2147483648"), DownloadFileError::Damaged,
       "albums[0].count is out of range", u"albums[0].count 超出范围"},
      {"a fraction", replaced(good, "\"count\": 1", "\"count\": 1.5"), DownloadFileError::Damaged,
       "albums[0].count is not a whole number", u"不是整数"},
      {"a name that is a number", replaced(good, "\"name\": \"n\"", "\"name\": 7"), DownloadFileError::Damaged,
       "albums[0].name is not a text", u"不是文本"},
      {"no tick", withAlbum(album), DownloadFileError::Damaged, "albums[0].ticked is missing", u"缺失"},
      {"a tick as text", withAlbum(Str(R"("ticked": "yes", )", album)), DownloadFileError::Damaged,
       "albums[0].ticked is not true or false", u"不是true或false"},
      {"albums not a list", Str(head, context, R"("albums": {}})"), DownloadFileError::Damaged, "albums is not a list",
       u"不是列表"},
      {"an album not an object", Str(head, context, R"("albums": [1]})"), DownloadFileError::Damaged,
       "albums[0] is not an object", u"不是对象"},
      {"a folder that climbs out", replaced(good, "\"o/\"", "\"../\""), DownloadFileError::Damaged,
       "ownerFolder is not one folder name followed by /", u"不是一个文件夹名"},
      {"two folders", replaced(good, "\"o/\"", "\"a/b/\""), DownloadFileError::Damaged, "ownerFolder is not one",
       u"ownerFolder"},
  };
  // Every case must be refused with the expected kind. Both messages must contain the file name
  // (the Chinese one inside Chinese quotation marks) and the expected phrase.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string(c.what) + ".json";
    // An empty content skips the write, and "-" writes an empty file, which is NotJson at byte 1.
    if (!c.content.empty()) dir.Write(name, c.content == "-" ? "" : c.content);
    DownloadFileError error;
    EXPECT_FALSE(ReadDownloadFile(dir.FileText(name), error));
    EXPECT_EQ(error.kind, c.kind);
    const std::string english = error.English(name);
    EXPECT_NE(english.find(name), std::string::npos) << english;
    EXPECT_NE(english.find(c.english), std::string::npos) << english;
    const Text chinese = error.Chinese(FromUtf8(name));
    EXPECT_NE(chinese.find(u"“" + FromUtf8(name) + u"”"), Text::npos) << ToUtf8(chinese);
    EXPECT_NE(chinese.find(c.chinese), Text::npos) << ToUtf8(chinese);
  }

  DownloadFileError error;
  dir.Write("good.json", good);
  const std::optional<DownloadFile> file = ReadDownloadFile(dir.FileText("good.json"), error);
  ASSERT_TRUE(file) << error.English("good.json");
  EXPECT_EQ(file->ownerFolder, u"o/");

  // A folder, and a file too large to be one (its size is checked before it is read).
  EXPECT_FALSE(ReadDownloadFile(dir.text(), error));
  // A folder path cannot be read as a file.
  EXPECT_EQ(error.kind, DownloadFileError::Unreadable);
  // truncate grows the good file to one byte past kMaxDownloadFileBytes, so the size check refuses
  // it as TooLarge.
  ASSERT_EQ(::truncate(dir.File("good.json").c_str(), static_cast<off_t>(kMaxDownloadFileBytes + 1)), 0);
  EXPECT_FALSE(ReadDownloadFile(dir.FileText("good.json"), error));
  EXPECT_EQ(error.kind, DownloadFileError::TooLarge);
}

// ---- lists for other download programs ------------------------------------------------------

// The Thunder list as the list-only option writes it; aria2's input file with the first
// address only, the save path split into folder and name, and a header line each.
TEST(PictureListsTest, ThunderAndAria2ListsOfAQueue) {
  // One queue covers three shapes: a plain entry; an entry with an alternative address after CRLF
  // and two header lines; and a picture whose file name is an absolute path outside the queue
  // folder.
  TempDir dir;
  DownloadQueue queue;
  queue.Reset(dir.FileText("相册/"));
  queue.Append({u"http://photo.example.com/1.jpg", u"p1.jpg", {}});
  queue.Append({u"http://photo.example.com/图 2.jpg\r\nhttp://mirror.example.com/2.jpg", u"图2.jpg",
                u"Referer: http://photo.example.com/\r\nX-Requested-With: a b\r\n"});
  queue.Append({u"http://photo.example.com/3.jpg", dir.FileText("elsewhere/3.png"), u"Referer: http://r/"});

  // Thunder lists every address line, alternatives included, converts non-ASCII to GBK and ends
  // each line with CRLF; headers and save paths are left out.
  EXPECT_EQ(PictureListLines(queue, PictureListFormat::Thunder),
            Str("http://photo.example.com/1.jpg\r\n",
                "http://photo.example.com/", ToGbk(u"图"), " 2.jpg\r\nhttp://mirror.example.com/2.jpg\r\n",
                "http://photo.example.com/3.jpg\r\n"));
  const std::string folder = dir.path().string();
  // Aria2 takes only the first address and percent-encodes it as UTF-8, space included. The save
  // path is split into dir and out, each header line becomes its own header= line, and lines end
  // with LF. The absolute name gives its own folder, elsewhere.
  EXPECT_EQ(PictureListLines(queue, PictureListFormat::Aria2),
            Str("http://photo.example.com/1.jpg\n  dir=", folder, "/相册\n  out=p1.jpg\n",
                "http://photo.example.com/%E5%9B%BE%202.jpg\n  dir=", folder, "/相册\n  out=图2.jpg\n",
                "  header=Referer: http://photo.example.com/\n  header=X-Requested-With: a b\n",
                "http://photo.example.com/3.jpg\n  dir=", folder, "/elsewhere\n  out=3.png\n  header=Referer: http://r/\n"));

  // Album after album into one file, which takes its name only once it is whole.
  PictureListFile file(dir.FileText("all.txt"), PictureListFormat::Thunder);
  // The file is written under another name and appears as all.txt only after Commit; Pictures
  // counts 3 per appended queue, so 6.
  ASSERT_TRUE(file.Open());
  ASSERT_TRUE(file.Append(queue));
  ASSERT_TRUE(file.Append(queue));
  EXPECT_FALSE(fs::exists(dir.File("all.txt")));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(file.Pictures(), 6);
  EXPECT_EQ(dir.Read("all.txt"), PictureListLines(queue, PictureListFormat::Thunder) +
                                     PictureListLines(queue, PictureListFormat::Thunder));
  // A folder that does not exist makes Open fail, and Append after a failed Open fails too.
  PictureListFile nowhere(dir.FileText("no/such/folder/x.txt"), PictureListFormat::Aria2);
  EXPECT_FALSE(nowhere.Open());
  EXPECT_FALSE(nowhere.Append(queue));
}

}  // namespace
}  // namespace zentrow
