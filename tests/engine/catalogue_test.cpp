/*
 * Tests Classify, which takes an address and the currently selected category and returns a
 * category index, an optional sub-kind, a changed flag and a known flag. The rows also check the
 * catalogue's category and sub-kind names. Most cases are table rows run through ExpectRows, which
 * tags each failure with the address and the starting category. Together the rows fix the matching
 * rules: only a lowercase http or https scheme starts recognition, and a domain fragment counts
 * only after the first character. When several fragments appear, the first category in table order
 * wins, and an address that matches nothing keeps the current category.
 */
#include "engine/catalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "toolkit/codepage.h"

namespace zentrow {
namespace {

// One expectation: the address and the category selected before it is typed, then the category,
// sub-kind and changed flag that Classify must answer.
struct Row {
  Text address;
  int current;
  int site;
  std::optional<int> subKind;
  bool changed;
};

// A failing row is reported with its address, converted to UTF-8 because gtest prints narrow
// strings, and the starting category.
void ExpectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    const Classification got = Classify(row.address, row.current);
    SCOPED_TRACE(ToUtf8(row.address) + " from " + std::to_string(row.current));
    EXPECT_EQ(got.siteIndex, row.site);
    EXPECT_EQ(got.subKind, row.subKind);
    EXPECT_EQ(got.changed, row.changed);
  }
}

// Rows whose answer carries no sub-kind use this; it keeps the braced rows short.
constexpr std::nullopt_t kNone = std::nullopt;

// Every address has a scheme, so changed is true, and each host maps to its own category whatever
// was selected before. The first row starts from category 5 and still lands on SITE_QQ with the
// default SUBKIND_QZONE.
TEST(Classify, RecognisesEverySiteByItsDomain) {
  ExpectRows({
      {u"http://user.qzone.qq.com/123456", 5, SITE_QQ, SUBKIND_QZONE, true},
      {u"http://photo.baidu.com/someone", 0, SITE_BAIDU, kNone, true},
      {u"http://tieba.baidu.com/f?kw=x", 0, SITE_BAIDU, kNone, true},
      {u"http://photo.163.com/someone/", 0, SITE_NETEASE, kNone, true},
      {u"http://www.renren.com/123", 0, SITE_RENREN, kNone, true},
      {u"http://blog.sina.com.cn/u/1", 0, SITE_SINA, kNone, true},
      {u"https://weibo.com/u/123", 0, SITE_SINA, kNone, true},
      {u"http://www.56.com/u/1", 0, SITE_56, kNone, true},
      {u"http://www.poco.cn/user/1", 0, SITE_POCO, kNone, true},
      {u"http://x.yupoo.com/albums/", 0, SITE_YUPOO, kNone, true},
      {u"http://photo.51.com/a", 0, SITE_51, kNone, true},
      {u"http://dealer.zol.com.cn/x", 0, SITE_ZOL, kNone, true},
      {u"http://photo.pchome.com.tw/x", 0, SITE_PCHOME, kNone, true},
      {u"https://shop1.taobao.com/", 0, SITE_SHOPS, kNone, true},
      {u"https://x.tmall.com/shop", 0, SITE_SHOPS, kNone, true},
      {u"https://shop1.1688.com/", 0, SITE_SHOPS, kNone, true},
      {u"http://www.moko.cc/x", 0, SITE_MOKO, kNone, true},
      {u"http://www.babytree.com/u", 0, SITE_BABYTREE, kNone, true},
      {u"http://www.pconline.com.cn/", 0, SITE_PCONLINE, kNone, true},
      {u"https://bbs.hupu.com/x", 0, SITE_HUPU, kNone, true},
      {u"https://mall.jd.com/index-1.html", 0, SITE_JD, kNone, true},
      {u"https://www.instagram.com/someone/", 0, SITE_INSTAGRAM, kNone, true},
      {u"https://huaban.com/boards/1", 0, SITE_HUABAN, kNone, true},
      {u"http://someone.lofter.com/", 0, SITE_LOFTER, kNone, true},
      {u"http://www.topit.me/user/1", 0, SITE_TOPIT, kNone, true},
  });
}

