/*
 * Implements the album grid: a table model over one flat vector of entries, a delegate that paints
 * tiles, and the view that drives both. Albums come in through CMyGridCtrl::AppendAlbums, then
 * AlbumGridModel::Append, into entries_. The model maps each entry to a row in the list look, or
 * to a row and column in the tile look, with tileColumns_ entries per row. The view's selection
 * holds the ticks; TickedAlbums turns it back into album indexes. SetUpGrid empties the model and
 * forgets pending ticks, so TickWhenShown must come after it and before the appends it should
 * affect.
 */
#include "app/my_grid_ctrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <climits>

#include "app/prompts.h"
#include "app/qtext.h"
#include "toolkit/codepage.h"
#include "toolkit/files.h"

namespace zentrow {
namespace {

const QColor kFixedColour(199, 227, 227);
const QColor kBackgroundColour(255, 255, 255);
const QColor kRemarksColour(214, 96, 24);
constexpr int kCellMargin = 3;
// The picture starts 2 pixels below the cell's top, which leaves 8 pixels below it.
constexpr int kTileRowHeight = kThumbnailHeight + 10;
constexpr int kTileCellWidth = kThumbnailWidth + 2 * kCellMargin;  // the narrowest a tile's column gets
// The list look's column widths: 0 hides a column, kFillWidth takes the width the others leave.
constexpr int kFillWidth = -1;
// One width per list column, in model order: number, name (fills), count, remarks, then two hidden
// columns.
constexpr int kListWidths[AlbumGridModel::kColumns] = {50, kFillWidth, 50, 100, 0, 0};
constexpr int kTileTextHeight = 18;

// A tile: the cover in the middle of the cell, the text on a band over its foot, the check
// mark in its corner showing the selection, the remarks in the other corner.
class TileDelegate : public QStyledItemDelegate {
 public:
  TileDelegate(const ThumbnailList& thumbnails, QObject* parent)
      : QStyledItemDelegate(parent), thumbnails_(thumbnails) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = static_cast<const AlbumGridModel*>(index.model());
    const GridEntry* entry = model->EntryAt(index.row(), index.column());
    painter->fillRect(option.rect, kBackgroundColour);
    if (!entry) return;
    const bool selected = option.state & QStyle::State_Selected;
    // Centres the picture in the cell. When the cell is narrower than the picture plus twice the
    // margin, the picture starts at the margin and runs past the right edge.
    const int left = option.rect.left() + std::max(kCellMargin, (option.rect.width() - kThumbnailWidth) / 2);
    const QRect picture(left, option.rect.top() + 2, kThumbnailWidth, kThumbnailHeight);
    // A null pixmap gets the plain tile colour instead.
    const QPixmap pixmap = thumbnails_.Pixmap(entry->thumbnail);
    if (!pixmap.isNull()) painter->drawPixmap(picture, pixmap);
    else painter->fillRect(picture, kTileColour);

    // The band covers the picture's last kTileTextHeight pixel rows; bottom() is inclusive, hence
    // the +1.
    const QRect band(picture.left(), picture.bottom() - kTileTextHeight + 1, picture.width(), kTileTextHeight);
    painter->fillRect(band, selected ? QColor(40, 110, 200, 210) : QColor(0, 0, 0, 140));
    painter->setPen(Qt::white);
    painter->drawText(band.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(entry->tileText, Qt::ElideRight, band.width() - 6));

    // The check box is only a picture of the selection state; the model keeps no check state of
    // its own.
    QStyleOptionButton check;
    check.rect = QRect(picture.left() + 3, picture.top() + 3, 16, 16);
    check.state = QStyle::State_Enabled | (selected ? QStyle::State_On : QStyle::State_Off);
    const QWidget* widget = option.widget;
    (widget ? widget->style() : QApplication::style())->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, widget);
    // cells[3] holds the remarks plus any download outcome that ShowRemarks joined to them.
    if (!entry->cells[3].isEmpty()) PaintRemarks(painter, option, picture, entry->cells[3]);
    if (selected) {
      painter->setPen(QPen(QColor(40, 110, 200), 2));
      painter->drawRect(picture.adjusted(0, 0, -1, -1));
    }
  }

