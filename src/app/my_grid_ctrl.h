// The album grid: a table view with two looks.
//
// List look: one row per album with the columns "序号", "名称", "数量", "备注" and two
// hidden, empty ones; "名称" takes whatever width the others leave. Tile look: as many
// tiles to a row as the grid's width holds (the rows flow again when it changes), each a
// 113 x 120 cover with the text "%d.%s" (album number, name), the remarks and a check
// mark. Rows count from 0 (the header is no row). Every album keeps its own number
// ("序号", the tile's number) however many albums a filter hides before it.
//
// The albums ticked for a download are the selected rows (list look) or the selected
// tiles (tile look); a tile's check mark shows whether it is selected, and clicking a tile
// flips it.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QTableView>
#include <map>
#include <unordered_set>
#include <vector>

class QStyledItemDelegate;

#include "app/thumbnails.h"
#include "engine/album.h"

namespace zentrow {

class Prompts;

enum class GridLook { List, Tiles };

// What one row (list look) or one tile shows.
struct GridEntry {
  int albumIndex = 0;
  QString cells[4];  // number, name, count, remarks
  QString tileText;  // "%d.%s"
  int thumbnail = -1;
  QString remarks;  // the album's own remarks, without what a download did
};

class AlbumGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kColumns = 6;           // of the list look
  static constexpr int kRemarksRole = Qt::UserRole + 1;  // a tile's remarks

  AlbumGridModel(const ThumbnailList& thumbnails, QObject* parent);
  void SetUp(GridLook look);
  GridLook Look() const { return look_; }
  // Tiles to a row; the tiles shown flow into the new rows.
  void SetTileColumns(int columns);
  int TileColumns() const { return tileColumns_; }
  // Appends albums after those shown.
  void Append(const std::vector<ST_PERLISTRECORD>& albums);
  // What a download did with an album, shown after its remarks from now on (also when the
  // grid is shown anew); ClearOutcomes forgets them all (a new listing).
  void SetOutcome(int albumIndex, const QString& outcome);
  void ClearOutcomes();
  int EntryCount() const { return static_cast<int>(entries_.size()); }
  const GridEntry& Entry(int entry) const { return entries_[static_cast<size_t>(entry)]; }
  QModelIndex IndexOfEntry(int entry) const;
  const GridEntry* EntryAt(int row, int column) const;
  QString CellText(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  int TileRows(int entries) const { return (entries + tileColumns_ - 1) / tileColumns_; }

  void ShowRemarks(GridEntry& entry) const;

  const ThumbnailList& thumbnails_;
  std::map<int, QString> outcomes_;  // by album index
  GridLook look_ = GridLook::List;
  int tileColumns_ = kTileColumns;
  std::vector<GridEntry> entries_;
};

class CMyGridCtrl : public QTableView {
  Q_OBJECT
 public:
  CMyGridCtrl(const ThumbnailList& thumbnails, Prompts& prompts, QWidget* parent = nullptr);

  // Clears the grid and prepares the columns of the look.
  void SetUpGrid(GridLook look);
  GridLook Look() const { return model_->Look(); }
  void AppendAlbums(const std::vector<ST_PERLISTRECORD>& albums);
  // After a download: what it did with an album, in the remarks (list and tiles).
  void SetOutcome(int albumIndex, const QString& outcome) { model_->SetOutcome(albumIndex, outcome); }
  void ClearOutcomes() { model_->ClearOutcomes(); }
  // The albums of these indexes come ticked when they are appended (the ticks of the other
  // look, or of the grid before a filter), until the next SetUpGrid.
  void TickWhenShown(const std::vector<int>& albumIndexes);

  void SelectAllCells();
  void ClearSelectionAndFocus();
  // The album indexes ticked for a download, in grid order; indexes not below
  // `albumCount` are left out.
  std::vector<int> TickedAlbums(int albumCount) const;

  // Searches the rows after (forward) or before `start` for a cell containing the keyword
  // (or equal to it with `wholeCell`); a match becomes the selected, focused top row.
  // 1 when found, 0 when not; an empty keyword is refused with a message (result 1).
  int FindRow(int start, const QString& keyword, bool forward, bool ignoreCase, bool wholeCell);
  int FocusRow() const;

  // The export: every row, each cell stripped of apostrophes, its double quotes doubled,
  // its commas written as "','", followed by ","; GBK, CR LF after each row.
  QByteArray CsvBytes() const;
  // Asks for a file and writes the export into it; nothing when cancelled or unwritable.
  void ExportCsv();

  int RowCount() const { return model_->rowCount(); }
  QString CellText(int row, int column) const { return model_->CellText(row, column); }
  const AlbumGridModel& Model() const { return *model_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Selects the entries from `first` on whose album is in `albums` (whole rows in the list look).
  void Tick(int first, const std::unordered_set<int>& albums);
  // The tile look takes as many tiles to a row as the width holds, keeping the ticks.
  void Reflow();
  int FittingTileColumns() const;

  Prompts& prompts_;
  AlbumGridModel* model_;
  QStyledItemDelegate* cells_;  // the list look
  QStyledItemDelegate* tiles_;  // the tile look
  std::unordered_set<int> tickWhenShown_;
  bool reflowing_ = false;
};

}  // namespace zentrow
