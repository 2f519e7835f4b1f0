#include "TfrmAdminAnnual.h"

#include "DatabaseSharedState.h"
#include "EAbort.h"
#include "Global.h"

#include <QScopeGuard>

namespace {

// Hours of a time text: the part before its first ":" (all of it without one).
int HourOf(const QString& time)
{
  QString rest = time, hour;
  SplitFirst(rest, QStringLiteral(":"), true, true, hour);
  return hour.toInt();
}

// Both dates are set: the later one must come after the earlier (equal fails).
TPageRule Later(const QString& earlier, const QString& later, const QString& message)
{
  return [=](TfrmDBAdmin& page) {
    const TCachedDataSet& data = page.DataSet();
    return data.AsDate(later) <= data.AsDate(earlier) ? message : QString();
  };
}

TPageRule Timetable(const QString& field, bool morning, const QString& message)
{
  return [=](TfrmDBAdmin& page) {
    return CheckSessionTimes(TrimBlanks(page.DataSet().AsString(field)), morning) ? QString() : message;
  };
}

} // namespace

bool CheckSessionTimes(const QString& Text, bool Morning)
{
  QString rest = Text;
  while (!rest.isEmpty()) {
    QString period, start;
    SplitFirst(rest, QStringLiteral(" "), true, true, period);
    QString end = period;
    SplitFirst(end, QStringLiteral("-"), true, true, start);
    const QTime from = StrToTime(start);
    if (!from.isValid() || (Morning && HourOf(start) > 12))
      return false;
    if (end.isEmpty())
      return false;
    const QTime to = StrToTime(end);
    if (!to.isValid() || (Morning && HourOf(end) > 12))
      return false;
    if (to <= from)
      return false;
  }
  return true;
}