  // A fixed hint; in the tile look the header stretches the columns, so real cells can be wider.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {kTileCellWidth, kTileRowHeight};
  }

 private:
  // The remarks ("加密相册", "私密相册", ...) on a badge in the top right corner.
  static void PaintRemarks(QPainter* painter, const QStyleOptionViewItem& option, const QRect& picture,
                           const QString& remarks) {
    const QFontMetrics& metrics = option.fontMetrics;
    // The width is capped at the picture's width minus 24. For a picture of width W, the badge
    // then starts at picture.left() + 21, clear of the check box, which ends at left + 19.
    const int width = std::min(metrics.horizontalAdvance(remarks) + 8, picture.width() - 24);
    const QRect badge(picture.right() - 2 - width, picture.top() + 3, width, metrics.height() + 2);
    painter->fillRect(badge, kRemarksColour);
    painter->setPen(Qt::white);
    painter->drawText(badge, Qt::AlignCenter, metrics.elidedText(remarks, Qt::ElideRight, width - 4));
  }

 private:
  const ThumbnailList& thumbnails_;
};

// Apostrophes removed, double quotes doubled, commas written as "','".
QString CsvCell(QString text) {
  text.remove(u'\'');
  text.replace(u'"', QStringLiteral("\"\""));
  text.replace(u',', QStringLiteral("','"));
  return text;
}

}  // namespace

// ---- model ------------------------------------------------------------------------------

AlbumGridModel::AlbumGridModel(const ThumbnailList& thumbnails, QObject* parent)
    : QAbstractTableModel(parent), thumbnails_(thumbnails) {}

// Tile columns and outcomes_ survive the reset, so recorded outcomes show again when the albums
// are appended anew.
void AlbumGridModel::SetUp(GridLook look) {
  beginResetModel();
  look_ = look;
  entries_.clear();
  endResetModel();
}

// Clamped to at least 1 because TileRows and IndexOfEntry divide by it. The list look's layout
// ignores the value, so it is only stored there, without a reset.
void AlbumGridModel::SetTileColumns(int columns) {
  columns = std::max(columns, 1);
  if (columns == tileColumns_) return;
  if (look_ != GridLook::Tiles) {
    tileColumns_ = columns;
    return;
  }
  beginResetModel();
  tileColumns_ = columns;
  endResetModel();
}

// Every album is shown with its own number, the one its folder gets ("?9"), also when a
// filter hides albums before it.
void AlbumGridModel::ShowRemarks(GridEntry& entry) const {
  // cells[3] is rebuilt from the album's own remarks each time, so outcomes replace each other
  // instead of piling up; the two are joined with "，".
  const auto outcome = outcomes_.find(entry.albumIndex);
  entry.cells[3] = entry.remarks;
  if (outcome == outcomes_.end() || outcome->second.isEmpty()) return;
  if (!entry.cells[3].isEmpty()) entry.cells[3] += QStringLiteral("，");
  entry.cells[3] += outcome->second;
}

// The outcome is kept even for an album not shown now, so ShowRemarks adds it when that album is
// appended. Each matching entry's cell is refreshed: column 3 in the list look, the tile's own
// column in the tile look.
void AlbumGridModel::SetOutcome(int albumIndex, const QString& outcome) {
  outcomes_[albumIndex] = outcome;
  for (int i = 0; i < EntryCount(); ++i) {
    GridEntry& entry = entries_[static_cast<size_t>(i)];
    if (entry.albumIndex != albumIndex) continue;
    ShowRemarks(entry);
    const QModelIndex at = IndexOfEntry(i);
    const int column = look_ == GridLook::List ? 3 : at.column();
    emit dataChanged(index(at.row(), column), index(at.row(), column));
  }
}

void AlbumGridModel::ClearOutcomes() { outcomes_.clear(); }

// The number shown is album.index + 1, not the entry's position, so albums hidden by a filter
// leave gaps in the numbering.
void AlbumGridModel::Append(const std::vector<ST_PERLISTRECORD>& albums) {
  if (albums.empty()) return;
  const int before = EntryCount();
  const int rowsBefore = rowCount();
  std::vector<GridEntry> added;
  added.reserve(albums.size());
  for (const auto& album : albums) {
    GridEntry entry;
    entry.albumIndex = album.index;
    const AlbumRowTexts texts = RowTexts(album, album.index + 1);
    entry.cells[0] = Q(texts.number);
    entry.cells[1] = Q(texts.name);
    entry.cells[2] = Q(texts.count);
    entry.remarks = Q(texts.remarks);
    ShowRemarks(entry);
    entry.tileText = QStringLiteral("%1.%2").arg(album.index + 1).arg(Q(album.name));
    entry.thumbnail = album.thumbnail;
    added.push_back(std::move(entry));
  }
  // Tiles first fill up the last row that is already there; the rest are new rows.
  size_t fill = 0;
  // Example with 4 columns and 6 entries shown: row 1 holds 2 tiles, leaving room for 2. Adding 5
  // puts 2 into row 1, which emits dataChanged, and inserts row 2 for the other 3, since
  // TileRows(11) is 3.
  if (look_ == GridLook::Tiles && before % tileColumns_ != 0) {
    fill = std::min(added.size(), static_cast<size_t>(tileColumns_ - before % tileColumns_));
    entries_.insert(entries_.end(), added.begin(), added.begin() + static_cast<std::ptrdiff_t>(fill));
    emit dataChanged(index(rowsBefore - 1, 0), index(rowsBefore - 1, tileColumns_ - 1));
  }
  // Everything fit into the existing last row, so no rows are inserted.
  if (fill == added.size()) return;
  const int after = before + static_cast<int>(added.size());
  beginInsertRows({}, rowsBefore, (look_ == GridLook::List ? after : TileRows(after)) - 1);
  entries_.insert(entries_.end(), std::make_move_iterator(added.begin() + static_cast<std::ptrdiff_t>(fill)),
                  std::make_move_iterator(added.end()));
  endInsertRows();
}

