#include "engine/site_table.h"

#include "toolkit/codepage.h"

namespace zentrow {

std::vector<net::CookieDomainGroup> CookieDomainGroups(const SiteTable& sites) {
  std::vector<net::CookieDomainGroup> groups;
  for (int site = 0; site < SITE_COUNT; ++site) {
    const auto& domains = sites[static_cast<size_t>(site)].cookieDomains;
    if (!domains.empty()) groups.push_back({ToUtf8(Site(site).name), domains});
  }
  return groups;
}

}  // namespace zentrow
