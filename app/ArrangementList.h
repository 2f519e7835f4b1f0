#pragma once
// The list of arrangements that the progress page shows (and the calendar's
// day list has the same columns): status with its picture, date, week,
// weekday, session, place, grade, class, type, title, teachers, assistant and
// the date of the last status change. Each row keeps its arrangement's key on
// its date cell.
#include "PendingRecords.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <array>
#include <vector>

class QTableView;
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
// The same for a view over a Model (set on the view before).
void Setup(QTableView& list);
// Fills one row (the list already has it). Week and Weekday are the texts of
// their columns.
void SetRow(QTableWidget& list, int row, const TArrangementListRow& data, const QString& Week, const QString& Weekday,
            const QIcon& StatusIcon);
// The selected row, -1 for none.
int SelectedRow(const QTableView& list);
// The key of a row; 0 for none.
int Key(const QTableView& list, int row);
// The text of a cell; empty when it has none.
QString Text(const QTableView& list, int row, int column);

// The rows of one list as a model: a cell's text is made only when a view
// asks for it, so a list of many thousand rows is shown as soon as it is read.
// The week and weekday are those of the term that opens on TermStart.
class Model : public QAbstractTableModel {
  Q_OBJECT

public:
  explicit Model(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void SetRows(std::vector<TArrangementListRow> Rows, const QDate& TermStart);
  void Clear() { SetRows({}, QDate()); }
  const TArrangementListRow& Row(int row) const { return rows_[size_t(row)]; }
  // Replaces a row's data; its cells show it.
  void UpdateRow(int row, const TArrangementListRow& data);
  void RemoveRow(int row);
  // The pictures of the statuses 0..4.
  void SetStatusIcons(const std::array<QIcon, 5>& Icons);

protected:
  virtual QString CellText(const TArrangementListRow& row, int column) const;

private:
  std::vector<TArrangementListRow> rows_;
  QDate termStart_;
  std::array<QIcon, 5> icons_;
};

} // namespace ArrangementList