// In the tile look, with 4 columns, entry 6 is at row 1, column 2.
QModelIndex AlbumGridModel::IndexOfEntry(int entry) const {
  if (entry < 0 || entry >= EntryCount()) return {};
  return look_ == GridLook::List ? index(entry, 0) : index(entry / tileColumns_, entry % tileColumns_);
}

// The column is checked against the current look's column count. The empty cells after the last
// tile of the final row give nullptr. long long keeps row * tileColumns_ from overflowing int.
const GridEntry* AlbumGridModel::EntryAt(int row, int column) const {
  if (row < 0 || column < 0 || column >= columnCount()) return nullptr;
  long long at = row;
  if (look_ == GridLook::Tiles) at = static_cast<long long>(row) * tileColumns_ + column;
  return at < EntryCount() ? &entries_[static_cast<size_t>(at)] : nullptr;
}

// Every column of the tile look gives its tile's text. The list look's two extra columns give
// empty text.
QString AlbumGridModel::CellText(int row, int column) const {
  const GridEntry* entry = EntryAt(row, column);
  if (!entry) return {};
  if (look_ == GridLook::Tiles) return entry->tileText;
  return column < 4 ? entry->cells[column] : QString();
}

int AlbumGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return look_ == GridLook::List ? EntryCount() : TileRows(EntryCount());
}

int AlbumGridModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return look_ == GridLook::List ? kColumns : tileColumns_;
}

QVariant AlbumGridModel::data(const QModelIndex& index, int role) const {
  const GridEntry* entry = EntryAt(index.row(), index.column());
  if (!entry) return {};
  switch (role) {
    case Qt::DisplayRole:
      return CellText(index.row(), index.column());
    case Qt::ToolTipRole:
      // A tile's band shows only its text, so the tooltip adds the remarks on a second line.
      if (look_ == GridLook::Tiles && !entry->cells[3].isEmpty()) return entry->tileText + u'\n' + entry->cells[3];
      return CellText(index.row(), index.column());
    // The album index, whatever the look or column.
    case Qt::UserRole:
      return entry->albumIndex;
    case kRemarksRole:
      return entry->cells[3];
    case Qt::BackgroundRole:
      if (look_ == GridLook::List && index.column() == 0) return kFixedColour;
      return {};
    case Qt::TextAlignmentRole:
      if (look_ == GridLook::List && index.column() != 1) return int(Qt::AlignCenter);
      return {};
    default:
      return {};
  }
}

QVariant AlbumGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const QString kHeaders[kColumns] = {QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("数量"),
                                             QStringLiteral("备注"), QString(), QString()};
  // Headers are given only for the list look; the tile look hides the header anyway.
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  if (role == Qt::DisplayRole && look_ == GridLook::List) return kHeaders[section];
  return {};
}

