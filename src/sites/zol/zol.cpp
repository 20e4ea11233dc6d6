// ZOL photo albums: the album list and each album are numbered pages that go on while a
// page links to a next one. Pictures are listed as thumbnails; the full-size address is
// the thumbnail's without its size.
#include "net/http.h"
#include "sites/kit.h"
#include "sites/zol/zol.h"
#include "toolkit/files.h"

namespace zentrow {
namespace {

constexpr char16_t kHeaders[] = u"Accept-Encoding: gzip, deflate";
constexpr unsigned kGbk = net::DM_INFLATE;  // no charset bit: the GBK code page

constexpr char16_t kAlbumListPath[] = u"/%s/album_%d.html";
// An album's list address ends where its page number goes.
constexpr char16_t kAlbumPagePath[] = u"%s%d.html";
constexpr char16_t kFirstPageEnd[] = u"1.html";

constexpr char16_t kNextPage[] = u"class=\"nor\">下一页";
constexpr char16_t kEntryMarker[] = u"id=\"pic_";

// Thumbnails and their full-size pictures:
//   http://img.zol.com.cn/t_s120x90/g5/M00/0A/ab.jpg   a size folder under the host: dropped
//   http://img.zol.com.cn/g5/M00/0A/ab_120x90.jpg      the file name from its first "_" up to
//   http://img.zol.com.cn/g5/M00/0A/ab_s.jpg           its extension: dropped (a "_" in a
//   http://img.zol.com.cn/g5/M00/0A/ab_1_160.jpg       folder stays)
//   http://img.zol.com.cn/g5/M00/0A/ab.jpg             neither: the address as it is
constexpr char16_t kSizeFolder[] = u"cn/t_s";
constexpr char16_t kSizeFolderLead[] = u"/t_s";

// The owner's name: the first list page's title up to "的全部相册".
void ReadOwner(MainState& state, TextView page) {
  state.ownerFolder = Cutter(page).Take(u"<title>", u"的全部相册");
  SafeFileName(state.ownerFolder, SAFE_NAME_TIMESTAMP, true);
}

// One album of the list (the text after "id=\"pic_").
void ReadAlbum(TextView segment, ST_PERLISTRECORD& record) {
  record = ST_PERLISTRECORD();
  record.remarks = 0;
  Cutter cut(segment);
  record.listAddress = cut.Take(u"href=\"", kFirstPageEnd);
  record.coverAddress = cut.Take(u"src=\"", u"\"");
  record.name = cut.Take(u"title=\"", u"\"");
  record.count = cut.TakeInt(u"K_11\">", u"张");
}

}  // namespace

Text ZolFullSize(TextView thumbnail) {
  Text address(thumbnail);
  if (FoundAfterStart(address, kSizeFolder)) {
    const Text size = Cutter(address).Peek(kSizeFolder, u"/");
    ReplaceAll(address, Text(kSizeFolderLead) + size, u"");
    return address;
  }
  // The file name: after the path's last "/", before a query or fragment.
  const TextView path = TextView(address).substr(0, address.find_first_of(u"?#"));
  const size_t slash = path.rfind(u'/');
  const size_t fileStart = slash == TextView::npos ? 0 : slash + 1;
  const size_t underscore = path.find(u'_', fileStart);
  // A name that begins with "_" would be left with none.
  if (underscore == TextView::npos || underscore == fileStart) return address;
  const size_t dot = path.find(u'.', underscore);
  if (dot == TextView::npos) return address;  // no extension: nothing to tell the size by
  address.erase(underscore, dot - underscore);
  return address;
}

void ZolAlbums(MainState& state, const Text& user) {
  state.userIdText = user;
  PageSession session(kHeaders);
  PagedWalk walk;
  ST_PERLISTRECORD record;
  Text page;
  while (walk.Fetch(session, kZolPhotoHost + Fill(kAlbumListPath, {user, NumberText(walk.Page() + 1)}), page,
                    kGbk)) {
    const bool more = page.find(kNextPage) != Text::npos;
    if (walk.Page() == 0) ReadOwner(state, page);
    const SegmentVisit visit = VisitSegments(page, kEntryMarker, [&](TextView segment) {
      ReadAlbum(segment, record);
      return !walk.Fresh(record.listAddress) || AddRow(state, record);
    });
    if (visit.stopped || !more || !walk.NextPage()) return;
  }
}

void ZolPhotos(MainState& state, int albumIndex) {
  ST_PERLISTRECORD album;
  if (!state.albums.Get(albumIndex, album)) return;
  PageSession session(kHeaders);
  PagedWalk walk;
  Text page;
  while (walk.Fetch(session, kZolPhotoHost + Fill(kAlbumPagePath, {album.listAddress, NumberText(walk.Page() + 1)}),
                    page, kGbk)) {
    const bool more = page.find(kNextPage) != Text::npos;
    const SegmentVisit visit = VisitSegments(page, kEntryMarker, [&](TextView segment) {
      Cutter cut(segment);
      const Text address = ZolFullSize(cut.Peek(u"src=\"", u"\""));
      const Text description = cut.Take(u"title=\"", u"\"");
      return address.empty() || !walk.Fresh(address) || QueuePicture(state, address, description, Text(), albumIndex);
    });
    if (visit.stopped || !more || !walk.NextPage()) return;
  }
}

}  // namespace zentrow
