// The download file reader over any bytes (a file a user was handed): what it accepts is
// written back to the same file, its folders never lead out of the save path, and it goes
// into the engine as a listing with every ticked album inside the list.
#include <string_view>

#include "engine/download_file.h"
#include "engine/main_state.h"
#include "support/checks.h"
#include "toolkit/codepage.h"
#include "toolkit/files.h"

namespace {

// Empty, or one safe folder name followed by "/".
bool IsSubFolder(zentrow::TextView folder) {
  return folder.empty() || (folder.back() == u'/' && zentrow::fuzz::IsSafeName(folder.substr(0, folder.size() - 1)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zentrow;
  static const fuzz::ScratchFolder folder;
  static fuzz::QuietUi ui;
  static const SiteTable sites{};
  static MainState state(ui, sites, FromNativePath(folder.Path()));

  DownloadFileError error;
  const std::optional<DownloadFile> file =
      ParseDownloadFile(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!file) {
    if (!error) fuzz::Fail("a refused file says why", u"");
    if (error.English("f").empty() || error.Chinese(u"f").empty()) fuzz::Fail("a refusal has a message", u"");
    return 0;
  }
  if (error) fuzz::Fail("an accepted file has no error", FromUtf8(error.English("f")));
  if (!IsSubFolder(file->ownerFolder)) fuzz::Fail("the owner folder is one folder name", file->ownerFolder);
  if (!IsSubFolder(file->extraFolder)) fuzz::Fail("the extra folder is one folder name", file->extraFolder);

  const std::string text = DownloadFileText(*file);
  const std::optional<DownloadFile> again = ParseDownloadFile(text, error);
  if (!again) fuzz::Fail("a written file reads again", FromUtf8(error.English("f")));
  if (DownloadFileText(*again) != text) fuzz::Fail("a written file reads back as it was", FromUtf8(text));

  const std::vector<int> ticked = LoadIntoState(*file, state);
  if (state.albums.Count() != static_cast<int>(file->albums.size())) fuzz::Fail("every album is listed", u"");
  for (size_t i = 0; i < ticked.size(); ++i) {
    if (ticked[i] < 0 || ticked[i] >= state.albums.Count() || (i > 0 && ticked[i] <= ticked[i - 1]))
      fuzz::Fail("ticked albums are in the list, in order", u"");
  }
  return 0;
}
