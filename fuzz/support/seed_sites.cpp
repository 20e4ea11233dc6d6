// The seed maker of fuzz_sites: runs every address of the table over the site tests'
// fixture pages (tests/sites/*/manifest.txt, answered as the fake web answers them) and
// writes the replies the readers were given, in order, as one input per address.
//
//   fuzz_seed_sites tests/sites OUTPUT_FOLDER
//
// Pages are written uncompressed (without their "Content-Encoding"); an address no
// manifest answers becomes a failed fetch.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "net/address.h"
#include "support/site_run.h"
#include "toolkit/codepage.h"

namespace {

using namespace zentrow;
namespace fs = std::filesystem;

struct Page {
  std::string method;
  std::string url;  // ending with "*": every address that begins so
  std::string reply;
};

std::string Trim(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// "METHOD URL FILE [STATUS] | Name: value | Name: value"
bool ReadManifest(const fs::path& manifest, std::vector<Page>& pages) {
  std::ifstream in(manifest);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    line = Trim(line);
    if (line.empty() || line.starts_with('#')) continue;
    const size_t bar = line.find(" | ");
    std::istringstream head(line.substr(0, bar));
    Page page;
    std::string file, status = "200";
    head >> page.method >> page.url >> file >> status;
    std::string headers = "HTTP/1.1 " + status + " Fixture\r\n";
    for (size_t at = bar; at != std::string::npos;) {
      const size_t next = line.find(" | ", at + 3);
      const std::string item = line.substr(at + 3, next == std::string::npos ? next : next - at - 3);
      at = next;
      if (!item.starts_with("Content-Encoding")) headers += Trim(item) + "\r\n";
    }
    std::string body;
    if (file != "-") {
      std::ifstream bodyFile(manifest.parent_path() / file, std::ios::binary);
      if (!bodyFile) return false;
      body.assign(std::istreambuf_iterator<char>(bodyFile), {});
    }
    page.reply = headers + "\r\n" + body;
    pages.push_back(std::move(page));
  }
  return true;
}

// Exact address first, then the longest "*" prefix.
const Page* Find(const std::vector<Page>& pages, const std::string& method, const std::string& url) {
  const Page* best = nullptr;
  for (const Page& page : pages) {
    if (page.method != method) continue;
    if (page.url == url) return &page;
    if (page.url.ends_with('*') && url.starts_with(std::string_view(page.url).substr(0, page.url.size() - 1)) &&
        (!best || page.url.size() > best->url.size())) {
      best = &page;
    }
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SITE_FIXTURES OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  std::vector<Page> pages;
  for (const auto& folder : fs::directory_iterator(argv[1])) {
    const fs::path manifest = folder.path() / "manifest.txt";
    if (fs::exists(manifest) && !ReadManifest(manifest, pages)) {
      std::fprintf(stderr, "cannot read %s\n", manifest.c_str());
      return 1;
    }
  }
  fs::create_directories(argv[2]);

  for (size_t entry = 0; entry < fuzz::SiteAddresses().size(); ++entry) {
    const fuzz::RunChoices choices{static_cast<uint8_t>(entry), 1, 0, 8, 0};
    std::mutex mutex;
    std::vector<Bytes> replies;
    fuzz::RunSites(choices, [&](const net::UrlRequest& request, net::FakeReply& reply) {
      std::string url = net::EncodeAddress(request.address);
      url = url.substr(0, url.find('#'));  // the fragment stays with the client
      const Page* page = Find(pages, ToUtf8(request.verb), url);
      std::lock_guard lock(mutex);
      if (!page) std::printf("  no fixture: %s %s\n", ToUtf8(request.verb).c_str(), url.c_str());
      replies.push_back(page ? page->reply : Bytes());
      if (page) reply = fuzz::ReplyOf(page->reply, choices, fuzz::SaveFolder());
      return page != nullptr;
    });
    while (!replies.empty() && replies.back().empty()) replies.pop_back();
    const fs::path file = fs::path(argv[2]) / ("seed-" + std::to_string(entry));
    std::ofstream(file, std::ios::binary) << fuzz::MakeSiteInput(choices, replies);
    std::printf("%s: %s, %zu replies\n", file.c_str(), ToUtf8(fuzz::SiteAddresses()[entry].address).c_str(),
                replies.size());
  }
  return 0;
}