// Empty tile cells after the last album cannot be selected, so select-all ticks only real albums.
Qt::ItemFlags AlbumGridModel::flags(const QModelIndex& index) const {
  if (!EntryAt(index.row(), index.column())) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- view -------------------------------------------------------------------------------

CMyGridCtrl::CMyGridCtrl(const ThumbnailList& thumbnails, Prompts& prompts, QWidget* parent)
    : QTableView(parent),
      prompts_(prompts),
      model_(new AlbumGridModel(thumbnails, this)),
      cells_(new QStyledItemDelegate(this)),
      tiles_(new TileDelegate(thumbnails, this)) {
  setObjectName(QStringLiteral("MyGridCtrl"));
  setModel(model_);
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setHighlightSections(false);
  // The header colour matches kFixedColour, the list look's number column.
  horizontalHeader()->setStyleSheet(
      QStringLiteral("QHeaderView::section { background-color: rgb(199, 227, 227); border: 0px;"
                     " border-right: 1px solid #a0b4b4; border-bottom: 1px solid #a0b4b4; padding: 2px; }"));
  QPalette colours = palette();
  colours.setColor(QPalette::Base, kBackgroundColour);
  setPalette(colours);
  setEditTriggers(NoEditTriggers);
  setWordWrap(false);
  SetUpGrid(GridLook::List);
}

// Repainting stays off while the model is reset and the columns are rebuilt. Pending ticks are
// dropped here, so TickWhenShown belongs after this call.
void CMyGridCtrl::SetUpGrid(GridLook look) {
  setUpdatesEnabled(false);
  tickWhenShown_.clear();
  model_->SetUp(look);
  const bool list = look == GridLook::List;
  // The column count is set after the model is emptied; while the grid is hidden,
  // FittingTileColumns keeps the previous count.
  if (!list) model_->SetTileColumns(FittingTileColumns());
  setItemDelegate(list ? cells_ : tiles_);
  horizontalHeader()->setVisible(list);
  setShowGrid(list);
  setSelectionBehavior(list ? SelectRows : SelectItems);
  // MultiSelection lets a click on a tile flip it without a modifier key.
  setSelectionMode(list ? ExtendedSelection : MultiSelection);
  verticalHeader()->setDefaultSectionSize(list ? fontMetrics().height() + 6 : kTileRowHeight);
  // The columns fill the grid without a horizontal scroll bar: in the list look the name
  // column grows and shrinks with it, in the tile look the tiles' columns share its width.
  horizontalHeader()->setSectionResizeMode(list ? QHeaderView::Interactive : QHeaderView::Stretch);
  setHorizontalScrollBarPolicy(list ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // The loop runs over the new look's columns. In the tile look no width is 0, so columns hidden
  // by the list look are shown again.
  for (int column = 0; column < model_->columnCount(); ++column) {
    const int width = list ? kListWidths[column] : kTileCellWidth;
    setColumnHidden(column, width == 0);
    if (!list) continue;
    horizontalHeader()->setSectionResizeMode(column, width == kFillWidth ? QHeaderView::Stretch : QHeaderView::Interactive);
    if (width > 0) setColumnWidth(column, width);
  }
  setUpdatesEnabled(true);
  viewport()->update();
}

// first is taken before the append, so only the new entries are ticked. The pending set stays, and
// later appends tick from it too.
void CMyGridCtrl::AppendAlbums(const std::vector<ST_PERLISTRECORD>& albums) {
  const int first = model_->EntryCount();
  model_->Append(albums);
  if (!tickWhenShown_.empty()) Tick(first, tickWhenShown_);
}

void CMyGridCtrl::TickWhenShown(const std::vector<int>& albumIndexes) {
  tickWhenShown_.insert(albumIndexes.begin(), albumIndexes.end());
}

// The loop goes one past the last entry, which closes a run of ticked rows still open at the end.
// In the list look, consecutive ticked rows become one range: ticked rows 2, 3, 4 and 7 give
// ranges 2–4 and 7–7.
void CMyGridCtrl::Tick(int first, const std::unordered_set<int>& albums) {
  QItemSelection ticks;
  const bool list = Look() == GridLook::List;
  int run = -1;  // the list look: the first of the ticked rows before `entry`
  const int entries = model_->EntryCount();
  for (int entry = first; entry <= entries; ++entry) {
    const bool ticked = entry < entries && albums.count(model_->Entry(entry).albumIndex) > 0;
    if (!list) {
      if (ticked) ticks.select(model_->IndexOfEntry(entry), model_->IndexOfEntry(entry));
    } else if (ticked && run < 0) {
      run = entry;
    } else if (!ticked && run >= 0) {
      ticks.select(model_->index(run, 0), model_->index(entry - 1, AlbumGridModel::kColumns - 1));
      run = -1;
    }
  }
  // Select adds to the current selection; existing ticks stay.
  if (!ticks.isEmpty()) selectionModel()->select(ticks, QItemSelectionModel::Select);
}

// As many tiles as the width holds; before the grid is shown it has no width of its own.
int CMyGridCtrl::FittingTileColumns() const {
  // Whole tiles only: a width of 3.5 tile cells gives 3 columns.
  if (!isVisible()) return model_->TileColumns();
  return std::max(1, viewport()->width() / kTileCellWidth);
}

void CMyGridCtrl::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  Reflow();
}

// reflowing_ blocks a nested call while the model is reset. Ticks and focus are saved as album
// indexes first, because the reset drops the selection. Afterwards they are put back at the tiles'
// new positions; NoUpdate moves the focus without changing the ticks.
void CMyGridCtrl::Reflow() {
  if (Look() != GridLook::Tiles || reflowing_) return;
  const int columns = FittingTileColumns();
  if (columns == model_->TileColumns()) return;
  reflowing_ = true;
  const std::vector<int> ticked = TickedAlbums(INT_MAX);
  const QModelIndex current = selectionModel()->currentIndex();
  const GridEntry* focus = current.isValid() ? model_->EntryAt(current.row(), current.column()) : nullptr;
  const int focusAlbum = focus ? focus->albumIndex : -1;
  model_->SetTileColumns(columns);
  Tick(0, {ticked.begin(), ticked.end()});
  for (int entry = 0; entry < model_->EntryCount() && focusAlbum >= 0; ++entry) {
    if (model_->Entry(entry).albumIndex != focusAlbum) continue;
    selectionModel()->setCurrentIndex(model_->IndexOfEntry(entry), QItemSelectionModel::NoUpdate);
    break;
  }
  reflowing_ = false;
}

void CMyGridCtrl::SelectAllCells() { selectAll(); }

void CMyGridCtrl::ClearSelectionAndFocus() {
  clearSelection();
  selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
}

// A row × column map of the selection counts overlapping ranges once and yields the indexes in
// grid order, not in the order they were selected.
std::vector<int> CMyGridCtrl::TickedAlbums(int albumCount) const {
  const int rows = model_->rowCount();
  const size_t columns = static_cast<size_t>(model_->columnCount());
  std::vector<char> picked(static_cast<size_t>(rows) * columns, 0);
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) {
      for (int column = range.left(); column <= range.right(); ++column) {
        picked[static_cast<size_t>(row) * columns + static_cast<size_t>(column)] = 1;
      }
    }
  }
  std::vector<int> ticked;
  for (int row = 0; row < rows; ++row) {
    for (size_t column = 0; column < columns; ++column) {
      if (!picked[static_cast<size_t>(row) * columns + column]) continue;
      const GridEntry* entry = model_->EntryAt(row, static_cast<int>(column));
      if (entry && entry->albumIndex < albumCount) ticked.push_back(entry->albumIndex);
      if (model_->Look() == GridLook::List) break;  // a row counts once
    }
  }
  return ticked;
}

