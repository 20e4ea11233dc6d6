// Many small albums behind a slow network: the engine's whole download (listing, photo
// walks, pictures) against curl's parallel mode over the same picture addresses, every
// request answered after a fixed latency by the fake web on loopback.
//
//   zentrow_albums [albums] [pictures per album] [latency ms] [walk requests per album]
//
// Reports the run time against the floor (pictures x latency / threads) and against curl,
// the connections each opened, and the peak resident memory.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/main_state.h"
#include "net/http.h"
#include "support/fake_web.h"
#include "toolkit/codepage.h"

namespace fs = std::filesystem;
using namespace zentrow;
using Clock = std::chrono::steady_clock;

namespace {

// The same count goes to the engine's download params and to curl's --parallel-max, and it divides
// the floor, so both clients run the same number of requests at a time.
constexpr int kThreads = 15;
// Every picture reply has exactly this many bytes, and CountPictures counts only files of this
// size, so a cut-short or empty file does not count as saved.
constexpr size_t kPictureBytes = 8 * 1024;

// ru_maxrss is a high-water mark, in kilobytes on Linux, so the reading after the download can
// never be below the reading before it.
long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Walks the folder and its subfolders and counts regular ".jpg" files of exactly kPictureBytes,
// whatever their names.
int CountPictures(const fs::path& folder) {
  int n = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    n += entry.is_regular_file() && entry.path().extension() == ".jpg" && entry.file_size() == kPictureBytes;
  return n;
}

std::string PictureAddress(int album, int picture) {
  std::string address = "http://photo.example.com/p/";
  address += std::to_string(album);
  address += '-';
  address += std::to_string(picture);
  address += ".jpg";
  return address;
}

// Says nothing; counts what ended.
class QuietUi : public UiPort {
 public:
  void ShowMessage(const Text&) override {}
  bool AskYesNo(const Text&, const Text&) override { return false; }
  void RequestLogin(const Text&) override {}
  void SetStatus1(const Text&) override {}
  void SetStatus2(const Text&) override {}
  void SetAlbumGroupText(const Text&) override {}
  void AlbumAdded(const ST_PERLISTRECORD&) override {}
  void AlbumsCleared() override {}
  void ListingLook(bool, int) override {}
  void DownloadLook(bool) override {}
  void OpenFolder(const Text&) override {}
  // Keeps the totals of the last download that ended, so main can print how many were saved and
  // failed.
  void DownloadEnded(const DownloadTotals& totals) override { ended = totals; }
  DownloadTotals ended;
};

}  // namespace