TPageDescriptor TfrmAdminAnnual::MakeDescriptor()
{
  TPageDescriptor d;
  d.Name = QStringLiteral("frmAdminAnnual");
  d.Caption = QStringLiteral("学年管理");
  d.SetStatements(PageStatements::Annual());
  // A search text is a year: a text that is no whole number finds no year.
  d.SearchConditions = [](const TfrmDBAdmin&, const QString& text, QStringList& conditions,
                          QMap<QString, QVariant>& params) {
    if (text.isEmpty())
      return;
    conditions << PageStatements::ColumnEquals(QStringLiteral("SchoolYear"), QStringLiteral("SchoolYear"));
    params.insert(QStringLiteral("SchoolYear"), text.toInt());
  };
  d.Columns = {
      QStringLiteral("AnnualID\t4\tID\tT"),
      QStringLiteral("SchoolYear\t10\t学年\tF"),
      QStringLiteral("Term1StartDate\t12\t第1学期始\tF"),
      QStringLiteral("Term1EndDate\t12\t第1学期终\tF"),
      QStringLiteral("Term2StartDate\t12\t第2学期始\tF"),
      QStringLiteral("Term2EndDate\t12\t第2学期终\tF"),
      QStringLiteral("Term1AM\t40\t第1学期上午课时\tF"),
      QStringLiteral("Term1PM\t40\t第1学期下午课时\tF"),
      QStringLiteral("Term2AM\t40\t第2学期上午课时\tF"),
      QStringLiteral("Term2PM\t40\t第2学期下午课时\tF"),
  };
  for (const char* date : {"Term1StartDate", "Term1EndDate", "Term2StartDate", "Term2EndDate"})
    d.Fields << TPageField{QLatin1String(date), 0, ftDate};
  for (const char* times : {"Term1AM", "Term1PM", "Term2AM", "Term2PM"})
    d.Fields << TPageField{QLatin1String(times), 200};

  const QString year = QStringLiteral("SchoolYear");
  d.Rules = {
      NotEmpty(year, QStringLiteral("学年不能为空。")),
      [year](TfrmDBAdmin& page) {
        const qint64 value = page.DataSet().AsInteger(year);
        return value < 1999 || value > 2999 ? QStringLiteral("学年数值范围有误。") : QString();
      },
      // Edited rows are checked too, without their own row; a count that
      // fails refuses the row.
      [year](TfrmDBAdmin& page) {
        const TCachedDataSet& data = page.DataSet();
        const int value = int(data.AsInteger(year));
        const int key = int(data.AsInteger(QStringLiteral("AnnualID")));
        TDBVeltrano* db = DataModule::MainDB;
        if (db && db->SchoolYearFree(value, key))
          return QString();
        return QStringLiteral("已存在学年【") + QString::number(value) + QStringLiteral("】");
      },
      NotEmpty(QStringLiteral("Term1StartDate"), QStringLiteral("第1学期开学日期不能为空。")),
      NotEmpty(QStringLiteral("Term1EndDate"), QStringLiteral("第1学期结束日期不能为空。")),
      NotEmpty(QStringLiteral("Term2StartDate"), QStringLiteral("第2学期开学日期不能为空。")),
      NotEmpty(QStringLiteral("Term2EndDate"), QStringLiteral("第2学期结束日期不能为空。")),
      NotEmpty(QStringLiteral("Term1AM"), QStringLiteral("第1学期上午课时不能为空。")),
      NotEmpty(QStringLiteral("Term1PM"), QStringLiteral("第1学期下午课时不能为空。")),
      NotEmpty(QStringLiteral("Term2AM"), QStringLiteral("第2学期上午课时不能为空。")),
      NotEmpty(QStringLiteral("Term2PM"), QStringLiteral("第2学期下午课时不能为空。")),
      Later(QStringLiteral("Term1StartDate"), QStringLiteral("Term1EndDate"), QStringLiteral("第1学期日期范围有误。")),
      Later(QStringLiteral("Term2StartDate"), QStringLiteral("Term2EndDate"), QStringLiteral("第2学期日期范围有误。")),
      Later(QStringLiteral("Term1EndDate"), QStringLiteral("Term2StartDate"),
            QStringLiteral("第1、2学期间日期范围有误。")),
      Timetable(QStringLiteral("Term1AM"), true, QStringLiteral("第1学期上午课时有误。")),
      Timetable(QStringLiteral("Term1PM"), false, QStringLiteral("第1学期下午课时有误。")),
      Timetable(QStringLiteral("Term2AM"), true, QStringLiteral("第2学期上午课时有误。")),
      Timetable(QStringLiteral("Term2PM"), false, QStringLiteral("第2学期下午课时有误。")),
  };
  return d;
}

TfrmAdminAnnual::TfrmAdminAnnual(QWidget* parent) : TfrmDBAdmin(MakeDescriptor(), parent)
{
  for (TCachedDataSet::TDataSetNotifyEvent* event : {&ClientDataSet.AfterPost, &ClientDataSet.AfterDelete})
    *event = [this, common = *event](TCachedDataSet& data) {
      if (common)
        common(data);
      QueueStore();
    };
}

// A post runs inside the dataset's own moves and submits, which must not
// re-read the rows under them: the row is stored once they are done.
void TfrmAdminAnnual::QueueStore()
{
  if (storeQueued_)
    return;
  storeQueued_ = true;
  QMetaObject::invokeMethod(this, &TfrmAdminAnnual::StorePosted, Qt::QueuedConnection);
}

void TfrmAdminAnnual::StorePosted()
{
  storeQueued_ = false;
  // A row opened for editing since then is stored by its own post.
  if (!ClientDataSet.Active() || ClientDataSet.State() != dsBrowse)
    return;
  // A submit or a deletion has stored everything already.
  if (ClientDataSet.ChangeCount() > 0)
    ApplyAndRefresh();
  RefreshAll();
}

void TfrmAdminAnnual::RefreshAll()
{
  // The main window's refresh lets queued work run; a store it runs reloads no second time.
  if (refreshingAll_)
    return;
  refreshingAll_ = true;
  const auto done = qScopeGuard([this] { refreshingAll_ = false; });
  emit RefreshAllRequested();
}
