#pragma once
// The list of arrangements that the progress page shows (and the calendar's
// day list has the same columns): status with its picture, date, week,
// weekday, session, place, grade, class, type, title, teachers, assistant and
// the date of the last status change. Each row keeps its arrangement's key on
// its date cell.
#include "PendingRecords.h"

#include <QIcon>
#include <QString>

class QTableWidget;

namespace ArrangementList {

enum Column {
  colStatus,
  colDate,
  colWeek,
  colWeekday,
  colSession,
  colPlace,
  colGrade,
  colClass,
  colType,
  colTitle,
  colSubjectTeacher,
  colClassTeacher,
  colAssistant,
  colUpdated,
  ColumnCount
};

// On colDate: the row's ArrangeExperimentID.
constexpr int KeyRole = Qt::UserRole + 1;

// Columns, captions, widths and the read-only, whole-row, single selection.
void Setup(QTableWidget& list);
// Fills one row (the list already has it). Week and Weekday are the texts of
// their columns.
void SetRow(QTableWidget& list, int row, const TArrangementListRow& data, const QString& Week, const QString& Weekday,
            const QIcon& StatusIcon);
// The selected row, -1 for none.
int SelectedRow(const QTableWidget& list);
// The key of a row; 0 for none.
int Key(const QTableWidget& list, int row);
// The text of a cell; empty when it has none.
QString Text(const QTableWidget& list, int row, int column);

} // namespace ArrangementList
