// The download driver end to end: a test site table over the fake web. Albums are
// "name|address1|address2..."; the photo reader queues every address with the picture's
// number as description.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "engine/main_state.h"
#include "net/http.h"
#include "support/fake_web.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "toolkit/codepage.h"
#include "toolkit/files.h"

namespace zentrow::test {

namespace fs = std::filesystem;

inline const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'p');

inline std::string Picture(char fill, size_t size = 2048) { return "\xFF\xD8" + std::string(size - 2, fill); }

using Progress = std::vector<std::pair<int, int>>;

// The picture progress of a download, one list per album it showed downloading: each
// starts at (0, queued). A (0, 0) comes while an album's pictures are read and no earlier
// album is downloading.
inline std::vector<Progress> PerAlbum(const Progress& pictures) {
  std::vector<Progress> albums;
  for (const auto& step : pictures) {
    if (step == std::pair(0, 0)) continue;
    if (step.first == 0) albums.emplace_back();
    if (!albums.empty()) albums.back().push_back(step);
  }
  return albums;
}

// Starts at 0 of `queued`, never goes back, ends with every picture of the album.
inline void ExpectCountsUpTo(const Progress& album, int queued) {
  ASSERT_FALSE(album.empty());
  EXPECT_EQ(album.front(), std::pair(0, queued));
  EXPECT_EQ(album.back(), std::pair(queued, queued));
  for (size_t i = 1; i < album.size(); ++i) {
    EXPECT_EQ(album[i].second, queued);
    EXPECT_LE(album[i - 1].first, album[i].first);
  }
}

struct Driver : ::testing::Test {
  FakeWeb web;
  TempDir work;
  TempDir save;
  RecordingUi ui;
  SiteTable sites{};
  std::vector<Text> albumSpecs;
  std::unique_ptr<MainState> state;

  void SetUp() override {
    net::SetProxy(web.ProxyAddress());
    sites[SITE_QQ].listing = [this](MainState& s, Text, ListingOutcome&) {
      s.ownerFolder = u"owner";
      for (const Text& spec : albumSpecs) {
        TextList parts;
        SplitN(spec, u"|", CountOf(spec, u"|"), parts);
        ST_PERLISTRECORD r;
        r.name = parts[0];
        r.listAddress = spec;
        AddAlbumRow(r, s);
      }
    };
    sites[SITE_QQ].photos = [](MainState& s, int albumIndex) {
      ST_PERLISTRECORD album;
      s.albums.Get(albumIndex, album);
      TextList parts;
      SplitN(album.listAddress, u"|", CountOf(album.listAddress, u"|"), parts);
      for (size_t i = 1; i < parts.size(); ++i) {
        Text description = u"p";
        description += NumberText(static_cast<long long>(i));
        AddPictureItem(s, parts[i], description, Text(), albumIndex);
        if (s.downloadState == DOWNLOAD_READER_STOP || s.downloadState == DOWNLOAD_USER_STOP) return;
      }
    };
    state = std::make_unique<MainState>(ui, sites, work.text());
    state->SetReady();
    state->SetCategory(SITE_QQ);
    state->SetSavePathText(save.text());
    DownloadParams& params = state->Settings().Params(SITE_QQ);
    params.threadCount = 4;
    params.timeoutSeconds = 10;
    NamingRecord& naming = state->Settings().Naming(SITE_QQ);
    naming.optionFlags = 0;
  }
  void TearDown() override { net::SetProxy(""); }

  void ListAndDownload(std::vector<int> ticked) {
    state->SetAddressText(u"12345");
    state->GetAlbums();
    state->WaitListing();
    state->SetTicked(std::move(ticked));
    state->Download();
    state->WaitDownload();
  }
  fs::path AlbumFolder(const char* name) const { return save.path() / "owner" / name; }
};

}  // namespace zentrow::test