int main(int argc, char** argv) {
  // Defaults are 120 albums, 10 pictures, 40 ms and 1 walk request. atoi gives 0 for text that is
  // not a number.
  const int albums = argc > 1 ? std::atoi(argv[1]) : 120;
  const int pictures = argc > 2 ? std::atoi(argv[2]) : 10;
  const auto latency = std::chrono::milliseconds(argc > 3 ? std::atoi(argv[3]) : 40);
  const int walkRequests = argc > 4 ? std::atoi(argv[4]) : 1;
  // Clears proxy settings from the environment so that neither client sends its requests anywhere
  // but the fake web.
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
    unsetenv(name);

  test::FakeWeb web;
  web.KeepRequests(false);  // the record of 10,000 requests would weigh on the memory measured
  test::FakeReply picture;
  picture.body.assign(kPictureBytes, 'p');
  // The first two bytes are the JPEG start-of-image marker and the rest is filler.
  picture.body[0] = '\xFF';
  picture.body[1] = '\xD8';
  // Each picture is answered only after the latency, which is the cost the floor assumes for every
  // request.
  picture.delay = latency;
  web.Get("http://photo.example.com/p/*", picture);
  test::FakeReply page;
  page.delay = latency;
  page.body = "the album's page";
  web.Get("http://photo.example.com/album/*", page);
  // The engine's fetches go through the fake web's proxy address. This is cleared again once the
  // engine is done, before curl runs.
  net::SetProxy(web.ProxyAddress());

  // The engine as a front end drives it: list, tick every album, download.
  const fs::path root = fs::temp_directory_path() / ("zentrow-albums-" + std::to_string(::getpid()));
  fs::create_directories(root / "work");
  fs::create_directories(root / "engine");
  SiteTable sites{};
  // The listing ignores the address text and adds one row per album. numberA holds the album
  // number that the photo walk later builds addresses from.
  sites[SITE_QQ].listing = [&](MainState& state, Text, ListingOutcome&) {
    for (int a = 0; a < albums; ++a) {
      ST_PERLISTRECORD album;
      album.name = u"album " + NumberText(a);
      album.numberA = a;
      AddAlbumRow(album, state);
    }
  };
  // A photo walk of `walkRequests` pages (each answered after the latency), then the
  // album's pictures.
  sites[SITE_QQ].photos = [&](MainState& state, int index) {
    ST_PERLISTRECORD album;
    state.albums.Get(index, album);
    net::UrlRequest request(u"http://photo.example.com/album/" + NumberText(album.numberA), Text(), 20000);
    net::UrlResponse response;
    // Each walk fetch costs one latency and its reply is not read. With the defaults that is 120
    // extra delayed requests that curl never makes.
    for (int r = 0; r < walkRequests; ++r) net::Fetch(request, response);
    for (int p = 0; p < pictures; ++p)
      AddPictureItem(state, FromUtf8(PictureAddress(album.numberA, p)), Text(), Text(), index);
  };
  QuietUi ui;
  const long rssBefore = PeakRssKb();
  int engineConnections = 0;
  double engineSeconds = 0;
  {
    MainState state(ui, sites, FromUtf8((root / "work").string()));
    state.SetReady();
    state.SetCategory(SITE_QQ);
    state.SetSavePathText(FromUtf8((root / "engine").string()));
    state.Settings().Params(SITE_QQ) = {0, 0, kThreads, 30};
    NamingRecord& naming = state.Settings().Naming(SITE_QQ);
    naming = NamingRecord{};
    naming.baseName = BASE_NUMBER;
    // Keeps the download from starting on its own after the listing, so the timed span begins at
    // Download.
    state.autoDownloadAllowed = false;
    state.SetAddressText(u"1");
    state.GetAlbums();
    // The listing must be finished before ticking, or rows 0 to albums-1 might not all exist yet.
    state.WaitListing();
    std::vector<int> all(albums);
    for (int a = 0; a < albums; ++a) all[a] = a;
    state.SetTicked(all);
    // Only connections opened after this point count, so the listing's connections are left out of
    // the engine's figure.
    const int connectionsBefore = web.Connections();
    const auto started = Clock::now();
    state.Download();
    state.WaitDownload();
    engineSeconds = Seconds(started);
    engineConnections = web.Connections() - connectionsBefore;
  }
  const long rssAfter = PeakRssKb();
  net::SetProxy("");

  // curl's parallel mode over the same picture addresses, through the same server.
  const fs::path curlFolder = root / "curl";
  fs::create_directories(curlFolder);
  const fs::path list = root / "curl-list.txt";
  {
    // curl's config file holds a url line and an output line for each picture. Each output goes to
    // its own "a-p.jpg" file in the curl folder.
    std::ofstream out(list);
    for (int a = 0; a < albums; ++a)
      for (int p = 0; p < pictures; ++p)
        out << "url = \"" << PictureAddress(a, p) << "\"\noutput = \"" << (curlFolder / (std::to_string(a) + "-" + std::to_string(p) + ".jpg")).string() << "\"\n";
  }
  const std::string command = "curl --silent --proxy " + web.ProxyAddress() + " --parallel --parallel-max " +
                              std::to_string(kThreads) + " --config '" + list.string() + "' >/dev/null 2>&1";
  const int connectionsBefore = web.Connections();
  const auto started = Clock::now();
  // std::system returns the shell's wait status, so the printed status is not a bare exit code.
  const int curlStatus = std::system(command.c_str());
  const double curlSeconds = Seconds(started);
  const int curlConnections = web.Connections() - connectionsBefore;

  const int total = albums * pictures;
  const int engineFiles = CountPictures(root / "engine");
  const int curlFiles = CountPictures(curlFolder);
  // With the defaults this is 1200 × 0.04 s / 15 = 3.2 s, and both run times are printed as
  // multiples of it.
  const double floor = total * std::chrono::duration<double>(latency).count() / kThreads;
  std::printf("albums:      %d of %d pictures (%zu KB), %lld ms a request, %d walk request(s) an album, %d at a time\n",
              albums, pictures, kPictureBytes / 1024, static_cast<long long>(latency.count()), walkRequests, kThreads);
  std::printf("floor:       %.2f s (pictures x latency / threads)\n", floor);
  std::printf("engine:      %.2f s (%.2f x floor), %d saved, %d failed, %d files whole, %d connections\n", engineSeconds,
              engineSeconds / floor, ui.ended.saved, ui.ended.failed, engineFiles, engineConnections);
  std::printf("curl:        %.2f s (%.2f x floor), status %d, %d files whole, %d connections\n", curlSeconds,
              curlSeconds / floor, curlStatus, curlFiles, curlConnections);
  std::printf("ratio:       %.2f (engine / curl)\n", engineSeconds / curlSeconds);
  std::printf("memory:      peak resident %ld KB before the download, %ld KB after\n", rssBefore, rssAfter);
  fs::remove_all(root);
  // The exit status is 0 only when both clients saved every picture whole.
  return engineFiles == total && curlFiles == total ? 0 : 1;
}
