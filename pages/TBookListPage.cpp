/*
 * Keeps a textbook list inside a record page and decides when the page searches again. Each
 * completed reopen of the list refits the columns through AfterReopen. Pending changes, or a call
 * of LoadSchoolLists, leave the search to searchDeferred_, which OpenData looks at on its next
 * run.
 */
#include "TBookListPage.h"

#include "LookupDelegate.h"
#include "RecordTableModel.h"

#include <QTableView>

#include <algorithm>

TBookListPage::TBookListPage(const TPageDescriptor& descriptor, const QString& bookControl, QWidget* parent)
    : TfrmDBAdmin(descriptor, parent), Books(bookControl, this)
{
  SetEditorControl(bookControl, Books.Control());
  Books.AfterReopen = [this] { FitColumnWidths(); };
}

int TBookListPage::ColumnLeastWidth(int column) const
{
  // The names of one series differ only at their end (九年级化学上册 and
  // 九年级化学下册), so a column cut short shows two books alike.
  constexpr int MostWidth = 320;
  const QList<GridColumn>& columns = Model()->Columns();
  if (column < 0 || column >= columns.size() ||
      columns[column].FieldName.compare(QLatin1String("BookID"), Qt::CaseInsensitive) != 0)
    return 0;
  const QFontMetrics metrics = DBGrid->fontMetrics();
  int widest = 0;
  for (const QString& name : Books.Names())
    widest = std::max(widest, metrics.horizontalAdvance(name));
  // The 16 extra pixels leave room around the text: a widest name of 200 gives 216, while one of
  // 310 gives 320, not 326.
  return std::min(widest + 16, MostWidth);
}

void TBookListPage::OpenData(bool ReadOnly)
{
  TfrmDBAdmin::OpenData(ReadOnly);
  // While changes are pending the flag stays set, so the search waits for a later opening.
  if (searchDeferred_ && !DataSet().HasPendingChanges()) {
    searchDeferred_ = false;
    Search();
  }
}

void TBookListPage::LoadSchoolLists()
{
  Books.Reopen();
  DBGrid->viewport()->update();
  searchDeferred_ = true;
}

void TBookListPage::BooksChanged()
{
  Books.Reopen();
  DBGrid->viewport()->update();
  if (!DataSet().Active())
    return;
  if (DataSet().HasPendingChanges())
    searchDeferred_ = true;
  else
    Search();
}