int CMyGridCtrl::FindRow(int start, const QString& keyword, bool forward, bool ignoreCase, bool wholeCell) {
  if (keyword.isEmpty()) {
    prompts_.Message(this, QStringLiteral("关键字不能为空"));
    return 1;
  }
  const QString wanted = ignoreCase ? keyword.toLower() : keyword;
  const int rows = model_->rowCount();
  const int step = forward ? 1 : -1;
  // The first row is clamped. Start -1 going forward begins at row 0; start == rows going backward
  // begins at rows - 1; a start beyond the rows searches nothing.
  for (int row = std::clamp(start + step, -1, rows); row >= 0 && row < rows; row += step) {
    for (int column = 0; column < model_->columnCount(); ++column) {
      QString text = model_->CellText(row, column);
      if (ignoreCase) text = text.toLower();
      // Each column is tried, so in the tile look any tile of a row can match that row.
      if (wholeCell ? text == wanted : text.contains(wanted)) {
        clearSelection();
        const QModelIndex found = model_->index(row, 0);
        // The focus moves with the match, so the next search goes on from it.
        selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(found, PositionAtTop);
        return 1;
      }
    }
  }
  return 0;
}

// -1 when nothing has focus. Passed back to FindRow as start, it makes a forward search begin at
// row 0.
int CMyGridCtrl::FocusRow() const {
  const QModelIndex current = selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// Each line is converted to GBK on its own. Every cell, the last included, is followed by a comma,
// so a list-look row ends with the two hidden, empty columns as ",,,".
QByteArray CMyGridCtrl::CsvBytes() const {
  QByteArray bytes;
  for (int row = 0; row < model_->rowCount(); ++row) {
    QString line;
    for (int column = 0; column < model_->columnCount(); ++column) line += CsvCell(model_->CellText(row, column)) + u',';
    const Bytes gbk = ToGbk(T(line));
    bytes.append(gbk.data(), static_cast<qsizetype>(gbk.size()));
    bytes.append("\r\n");
  }
  return bytes;
}

void CMyGridCtrl::ExportCsv() {
  const QString path = prompts_.SaveFileName(this, QStringLiteral("导出后，自行调整列宽 (*.csv)"), QStringLiteral("csv"));
  if (path.isEmpty()) return;
  // Replaced whole: a failed write leaves an earlier export as it was.
  const QByteArray bytes = CsvBytes();
  WriteFileAtomically(T(path), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace zentrow
