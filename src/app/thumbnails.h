// Album covers for the tile look: the cover is downloaded into "tmp/<album index>.jpg" under
// the working folder and fitted into a 113 x 120 tile picture, its aspect ratio kept (the
// rest of the picture in the tile's own colour).
//
// The tile pictures are kept compressed and decoded only while they are drawn, so a listing
// of many thousands of albums holds a few kilobytes per album, not a bitmap each.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <atomic>
#include <functional>
#include <vector>

#include "engine/album.h"

namespace zentrow {

inline constexpr int kThumbnailWidth = 113;
inline constexpr int kThumbnailHeight = 120;
inline constexpr int kTileColumns = 6;  // tiles to a row until the grid knows its width
// A cover still arriving after 20 seconds (a server that answers slowly but steadily) is given up.
inline constexpr uint32_t kCoverTotalMs = 20000;
// The tile's colour where it has no picture.
inline const QColor kTileColour(236, 240, 240);

struct CoverResult {
  QByteArray picture;         // the tile picture (JPEG), empty when there is none
  bool bitmapFailed = false;  // the cover loaded but no tile picture could be made ("err1")
};

// Runs on any thread. Fetches the album's cover through the HTTP client into
// `workingFolder`/tmp/<index>.jpg and fits it into the tile (smooth, aspect kept). A
// missing, failed or unreadable cover gives an empty picture. The fetch ends at once when
// `cancel` becomes true, and after kCoverTotalMs in any case.
CoverResult FetchCover(const Text& workingFolder, const ST_PERLISTRECORD& album,
                       const std::atomic<bool>* cancel = nullptr);
using CoverFetcher = std::function<CoverResult(const Text& workingFolder, const ST_PERLISTRECORD& album,
                                               const std::atomic<bool>* cancel)>;

// The tile picture of a cover: fitted into 113 x 120, centred on the tile's colour.
QImage TilePicture(const QImage& cover);

// The tile pictures of the current listing; used on the window thread only.
class ThumbnailList {
 public:
  ThumbnailList();
  int Add(QByteArray picture);  // its index
  QPixmap Pixmap(int index) const;  // a null pixmap for an unknown index
  int Count() const { return static_cast<int>(pictures_.size()); }
  void Clear();

 private:
  std::vector<QByteArray> pictures_;
  quint64 generation_;  // tells the cache keys of one listing from those of the next
};

}  // namespace zentrow
