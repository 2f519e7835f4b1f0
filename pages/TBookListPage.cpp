#include "TBookListPage.h"

#include "LookupDelegate.h"

#include <QTableView>

TBookListPage::TBookListPage(const TPageDescriptor& descriptor, const QString& bookControl, QWidget* parent)
    : TfrmDBAdmin(descriptor, parent), Books(bookControl, this)
{
  SetEditorControl(bookControl, Books.Control());
}

void TBookListPage::OpenData(bool ReadOnly)
{
  TfrmDBAdmin::OpenData(ReadOnly);
  if (searchDeferred_ && !DataSet().HasPendingChanges()) {
    searchDeferred_ = false;
    Search();
  }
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
