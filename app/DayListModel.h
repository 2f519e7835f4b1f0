#pragma once
// The calendar's day list as a model: the arrangements of one day (or of one
// session of it) in the progress list's columns, with the week and the
// weekday of that day as the calendar names them; empty while no week is
// shown. A cell's text is made only when the view asks for it.
#include "ArrangementList.h"

class DayListModel : public ArrangementList::Model {
  Q_OBJECT

public:
  explicit DayListModel(QObject* parent = nullptr);

  void SetDay(std::vector<TArrangementListRow> Rows, const QString& Week, const QString& Weekday);
  // A listed arrangement moved to StatusID on Date.
  void SetStatus(int row, int StatusID, const QDate& Date);

protected:
  QString CellText(const TArrangementListRow& row, int column) const override;

private:
  QString week_;
  QString weekday_;
};
