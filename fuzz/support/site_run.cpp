#include "support/site_run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "engine/catalogue.h"
#include "engine/main_state.h"
#include "net/cookies.h"
#include "sites/sites.h"
#include "support/checks.h"
#include "toolkit/codepage.h"
#include "toolkit/files.h"

namespace zentrow::fuzz {
namespace {

namespace fs = std::filesystem;

// A sub-folder text of the listing: empty, or one safe component and "/".
bool IsSubFolder(TextView folder) {
  return folder.empty() || (folder.back() == u'/' && IsSafeComponent(folder.substr(0, folder.size() - 1)));
}

// The path with "." and ".." resolved as the system would, were every folder on it real.
fs::path Normal(TextView path) { return fs::path(NativePath(path)).lexically_normal(); }

// `path` lies inside `folder` (both absolute).
bool IsInside(TextView path, TextView folder) {
  const fs::path relative = Normal(path).lexically_relative(Normal(folder));
  return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

const Text kLoginCookies[][2] = {
    {u"http://user.qzone.qq.com/", u"skey=@Zx9Kq2Lm; path=/; domain=qq.com"},
    {u"http://user.qzone.qq.com/", u"uin=o20002; path=/; domain=qq.com"},
    {u"http://qun.qq.com/", u"guin=123456; path=/; domain=qq.com"},
    {u"http://weibo.com/", u"SUB=_2A25login; path=/"},
    {u"http://huaban.com/", u"sid=login42; path=/; domain=huaban.com"},
};

void SetNaming(NamingRecord& naming, uint8_t choice) {
  naming = NamingRecord();
  switch (choice & 3) {
    case 0: break;  // the description, in a folder of the album's name
    case 1: naming.filePrefix.Set(u"?8-"); break;
    case 2:
      naming.baseName = BASE_ADDRESS;
      naming.folderPrefix.Set(u"?9 ");
      naming.fileSuffix.Set(u"_?2");
      naming.replaceFrom.Set(u"a|.");
      naming.replaceWith.Set(u"b|/");
      break;
    default:
      naming.baseName = BASE_NUMBER;
      naming.albumFolder = ALBUM_FOLDER_NONE;
      naming.filePrefix.Set(u"?1_?4_?5_");
      break;
  }
  constexpr uint16_t kOptions[] = {OPT_SOURCE_NAMES, OPT_MAIN_PICTURES, OPT_DESCRIPTION_PICTURES, OPT_YUPOO_BIG,
                                   OPT_SKIP_DOWNLOADED};
  naming.optionFlags = OPT_LIST_ONLY;
  for (size_t bit = 0; bit < std::size(kOptions); ++bit)
    if (choice & (4u << bit)) naming.optionFlags |= kOptions[bit];
}

void WriteExtensionSettings(const Text& workFolder, uint8_t choice) {
  if (choice == 0) return;
  constexpr const char* kEncodings[] = {"ANSI", "UTF8", "BIG5", "AUTO"};
  std::string ini = "[QQ空间]\r\nV2编码=" + std::string(kEncodings[choice & 3]) + "\r\nV3编码=" +
                    kEncodings[(choice >> 2) & 3] + "\r\n取原始名方式=" + std::to_string((choice >> 4) & 3) +
                    "\r\n[淘宝]\r\n图片名中是否有价格=" + ((choice & 64) ? "有" : "无") +
                    "\r\n价格增减=" + ((choice & 1) ? "4294967291" : "12") +
                    "\r\n[Instagram]\r\n图片获取方式=" + ((choice & 128) ? "1" : "2") +
                    "\r\n[京东]\r\n图片获取方式=" + ((choice & 128) ? "2" : "1") + "\r\n";
  std::ofstream(NativePath(workFolder + kExtensionSettingsFile), std::ios::binary) << ini;
}

// The folders of every run of this process: a scratch folder holding "save" and "work".
struct Folders {
  Folders() : save(scratch.Path() + "/save"), work(scratch.Path() + "/work") {}
  static const Folders& Instance() {
    static const Folders* folders = new Folders;
    return *folders;
  }
  void Renew() const {
    scratch.Renew();
    std::error_code error;
    for (const std::string& folder : {save, work}) fs::create_directories(folder, error);
  }
  ScratchFolder scratch;
  std::string save, work;
};

class FuzzUi : public QuietUi {
 public:
  FuzzUi(int yes, Text save) : yes_(yes), save_(std::move(save)) {}
  void Attach(MainState* state) { state_ = state; }

  // The first `yes` questions are answered "yes", as a user who tries the login a few times.
  bool AskYesNo(const Text&, const Text&) override {
    if (yes_ == 0) return false;
    --yes_;
    return true;
  }

  void AlbumAdded(const ST_PERLISTRECORD& album) override {
    if (!IsSafeComponent(album.name)) Fail("site readers: an album name is no safe folder name", album.name);
  }

  // As each album ends, with its queue as its reader left it.
  void AlbumDownloaded(const AlbumDownloadSummary& summary) override {
    const MainState& state = *state_;
    if (!IsSubFolder(state.ownerFolder)) Fail("site readers: the owner folder is no single safe folder", state.ownerFolder);
    if (!IsSubFolder(state.extraFolder)) Fail("site readers: the extra folder is no single safe folder", state.extraFolder);
    const Text& run = state.runFolder;
    if (run != save_ + state.ownerFolder + state.extraFolder) Fail("site readers: the download folder is not where it belongs", run);
    const DownloadQueue& queue = *summary.queue;
    if (!queue.folder.starts_with(run) || !IsSubFolder(TextView(queue.folder).substr(run.size())))
      Fail("site readers: the album folder is no single safe folder in the download folder", queue.folder);

    std::unordered_set<std::string> paths;
    std::unordered_set<Text> addresses;
    for (size_t i = 0; i < queue.items.size(); ++i) {
      const PictureItem& item = queue.items[i];
      const Text path = queue.SavePath(i);
      const Text name = path.substr(path.rfind(u'/') + 1);
      if (!IsSafeComponent(name)) Fail("site readers: a picture's file name is no safe name", item.fileName);
      if (item.fileName.starts_with(u'/')) {
        if (!IsInside(path, run)) Fail("site readers: a picture's path leaves the download folder", path);
      } else if (item.fileName.find(u'/') != Text::npos) {
        Fail("site readers: a picture's file name holds a folder", item.fileName);
      }
      if (!paths.insert(Normal(path).string()).second) Fail("site readers: two pictures share one file", path);
      if (!addresses.insert(item.address).second) Fail("site readers: a picture is queued twice", item.address);
    }
  }

 private:
  int yes_;
  const Text save_;
  MainState* state_ = nullptr;
};

}  // namespace

const std::vector<SiteAddress>& SiteAddresses() {
  static const std::vector<SiteAddress> addresses = {
      {SITE_QQ, SUBKIND_QZONE, u"10001"},
      {SITE_QQ, SUBKIND_QZONE, u"http://user.qzone.qq.com/10003"},
      {SITE_QQ, SUBKIND_QQ_GROUP, u"778899"},
      {SITE_QQ, SUBKIND_QQ_GROUP, u"http://qun.qq.com/air/#!/778899/album"},
      {SITE_QQ, SUBKIND_TENCENT_WEIBO, u"http://t.qq.com/lanlan"},
      {SITE_BAIDU, 0, u"http://xiangce.baidu.com/u/lanshan"},
      {SITE_BAIDU, 0, u"http://hi.baidu.com/lanshan"},
      {SITE_BAIDU, 0, u"http://tieba.baidu.com/f?kw=%E9%A3%8E%E6%99%AF"},
      {SITE_BAIDU, 0, u"http://tieba.baidu.com/p/7999"},
      {SITE_BAIDU, 0, u"http://tieba.baidu.com/photo/p?kw=%E9%A3%8E%E6%99%AF&tid=7999"},
      {SITE_NETEASE, 0, u"http://photo.163.com/lanshan"},
      {SITE_NETEASE, 0, u"http://lanshan.pp.163.com/"},
      {SITE_RENREN, 0, u"http://www.renren.com/200001/profile"},
      {SITE_RENREN, 0, u"http://www.renren.com/xiaoyu"},
      {SITE_RENREN, 0, u"http://page.renren.com/600001/album"},
      {SITE_RENREN, 0, u"http://photo.renren.com/photo/200002/album-400003"},
      {SITE_RENREN, 0, u"http://photo.renren.com/photo/200001/album-300001/v7"},
      {SITE_RENREN, 0, u"http://zhan.renren.com/meishi"},
      {SITE_SINA, 0, u"http://weibo.com/u/1234567890"},
      {SITE_SINA, 0, u"http://weibo.com/lanlan"},
      {SITE_SINA, 0, u"http://blog.sina.com.cn/lanshan"},
      {SITE_SINA, 0, u"http://blog.sina.com.cn/s/articlelist_1357924680_0_1.html"},
      {SITE_56, 0, u"http://i.56.com/album/lanlan/?from=home"},
      {SITE_POCO, 0, u"http://my.poco.cn/album/album_show_all.htx&user_id=174828369"},
      {SITE_POCO, 0, u"http://my.poco.cn/id-174828369.shtml"},
      {SITE_POCO, 0, u"http://my.poco.cn/act/act_list.htx&user_id=174828369&act_type_id=0&p=2"},
      {SITE_YUPOO, 0, u"http://alice.yupoo.com/"},
      {SITE_YUPOO, 0, u"http://carol.v.yupoo.com/"},
      {SITE_YUPOO, 0, u"http://www.yupoo.com/photos/alice/albums/1001/"},
      {SITE_51, 0, u"http://home.51.com/lanlan/photo"},
      {SITE_ZOL, 0, u"http://photo.zol.com.cn/lanlan/"},
      {SITE_PCHOME, 0, u"http://photo.pchome.com.tw/lanlan"},
      {SITE_SHOPS, 0, u"http://shop35791.taobao.com/"},
      {SITE_SHOPS, 0, u"http://item.taobao.com/item.htm?id=1001"},
      {SITE_SHOPS, 0, u"http://shop24680.taobao.com/search.htm?orderType=hotsell&pageNum=3&viewType=list"},
      {SITE_SHOPS, 0, u"http://shop24680.taobao.com/category-778899.htm"},
      {SITE_SHOPS, 0, u"http://detail.1688.com/offer/556677.html"},
      {SITE_SHOPS, 0, u"http://shop7788.1688.com/"},
      {SITE_SHOPS, 0, u"http://shop7788.1688.com/page/offerlist.htm?pageNum=3&showType=catalog"},
      {SITE_MOKO, 0, u"http://www.moko.cc/lanlan/"},
      {SITE_MOKO, 0, u"http://www.moko.cc/post/lanlan/list.html"},
      {SITE_BABYTREE, 0, u"http://home.babytree.com/77889900/photo/list?pg=1"},
      {SITE_BABYTREE, 0, u"http://home.babytree.com/55667788/"},
      {SITE_PCONLINE, 0, u"http://dp.pconline.com.cn/zhangsan/"},
      {SITE_PCONLINE, 0, u"http://dp.pconline.com.cn/lisi/myphoto.htm"},
      {SITE_PCONLINE, 0, u"http://dp.pconline.com.cn/zhangsan/myphoto_p2_n15.html"},
      {SITE_HUPU, 0, u"http://my.hupu.com/lan-qiu"},
      {SITE_JD, 0, u"http://item.jd.com/100001.html"},
      {SITE_INSTAGRAM, 0, u"http://instagram.com/alice/"},
      {SITE_INSTAGRAM, 0, u"https://www.instagram.com/alice"},
      {SITE_HUABAN, 0, u"http://huaban.com/boards/12345/"},
      {SITE_LOFTER, 0, u"http://lanshan.lofter.com/"},
      {SITE_LOFTER, 0, u"http://lanshan.lofter.com/post/1e2f_3a4b"},
      {SITE_TOPIT, 0, u"http://www.topit.me/user/12345"},
  };
  return addresses;
}

SiteInput ParseSiteInput(const uint8_t* data, size_t size) {
  SiteInput input;
  uint8_t head[kHeadBytes] = {};
  std::copy_n(data, std::min(size, kHeadBytes), head);
  input.choices = {head[0], head[1], head[2], head[3], head[4]};
  if (size <= kHeadBytes) return input;
  std::string_view rest(reinterpret_cast<const char*>(data) + kHeadBytes, size - kHeadBytes);
  for (;;) {
    const size_t end = rest.find(kReplySeparator);
    input.replies.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + kReplySeparator.size());
  }
  return input;
}

Bytes MakeSiteInput(const RunChoices& choices, const std::vector<Bytes>& replies) {
  Bytes input{static_cast<char>(choices.entry), static_cast<char>(choices.naming), static_cast<char>(choices.extension),
              static_cast<char>(choices.user), static_cast<char>(choices.piece)};
  for (size_t i = 0; i < replies.size(); ++i) {
    if (i > 0) input += kReplySeparator;
    input += replies[i];
  }
  return input;
}

net::FakeReply ReplyOf(std::string_view reply, const RunChoices& choices, std::string_view saveFolder) {
  net::FakeReply fake;
  const size_t blank = reply.find("\r\n\r\n");
  if (blank != std::string_view::npos) {
    fake.headers = reply.substr(0, blank + 2);
    reply.remove_prefix(blank + 4);
  }
  fake.body = reply;
  for (size_t at = fake.body.find(kSaveFolderMark); at != Bytes::npos;
       at = fake.body.find(kSaveFolderMark, at + saveFolder.size())) {
    fake.body.replace(at, kSaveFolderMark.size(), saveFolder);
  }
  fake.pieceSize = choices.piece;
  return fake;
}

const Bytes& SaveFolder() { return Folders::Instance().save; }

void RunSites(const RunChoices& choices, const net::ReplySource& source) {
  const Folders& folders = Folders::Instance();
  folders.Renew();
  const SiteAddress& entry = SiteAddresses()[choices.entry % SiteAddresses().size()];
  const Text work = FromNativePath(folders.work) + u"/";
  const Text save = FromNativePath(folders.save) + u"/";
  WriteExtensionSettings(work, choices.extension);

  net::CookieStore& cookies = net::CookieStore::Instance();
  cookies.ClearAll();
  if (choices.user & 8) {
    for (const auto& [address, line] : kLoginCookies) cookies.SetCookie(address, ToUtf8(line));
  }
  net::SetReplySource(source);
  {
    FuzzUi ui(choices.user & 7, save);
    MainState state(ui, ProductionSites(), work);
    ui.Attach(&state);
    state.autoDownloadAllowed = false;
    state.SetReady();
    state.SetCategory(entry.site);
    state.SetSubKind(entry.subKind);
    state.SetSavePathText(save);
    state.Settings().Params(entry.site) = {0, 0, 1, 10};
    SetNaming(state.Settings().Naming(entry.site), choices.naming);
    state.SetAddressText(Text(entry.address));
    state.GetAlbums();
    state.WaitListing();
    // A sub-folder that is no folder name would make every download of the listing fail.
    if (!IsSubFolder(state.ownerFolder)) Fail("site readers: the owner folder is no single safe folder", state.ownerFolder);
    if (!IsSubFolder(state.extraFolder)) Fail("site readers: the extra folder is no single safe folder", state.extraFolder);

    std::vector<int> albums(std::min(state.albums.Count(), kDownloadedAlbums));
    for (size_t i = 0; i < albums.size(); ++i) albums[i] = static_cast<int>(i);
    if (!albums.empty()) {
      state.SetTicked(std::move(albums));
      state.Download();
      state.WaitDownload();
    }
  }
  net::SetReplySource({});
  cookies.ClearAll();
}

}  // namespace zentrow::fuzz
