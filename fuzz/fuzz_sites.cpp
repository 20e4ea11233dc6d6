// Every album-list and photo-list reader of the production site table over arbitrary
// replies: the listing of one address of the table and the download of its first albums
// (see support/site_run.h for the input). The run must end, stay within memory (libFuzzer's
// -timeout and -rss_limit_mb), and every row and queued picture must keep the naming
// rules RunSites checks.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "support/site_run.h"

namespace {

// Far more fetches than any input's replies can ask for: readers that go on fetching once
// every fetch fails never end.
constexpr size_t kMostFetches = 100000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zentrow;
  const fuzz::SiteInput input = fuzz::ParseSiteInput(data, size);
  std::mutex mutex;
  size_t next = 0;
  fuzz::RunSites(input.choices, [&](const net::UrlRequest&, net::FakeReply& reply) {
    std::lock_guard lock(mutex);
    const size_t index = next++;
    if (index == kMostFetches) {
      std::fprintf(stderr, "\n*** site readers: %zu fetches and no end\n", kMostFetches);
      std::abort();
    }
    if (index >= input.replies.size() || input.replies[index].empty()) return false;
    reply = fuzz::ReplyOf(input.replies[index], input.choices, fuzz::SaveFolder());
    return true;
  });
  return 0;
}
