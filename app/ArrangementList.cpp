/*
 * Lays out the arrangement table and fills it in two ways: SetRow writes ready-made items into a
 * table widget, while Model keeps the records and makes texts, icons and alignment as a view asks.
 * Both share ColumnAlignment and keep the record's key under KeyRole on the date cell.
 * SelectedRow, Key and Text go through the view's model, so they serve either kind. A change to a
 * cell's text has to be made in both SetRow and Model::CellText.
 */
#include "ArrangementList.h"

#include "Global.h"
#include "RecordCellDelegate.h"
#include "VeltranoClass.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTableWidget>

namespace ArrangementList {

namespace {

struct ColumnDef {
  const char* caption;
  int width;
  const char* sample; // the widest usual content: the column is never narrower
};

// Indexed by Column, so entries stay in the enum's order; a missing last entry would still compile
// and leave a null caption.
const ColumnDef ColumnDefs[ColumnCount] = {
    {"进度", 60, "已申请"},   {"实验日期", 72, "0000-00-00"}, {"周次", 64, "第00周"},       {"星期", 64, "星期三"},
    {"节次", 64, "第00节"},   {"地点", 80, "地点"},           {"年级", 64, "职业学校"},     {"班级", 72, "班级"},
    {"类型", 64, "演示实验"}, {"实验", 280, "实验"},          {"科任教师", 70, "科任教师"}, {"班主任", 64, "班主任"},
    {"实验员", 64, "实验员"}, {"更新日期", 72, "0000-00-00"},
};

// The status and the title read from the left, every other column centred;
// a caption aligns as its column.
Qt::Alignment ColumnAlignment(int column)
{
  return column == colStatus || column == colTitle ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
}

QTableWidgetItem* Cell(int column, const QString& text)
{
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(ColumnAlignment(column));
  return item;
}

} // namespace

void Setup(QTableWidget& list)
{
  list.setColumnCount(ColumnCount);
  QStringList captions;
  for (const ColumnDef& def : ColumnDefs)
    captions << QString::fromUtf8(def.caption);
  // Creates the header items that the loop below aligns; before this call horizontalHeaderItem
  // gives null.
  list.setHorizontalHeaderLabels(captions);
  for (int c = 0; c < ColumnCount; ++c)
    list.horizontalHeaderItem(c)->setTextAlignment(ColumnAlignment(c));
  // The cast picks the view overload; without it this function would call itself without end.
  Setup(static_cast<QTableView&>(list));
}

void Setup(QTableView& list)
{
  // A view does not own its delegate, so the list is made its parent and frees it.
  list.setItemDelegate(new RecordCellDelegate(&list));
  list.setIconSize(QSize(16, 16));
  // The widths suit the narrow font the list was laid out for; a wider one
  // still shows dates and names whole.
  const QFontMetrics metrics(list.font());
  for (int c = 0; c < ColumnCount; ++c) {
    const int icon = c == colStatus ? list.iconSize().width() + 6 : 0;
    // Text plus room for the icon and 14 pixels of margin. A status sample 40 pixels wide needs 40
    // + 22 + 14 = 76, which beats the set 60; a weekday of 40 pixels needs 54, so its 64 stays.
    const int sample = metrics.horizontalAdvance(QString::fromUtf8(ColumnDefs[c].sample)) + icon + 14;
    // Has no effect on a view without a model, which has no columns yet.
    list.setColumnWidth(c, qMax(ColumnDefs[c].width, sample));
  }
  list.verticalHeader()->hide();
  // Every row is one line high: the view never measures a row's contents.
  list.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list.verticalHeader()->setDefaultSectionSize(20);
  list.setEditTriggers(QAbstractItemView::NoEditTriggers);
  list.setSelectionMode(QAbstractItemView::SingleSelection);
  list.setSelectionBehavior(QAbstractItemView::SelectRows);
  list.setShowGrid(true);
  list.setWordWrap(false);
  list.setContextMenuPolicy(Qt::CustomContextMenu);
}

// setItem deletes the item it replaces, so a row can be filled again. The week text comes from the
// caller because the term start is not known here.
void SetRow(QTableWidget& list, int row, const TArrangementListRow& data, const QString& Week, const QString& Weekday,
            const QIcon& StatusIcon)
{
  auto* status = Cell(colStatus, StatusName(data.StatusID));
  status->setIcon(StatusIcon);
  list.setItem(row, colStatus, status);
  auto* date = Cell(colDate, DateToStr(data.ExperimentDate));
  date->setData(KeyRole, data.ArrangeExperimentID);
  list.setItem(row, colDate, date);
  list.setItem(row, colWeek, Cell(colWeek, Week));
  list.setItem(row, colWeekday, Cell(colWeekday, Weekday));
  list.setItem(row, colSession, Cell(colSession, QStringLiteral("第%1节").arg(data.Session)));
  // With LabID 0 the place reads as the classroom, whatever LabName holds.
  list.setItem(row, colPlace, Cell(colPlace, data.LabID != 0 ? data.LabName : QStringLiteral("教室")));
  list.setItem(row, colGrade, Cell(colGrade, SchoolTypeName(data.GradeID)));
  list.setItem(row, colClass, Cell(colClass, data.ClassName));
  list.setItem(row, colType, Cell(colType, ExperimentTypeName(data.TypeID)));
  list.setItem(row, colTitle, Cell(colTitle, data.Title));
  list.setItem(row, colSubjectTeacher, Cell(colSubjectTeacher, data.SubjectTeacher));
  list.setItem(row, colClassTeacher, Cell(colClassTeacher, data.ClassTeacher));
  list.setItem(row, colAssistant, Cell(colAssistant, data.Assistant));
  list.setItem(row, colUpdated, Cell(colUpdated, DateToStr(data.ArrangeDate)));
}

int SelectedRow(const QTableView& list)
{
  // Null until the view has a model. Whole rows are selected, one at a time, so the first index
  // already names the row.
  const QItemSelectionModel* selection = list.selectionModel();
  const QModelIndexList indexes = selection ? selection->selectedIndexes() : QModelIndexList();
  return indexes.isEmpty() ? -1 : indexes.first().row();
}

// A row out of range, such as the -1 of SelectedRow, gives 0, so Key(list, SelectedRow(list))
// needs no check in between.
int Key(const QTableView& list, int row)
{
  const QAbstractItemModel* model = list.model();
  return model && row >= 0 && row < model->rowCount() ? model->index(row, colDate).data(KeyRole).toInt() : 0;
}

QString Text(const QTableView& list, int row, int column)
{
  const QAbstractItemModel* model = list.model();
  return model ? model->index(row, column).data(Qt::DisplayRole).toString() : QString();
}

Model::Model(QObject* parent) : QAbstractTableModel(parent) {}

int Model::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int Model::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString Model::CellText(const TArrangementListRow& row, int column) const
{
  switch (column) {
  case colStatus:
    return StatusName(row.StatusID);
  case colDate:
    return DateToStr(row.ExperimentDate);
  case colWeek:
    // The same week as the calendar shows for the date.
    return QStringLiteral("第%1周").arg(WeekOfTerm(row.ExperimentDate, termStart_));
  case colWeekday:
    // Qt counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 0 and leaves Monday
    // to Saturday at 1 to 6.
    return WeekdayName(row.ExperimentDate.dayOfWeek() % 7);
  case colSession:
    return QStringLiteral("第%1节").arg(row.Session);
  case colPlace:
    return row.LabID != 0 ? row.LabName : QStringLiteral("教室");
  case colGrade:
    return SchoolTypeName(row.GradeID);
  case colClass:
    return row.ClassName;
  case colType:
    return ExperimentTypeName(row.TypeID);
  case colTitle:
    return row.Title;
  case colSubjectTeacher:
    return row.SubjectTeacher;
  case colClassTeacher:
    return row.ClassTeacher;
  case colAssistant:
    return row.Assistant;
  case colUpdated:
    return DateToStr(row.ArrangeDate);
  default:
    return {};
  }
}

QVariant Model::data(const QModelIndex& index, int role) const
{
  if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= ColumnCount)
    return {};
  const TArrangementListRow& row = rows_[size_t(index.row())];
  switch (role) {
  case Qt::DisplayRole:
    return CellText(row, index.column());
  case Qt::DecorationRole:
    // The range check keeps an unknown status from indexing past the five icons; its cell gets no
    // picture.
    if (index.column() == colStatus && row.StatusID >= 0 && row.StatusID < 5)
      return icons_[size_t(row.StatusID)];
    return {};
  case Qt::TextAlignmentRole:
    return QVariant::fromValue(ColumnAlignment(index.column()));
  case KeyRole:
    return index.column() == colDate ? QVariant(row.ArrangeExperimentID) : QVariant();
  default:
    return {};
  }
}