// The weibo host is looked for before the group host, so an address that contains both anywhere
// (the third row) counts as weibo. With current 0 the weibo sub-kind is still set, but from
// current 9 no sub-kind is set, so it only comes with SITE_QQ. In the last row "qq.com/" is found
// at position 2, which picks the category, while the sub-kind host at position 0 is ignored and
// QZONE is used.
TEST(Classify, PicksTheQqSubKindWeiboBeforeGroup) {
  ExpectRows({
      {u"http://t.qq.com/someone", 3, SITE_QQ, SUBKIND_TENCENT_WEIBO, true},
      {u"http://qun.qq.com/air/#123", 3, SITE_QQ, SUBKIND_QQ_GROUP, true},
      {u"http://qun.qq.com/?from=t.qq.com", 3, SITE_QQ, SUBKIND_TENCENT_WEIBO, true},
      // No category fragment ("qq.com" without the slash): the current category 0 stays
      // and its sub-kind is still chosen.
      {u"http://t.qq.com", 0, SITE_QQ, SUBKIND_TENCENT_WEIBO, true},
      {u"http://t.qq.com", 9, SITE_ZOL, kNone, true},
      // The sub-kind host at the very first character does not count.
      {u"t.qq.com/ http://", 4, SITE_QQ, SUBKIND_QZONE, true},
  });
}

// A fragment in a query string can outrank the real host when its category comes first in the
// table, as these rows show. In the last row "weibo.com" has no slash after it, so nothing matches
// and category 7 stays.
TEST(Classify, FirstMatchInTableOrderWins) {
  ExpectRows({
      {u"http://someone.lofter.com/?from=weibo.com/", 0, SITE_SINA, kNone, true},
      {u"https://mall.jd.com/?ref=qq.com/", 16, SITE_QQ, SUBKIND_QZONE, true},
      {u"https://weibo.com/u/1?via=baidu.com", 0, SITE_BAIDU, kNone, true},
      {u"https://www.weibo.com", 7, 7, kNone, true},  // Weibo needs its slash
  });
}

// Without a lowercase scheme the selection and changed stay as they were, even for an upper-case
// scheme. With a lowercase scheme, changed is true even when nothing matches and the category
// stays, as for example.org from 12 or the upper-case host from 2.
TEST(Classify, LeavesTheSelectionWithoutSchemeOrMatch) {
  ExpectRows({
      {u"123456", 5, 5, kNone, false},
      {u"user.qzone.qq.com/123", 5, 5, kNone, false},
      {u"HTTP://WWW.BAIDU.COM/", 2, 2, kNone, false},
      {u"http://WWW.BAIDU.COM/", 2, 2, kNone, true},   // upper case is not recognised
      {u"qq.com/?u=http://", 3, 3, kNone, true},        // a fragment at position 0 does not match
      {u"baidu.com/ https://", 0, SITE_QQ, SUBKIND_QZONE, true},
      {u"https://example.org/", 12, 12, kNone, true},
      {u"", 6, 6, kNone, false},
  });
}

// A web address no category knows is refused before any page is fetched; letter case does
// not matter for that, nor does an address without a scheme (an account name).
TEST(Classify, TellsAWebAddressThatNoCategoryKnows) {
  // Known is checked apart from the category: an unknown web address is false, while account names
  // without a scheme and known hosts in any letter case are true.
  const struct {
    const char16_t* address;
    bool known;
  } cases[] = {
      {u"https://example.org/album/1", false}, {u"http://localhost/", false},
      {u"qq.com/?u=http://", false},           {u"http://WWW.BAIDU.COM/x", true},
      {u"http://t.qq.com", true},              {u"https://www.instagram.com/a/", true},
      {u"123456", true},                       {u"lanlan", true},
  };
  // The starting category is SITE_QQ for every case, so only the address decides known.
  for (const auto& c : cases) EXPECT_EQ(Classify(c.address, SITE_QQ).known, c.known) << ToUtf8(c.address);
}

// Each category must have a name and a first fragment, and collecting the names into a set that
// ends at 21 entries shows they are 21 distinct names.
TEST(Catalogue, NamesEveryCategoryAndSubKind) {
  std::set<Text> names;
  for (int index = 0; index < SITE_COUNT; ++index) {
    EXPECT_FALSE(Site(index).name.empty()) << index;
    EXPECT_FALSE(Site(index).fragments[0].empty()) << index;
    names.emplace(Site(index).name);
  }
  EXPECT_EQ(names.size(), 21u);
  EXPECT_EQ(SubKindName(SUBKIND_QZONE), u"QQ空间相册");
  EXPECT_EQ(SubKindName(SUBKIND_QQ_GROUP), u"QQ群相册");
  EXPECT_EQ(SubKindName(SUBKIND_TENCENT_WEIBO), u"腾讯微博相册");
}

}  // namespace
}  // namespace zentrow
