/*
 * Runs the topic page on top of TBookListPage, with a textbook filter of its own beside the
 * in-cell textbook list. The descriptor gives the filter only its "不限" item; LoadBooks adds the
 * textbooks, first in the constructor and again whenever the textbooks or the school's lists
 * change. Search rereads the in-cell list before the base class searches the rows.
 */
#include "TfrmAdminTopicEx.h"

#include "DatabaseSharedState.h"
#include "DialogService.h"
#include "LookupDelegate.h"
#include "TComboBoxFiller.h"
#include "TDBVeltrano.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTableView>

TPageDescriptor TfrmAdminTopicEx::MakeDescriptor()
{
  TPageDescriptor d;
  d.Name = QStringLiteral("frmAdminTopicEx");
  d.Caption = QStringLiteral("课题管理");
  d.SetStatements(PageStatements::Topic());
  d.Filters = {{QStringLiteral("lblBook"),
                QStringLiteral("教材"),
                QStringLiteral("selBook"),
                160,
                {{QStringLiteral("不限"), QVariant(0)}},
                PageStatements::ColumnEquals(QStringLiteral("BookID"), QStringLiteral("BookID")),
                QStringLiteral("BookID")}};
  d.Columns = {
      QStringLiteral("TopicID\t4\tID\tT"),     QStringLiteral("BookID\t6\t教材\tT"),
      QStringLiteral("Name\t60\t课题\tF"),     QStringLiteral("KeyWord\t30\t关键词\tF"),
      QStringLiteral("Protected\t4\t修订\tF"),
  };
  d.Editors = {QStringLiteral("BookID;CustomEdit;sesBook;T"), QStringLiteral("Protected;CheckBox;1;0")};
  d.Fields = {{QStringLiteral("Name"), 100}, {QStringLiteral("KeyWord"), 50}};
  d.NewRecord = [](TfrmDBAdmin& page) {
    page.DataSet().SetValue(QStringLiteral("Protected"), 0);
    page.DataSet().SetValue(QStringLiteral("Abandon"), 0);
  };
  d.Rules = {
      NotEmpty(QStringLiteral("BookID"), QStringLiteral("请选择教材。")),
      NotEmpty(QStringLiteral("Name"), QStringLiteral("课题名称不能为空。")),
      KeywordFrom(QStringLiteral("Name"), 50),
  };
  d.DetailHeight = 70;
  d.DetailClearAlways = true;
  // The cast needs the page running this descriptor to be a TfrmAdminTopicEx, as it is when the
  // constructor below passes it on.
  d.ShowDetail = [](TfrmDBAdmin& page, int key) { static_cast<TfrmAdminTopicEx&>(page).ShowDetail(key); };
  return d;
}

TfrmAdminTopicEx::TfrmAdminTopicEx(QWidget* parent) : TBookListPage(MakeDescriptor(), QStringLiteral("sesBook"), parent)
{
  // The base constructor has built the filter's box by now, and it is found by the name given in
  // the descriptor. LoadBooks below needs this pointer.
  selBook = findChild<QComboBox*>(QStringLiteral("selBook"));
  // The detail box's 70 pixels hold its three lines in the narrow font it was
  // laid out for; in a taller font it grows so that the third line shows too.
  const QFontMetrics text(memDetail->font());
  const QMargins margins = gbBottom->layout()->contentsMargins();
  // A laid-out line can take a pixel or two above the font's line spacing.
  const int memo =
      3 * (text.lineSpacing() + 2) + 2 * int(memDetail->document()->documentMargin()) + 2 * memDetail->frameWidth() + 4;
  // With line spacing 16, document margin 4 and frame width 1, memo is 3 * 18 + 8 + 2 + 4 = 68.
  // Layout margins of 0 and a title font 16 high make that 68 + 16 + 6 = 90, which wins over the
  // 70 of DetailHeight.
  gbBottom->setFixedHeight(std::max(Descriptor().DetailHeight,
                                    memo + margins.top() + margins.bottom() + gbBottom->fontMetrics().height() + 6));
  LoadBooks();
  Books.Open(PageStatements::TopicBookList());
  if (DataModule::MainDB)
    ApplyColumns();
}

void TfrmAdminTopicEx::LoadBooks()
{
  if (!selBook)
    return;
  // Back on "不限" without a search: the caller decides when to search.
  const QSignalBlocker block(selBook);
  TComboBoxFiller filler(*selBook);
  if (DataModule::MainDB)
    DataModule::MainDB->FillActiveBooks(filler);
  else
    filler.RemoveFrom(1);
  selBook->setCurrentIndex(0);
}

void TfrmAdminTopicEx::Search()
{
  // A search already under way must not have its textbook list reopened in the middle.
  if (FSearching)
    return;
  Books.Reopen();
  TfrmDBAdmin::Search();
}

void TfrmAdminTopicEx::BooksChanged()
{
  // The filter is back on "不限" before the base class acts, so a search made from there does not
  // use a textbook chosen earlier.
  LoadBooks();
  TBookListPage::BooksChanged();
}

void TfrmAdminTopicEx::LoadSchoolLists()
{
  LoadBooks();
  TBookListPage::LoadSchoolLists();
}

void TfrmAdminTopicEx::ShowDetail(int key)
{
  // Textbook and name come from the current row, while key is only printed, so the row of that key
  // must be the current one.
  const int book = int(DataSet().AsInteger(QStringLiteral("BookID")));
  const QString bookName = DataModule::MainDB ? DataModule::MainDB->BookName(book) : QString();
  const QString name = DataSet().AsString(QStringLiteral("Name"));
  SetDetail(name, {QStringLiteral("【编号】") + QString::number(key), QStringLiteral("【教材】") + bookName,
                   QStringLiteral("【课题】") + name});
}
