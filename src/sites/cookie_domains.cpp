// Whose cookies belong to each category: the domains of the hosts its readers fetch from
// and of the login menu's pages (a domain stands for every host below it). A browser
// import takes these by default.
#include "sites/sites.h"

namespace zentrow {
namespace {

struct CategoryDomains {
  SiteIndex site;
  std::vector<std::string> domains;
};

const CategoryDomains kCookieDomains[] = {
    {SITE_QQ, {"qq.com"}},  // QQ Zone, QQ group, Tencent Weibo and their photo hosts
    {SITE_BAIDU, {"baidu.com"}},
    {SITE_NETEASE, {"163.com", "126.net"}},
    {SITE_RENREN, {"renren.com"}},
    {SITE_SINA, {"weibo.com", "sina.com.cn"}},
    {SITE_56, {"56.com"}},
    {SITE_POCO, {"poco.cn"}},
    {SITE_YUPOO, {"yupoo.com"}},
    {SITE_51, {"51.com"}},
    {SITE_ZOL, {"zol.com.cn"}},
    {SITE_PCHOME, {"pchome.com.tw"}},
    {SITE_SHOPS, {"taobao.com", "tmall.com", "1688.com"}},
    {SITE_MOKO, {"moko.cc"}},
    {SITE_BABYTREE, {"babytree.com"}},
    {SITE_PCONLINE, {"pconline.com.cn"}},
    {SITE_HUPU, {"hupu.com"}},
    {SITE_JD, {"jd.com"}},
    {SITE_INSTAGRAM, {"instagram.com"}},
    {SITE_HUABAN, {"huaban.com"}},
    {SITE_LOFTER, {"lofter.com"}},
    {SITE_TOPIT, {"topit.me"}},
};

}  // namespace

std::vector<std::string> CategoryCookieDomains(int siteIndex) {
  for (const CategoryDomains& entry : kCookieDomains)
    if (entry.site == siteIndex) return entry.domains;
  return {};
}

}  // namespace zentrow
