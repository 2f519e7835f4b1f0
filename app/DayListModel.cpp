/*
 * Keeps one week and one weekday text for the whole list and answers those two columns from them;
 * the base model holds the rows and words the other columns.
 */
#include "DayListModel.h"

DayListModel::DayListModel(QObject* parent) : ArrangementList::Model(parent) {}

void DayListModel::SetDay(std::vector<TArrangementListRow> Rows, const QString& Week, const QString& Weekday)
{
  // Both texts are set before SetRows, so a cell read during the row change already gets the new
  // day's names.
  week_ = Week;
  weekday_ = Weekday;
  SetRows(std::move(Rows), QDate());
}

void DayListModel::SetStatus(int row, int StatusID, const QDate& Date)
{
  // With 3 rows, -1 and 3 are both ignored.
  if (row < 0 || row >= rowCount())
    return;
  TArrangementListRow data = Row(row);
  data.StatusID = StatusID;
  data.ArrangeDate = Date;
  UpdateRow(row, data);
}

QString DayListModel::CellText(const TArrangementListRow& row, int column) const
{
  switch (column) {
  case ArrangementList::colWeek:
    return week_;
  case ArrangementList::colWeekday:
    return weekday_;
  default:
    return ArrangementList::Model::CellText(row, column);
  }
}