QVariant Model::headerData(int section, Qt::Orientation orientation, int role) const
{
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
    return QAbstractTableModel::headerData(section, orientation, role);
  if (role == Qt::DisplayRole)
    return QString::fromUtf8(ColumnDefs[section].caption);
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(ColumnAlignment(section));
  return {};
}

// The term start changes within the same reset, so no view combines new rows with the old term.
// The reset also drops the selection and the indexes that views held on the old rows.
void Model::SetRows(std::vector<TArrangementListRow> Rows, const QDate& TermStart)
{
  beginResetModel();
  rows_ = std::move(Rows);
  termStart_ = TermStart;
  endResetModel();
}

// Announces the whole row without naming roles, so text, icon and key all count as changed, while
// the selection stays.
void Model::UpdateRow(int row, const TArrangementListRow& data)
{
  if (row < 0 || row >= int(rows_.size()))
    return;
  rows_[size_t(row)] = data;
  emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void Model::RemoveRow(int row)
{
  if (row < 0 || row >= int(rows_.size()))
    return;
  // Must come before the erase, so that views can move their selection and indexes: with row 2
  // removed, the old row 3 becomes row 2.
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

void Model::SetStatusIcons(const std::array<QIcon, 5>& Icons)
{
  icons_ = Icons;
  // Without rows the last index would be row -1, and there is nothing to repaint.
  if (!rows_.empty())
    emit dataChanged(index(0, colStatus), index(int(rows_.size()) - 1, colStatus), {Qt::DecorationRole});
}

} // namespace ArrangementList
