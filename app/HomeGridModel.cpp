/*
 * Keeps the grid in one row-major vector and answers the view's roles from a cell's position, its
 * today flag and the morning count. Size changes are bracketed by Qt's begin and end calls,
 * content changes are announced by dataChanged; after SetCell with notify false the view learns of
 * the change only through CellsChanged.
 */
#include "HomeGridModel.h"

#include <QFont>

HomeGridModel::HomeGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int HomeGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int HomeGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

void HomeGridModel::Reset(int rows, int columns)
{
  beginResetModel();
  rows_ = qMax(0, rows);
  columns_ = qMax(0, columns);
  cells_ = QVector<HomeGridCell>(rows_ * columns_);
  endResetModel();
}

void HomeGridModel::SetRowCount(int rows)
{
  rows = qMax(0, rows);
  if (rows == rows_)
    return;
  // Row-major order lets resize cut or append whole rows at the end while the other cells stay in
  // place. The begin call must precede the change of rows_: from 8 to 10 rows it announces rows 8
  // to 9.
  if (rows < rows_) {
    beginRemoveRows({}, rows, rows_ - 1);
    rows_ = rows;
    cells_.resize(rows_ * columns_);
    endRemoveRows();
  } else {
    beginInsertRows({}, rows_, rows - 1);
    rows_ = rows;
    cells_.resize(rows_ * columns_);
    endInsertRows();
  }
}

void HomeGridModel::SetAMCount(int count)
{
  amCount_ = count;
  CellsChanged();
}

HomeGridCell HomeGridModel::Cell(int column, int row) const
{
  if (column < 0 || column >= columns_ || row < 0 || row >= rows_)
    return {};
  // With 8 columns, column 3 of row 2 is element 19.
  return cells_[row * columns_ + column];
}

void HomeGridModel::SetCell(int column, int row, const HomeGridCell& cell, bool notify)
{
  if (column < 0 || column >= columns_ || row < 0 || row >= rows_)
    return;
  HomeGridCell& stored = cells_[row * columns_ + column];
  if (stored == cell)
    return;
  stored = cell;
  if (notify) {
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
  }
}

void HomeGridModel::CellsChanged()
{
  // An empty grid has no valid corner indexes to announce.
  if (rows_ > 0 && columns_ > 0)
    emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
}

QVariant HomeGridModel::data(const QModelIndex& index, int role) const
{
  if (!index.isValid())
    return {};
  const int row = index.row();
  const int column = index.column();
  const HomeGridCell cell = Cell(column, row);
  const bool today = cell.Today;

  switch (role) {
  case CellTextRole:
    return cell.Text;
  case TodayRole:
    return today;
  case Qt::DisplayRole:
    // The replacement works on a copy, so CellTextRole still gives the stored line ends.
    return QString(cell.Text).replace("\r\n", "\n");
  case Qt::ToolTipRole:
    return {};
  case Qt::TextAlignmentRole:
    return row == 0 || column == 0 ? int(Qt::AlignHCenter | Qt::AlignTop) : int(Qt::AlignCenter);
  case TopOffsetRole:
    if (row == 0 && column == 0)
      return 11;
    if (row == 0 || column == 0)
      return 18;
    return -1;
  case Qt::BackgroundRole:
    if (row == 0 && column > 0 && today)
      return TodayColor;
    if (row == 0 || column == 0)
      return FrameColor;
    // Sessions start at row 1, so with amCount_ 4 row 5 is the first afternoon row.
    if (row > amCount_)
      return AfternoonColor;
    return {}; // the window colour
  case Qt::ForegroundRole:
    return row == 0 && today ? QColor(Qt::white) : QColor(Qt::black);
  case Qt::FontRole:
    if (today) {
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    return {};
  default:
    return {};
  }
}
