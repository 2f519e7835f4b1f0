/*
 * Chains a query, a provider and a cached dataset so that a lookup control can turn a BookID into
 * a textbook name. Open puts a statement and its values into the query and hands over to Reopen,
 * which reads all rows and then calls AfterReopen. Names reads the rows cached by the last run.
 */
#include "TBookList.h"

#include "DatabaseSharedState.h"
#include "GridColumnList.h"
#include "LookupDelegate.h"
#include "TDBVeltrano.h"
#include "TLogFile.h"

TBookList::TBookList(const QString& ControlName, QObject* Owner)
{
  Query.OnInitFieldDef = [](const TSQLite3Column&, TFieldDef& def) {
    if (def.Name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
      def.Size = 100;
  };
  dpBook.SetDataSet(&Query);
  cdsBook.SetProvider(&dpBook);
  cdsBook.SetReadOnly(true);
  control_ = new LookupDelegate(&cdsBook, QStringLiteral("BookID"), QStringLiteral("Name"), Owner);
  control_->setObjectName(ControlName);
  control_->SetListColumns(
      ParseGridColumnList({QStringLiteral("BookID\t4\tID\tT"), QStringLiteral("Name\t30\tName\tT")}));
}

void TBookList::Open(const QString& sql, const QVariantMap& values)
{
  if (cdsBook.Active())
    cdsBook.Close();
  if (!DataModule::MainDB)
    return;
  Query.SetDatabase(DataModule::MainDB->Connection());
  Query.SetSelectSQL(sql);
  for (auto it = values.begin(); it != values.end(); ++it)
    Query.Params().ParamByName(it.key()).SetValue(it.value());
  Reopen();
}

void TBookList::Reopen()
{
  if (cdsBook.Active())
    cdsBook.Close();
  // The old rows are already closed here, so without a connection or a statement the list stays
  // empty and AfterReopen is not called. A failed open, in contrast, still reaches it.
  if (!Query.Database() || Query.SelectSQL().isEmpty())
    return;
  try {
    cdsBook.Open();
    cdsBook.FetchAll();
  } catch (const std::exception& e) {
    // The lookup then shows no names; the page's own rows still open.
    if (DataModule::LogFile)
      DataModule::LogFile->Log(QString::fromUtf8(e.what()));
  }
  if (AfterReopen)
    AfterReopen();
}

QStringList TBookList::Names() const
{
  QStringList names;
  if (!cdsBook.Active())
    return names;
  const int field = cdsBook.FieldNo(QStringLiteral("Name"));
  // A field number below 0 ends the loop before its first row.
  for (int r = 0; field >= 0 && r < cdsBook.RecordCount(); ++r)
    names << cdsBook.RowValue(r, field).toString();
  return names;
}
