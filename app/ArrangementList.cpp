#include "ArrangementList.h"

#include "Global.h"
#include "VeltranoClass.h"

#include <QHeaderView>
#include <QTableWidget>

namespace ArrangementList {

namespace {

struct ColumnDef {
  const char* caption;
  int width;
  const char* sample; // the widest usual content: the column is never narrower
};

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
  list.setHorizontalHeaderLabels(captions);
  for (int c = 0; c < ColumnCount; ++c)
    list.horizontalHeaderItem(c)->setTextAlignment(ColumnAlignment(c));
  list.setIconSize(QSize(16, 16));
  // The widths suit the narrow font the list was laid out for; a wider one
  // still shows dates and names whole.
  const QFontMetrics metrics(list.font());
  for (int c = 0; c < ColumnCount; ++c) {
    const int icon = c == colStatus ? list.iconSize().width() + 6 : 0;
    const int sample = metrics.horizontalAdvance(QString::fromUtf8(ColumnDefs[c].sample)) + icon + 14;
    list.setColumnWidth(c, qMax(ColumnDefs[c].width, sample));
  }
  list.verticalHeader()->hide();
  list.verticalHeader()->setDefaultSectionSize(20);
  list.setEditTriggers(QAbstractItemView::NoEditTriggers);
  list.setSelectionMode(QAbstractItemView::SingleSelection);
  list.setSelectionBehavior(QAbstractItemView::SelectRows);
  list.setShowGrid(true);
  list.setWordWrap(false);
  list.setContextMenuPolicy(Qt::CustomContextMenu);
}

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

int SelectedRow(const QTableWidget& list)
{
  const QList<QTableWidgetItem*> items = list.selectedItems();
  return items.isEmpty() ? -1 : items.first()->row();
}

int Key(const QTableWidget& list, int row)
{
  const QTableWidgetItem* item = row >= 0 ? list.item(row, colDate) : nullptr;
  return item ? item->data(KeyRole).toInt() : 0;
}

QString Text(const QTableWidget& list, int row, int column)
{
  const QTableWidgetItem* item = list.item(row, column);
  return item ? item->text() : QString();
}

} // namespace ArrangementList
