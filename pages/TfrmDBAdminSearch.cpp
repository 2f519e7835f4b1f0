// The tool bar's filters and search, and opening the rows they choose.
#include "TfrmDBAdmin.h"

#include "DatabaseSharedState.h"
#include "DialogService.h"
#include "Global.h"
#include "LikePattern.h"
#include "TLogFile.h"
#include "TSearchBar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QToolBar>

// Builds a label and a box for each filter in the descriptor. The index is set to 0 before
// AddFilter connects the box, so filling it starts no search. Item 0 has to be the unfiltered
// choice, because SearchStatement ignores a box that stands on it.
void TfrmDBAdmin::CreateFilters()
{
  for (const TPageFilter& filter : descriptor_.Filters) {
    auto* label = new QLabel(filter.Label, tbTop);
    label->setObjectName(filter.LabelName);
    label->setContentsMargins(4, 0, 4, 0);
    auto* box = new QComboBox(tbTop);
    box->setObjectName(filter.Name);
    box->setFixedWidth(filter.Width);
    for (const auto& [text, value] : filter.Items)
      box->addItem(text, value);
    box->setCurrentIndex(0);
    AddToolBarWidget(label);
    AddToolBarWidget(box);
    AddFilter(box, filter.Condition, filter.Param);
  }
}

// Inserts just before lblSearch, so widgets added one after another keep their order. If the label
// is not in the bar, before stays null and insertWidget appends at the end.
void TfrmDBAdmin::AddToolBarWidget(QWidget* widget)
{
  QAction* before = nullptr;
  for (QAction* a : tbTop->actions())
    if (tbTop->widgetForAction(a) == lblSearch)
      before = a;
  tbTop->insertWidget(before, widget);
}

// A tool bar shows and hides its widgets through the action that holds them, so setVisible on the
// widget itself would not do.
void TfrmDBAdmin::ShowToolBarWidget(QWidget* widget, bool visible)
{
  for (QAction* a : tbTop->actions())
    if (tbTop->widgetForAction(a) == widget)
      a->setVisible(visible);
}

// Changes both the descriptor's items and the box, so the two stay in step. The signals are
// blocked and the box returns to item 0, which means no search runs: the rows shown stay as they
// were until the caller reopens them.
void TfrmDBAdmin::RefillFilter(const QString& name, const QList<std::pair<QString, QVariant>>& items)
{
  for (TPageFilter& filter : descriptor_.Filters)
    if (filter.Name == name)
      filter.Items = items;
  auto* box = tbTop->findChild<QComboBox*>(name);
  if (!box)
    return;
  const QSignalBlocker block(box);
  box->clear();
  for (const auto& [text, value] : items)
    box->addItem(text, value);
  box->setCurrentIndex(0);
}

void TfrmDBAdmin::AddFilter(QComboBox* box, const QString& condition, const QString& param)
{
  filters_.append({box, condition, param});
  connect(box, &QComboBox::currentIndexChanged, this, [this] { Search(); });
}

// Runs prepare first, because it may set the very statement that the last test reads. Without
// prepare, the query opens with the statement it already has. A missing connection or an empty
// statement makes the test false, and a std::exception is logged and shown here instead of
// reaching the caller.
void TfrmDBAdmin::Reopen(const std::function<bool()>& prepare)
{
  try {
    // The grid goes from the old rows to the new ones in one reset.
    ClientDataSet.Reopen(
        [&] { return (!prepare || prepare()) && FQuery->Database() && !FQuery->SelectSQL().isEmpty(); });
  } catch (const std::exception& e) {
    const QString text = QString::fromUtf8(e.what());
    if (DataModule::LogFile)
      DataModule::LogFile->Log(text);
    MsgDialog(text, TMsgDlgType::mtWarning);
  }
}

// Sets no statement itself: the query must already hold one. The navigator and the read-only state
// are set before the rows arrive.
void TfrmDBAdmin::OpenData(bool ReadOnly)
{
  if (descriptor_.NeedsMainDB && !DataModule::MainDB)
    return;
  if (ClientDataSet.HasPendingChanges()) {
    // Reopening would drop the changes not yet written: the user decides first.
    MsgDialog(DBAdminText::FinishFirst, TMsgDlgType::mtWarning);
    CheckBrowse();
    return;
  }
  SetupNavigator(ReadOnly);
  Reopen();
}

// Joins fixed conditions, chosen filters, the page's own conditions and the text search into one
// statement. It changes no member; values go to params, and narrowed receives the names of those
// bound by the index.
QString TfrmDBAdmin::SearchStatement(const QString& text, QMap<QString, QVariant>& params, QStringList* narrowed) const
{
  QString select = descriptor_.SearchSelect;
  QString order = descriptor_.Order;
  QStringList conditions = descriptor_.FixedConditions;
  for (auto it = descriptor_.FixedParams.begin(); it != descriptor_.FixedParams.end(); ++it)
    params.insert(it.key(), it.value());
  for (const TFilterBinding& filter : filters_) {
    // Index 0 is the unfiltered item and -1 an empty box; neither adds a condition.
    if (!filter.Box || filter.Box->currentIndex() <= 0 || filter.Condition.isEmpty())
      continue;
    conditions << filter.Condition;
    params.insert(filter.Param, filter.Box->currentData());
  }
  if (descriptor_.SearchConditions)
    descriptor_.SearchConditions(*this, text, conditions, params);
  if (!text.isEmpty()) {
    QStringList any;
    for (const QString& column : descriptor_.SearchColumns)
      any << PageStatements::ColumnLike(column, QStringLiteral("Search")) + QLatin1String(LikeEscapeClause);
    bool whole = false;
    // Text that is a whole number also matches the index column by equality. With two search
    // columns, "12" gives three alternatives joined by AnyOf, while "12a" gives two.
    const qlonglong number = text.toLongLong(&whole);
    if (!descriptor_.IndexSearchColumn.isEmpty() && whole) {
      any << PageStatements::ColumnEquals(descriptor_.IndexSearchColumn, QStringLiteral("SearchIndex"));
      params.insert(QStringLiteral("SearchIndex"), number);
    }
    if (!any.isEmpty()) {
      // The index knows nothing of the whole-number match, so it may narrow
      // only a search that has none.
      if (descriptor_.SearchIndexCondition && !params.contains(QStringLiteral("SearchIndex"))) {
        QMap<QString, QVariant> bound;
        // The narrowing replaces select and order, but the LIKE conditions are still added below,
        // so the index just reduces the rows they are tested on.
        if (const TSearchNarrowing n = descriptor_.SearchIndexCondition(text, bound); !n.IsEmpty()) {
          select = n.Select;
          order = n.Order;
          for (auto it = bound.begin(); it != bound.end(); ++it)
            params.insert(it.key(), it.value());
          if (narrowed)
            *narrowed = bound.keys();
        }
      }
      conditions << PageStatements::AnyOf(any);
      params.insert(QStringLiteral("Search"), LikeContains(text));
    }
  }
  return PageStatements::SearchStatement(select, conditions, order);
}

// Clears narrowedParams_ first and fills it last, so a statement that fails leaves no names for
// ClientDataSetBeforeRefresh to work on.
bool TfrmDBAdmin::PrepareStatement(const QString& text)
{
  QMap<QString, QVariant> params;
  QStringList narrowed;
  const QString sql = SearchStatement(text, params, &narrowed);
  narrowedParams_.clear();
  try {
    // Most keystrokes search by the same statement as the one before (the
    // same walk, or the same narrowing with other keys); the query then keeps
    // the parameters it listed, and the open binds the values set here.
    FQuery->SetSelectSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
      FQuery->Params().ParamByName(it.key()).SetValue(it.value());
  } catch (const std::exception& e) {
    MsgDialog(QString::fromUtf8(e.what()), TMsgDlgType::mtWarning);
    return false;
  }
  narrowedParams_ = narrowed;
  return true;
}

// A refresh runs the same statement again, so keys bound from the search index may be out of date.
// The current values are collected, SearchIndexRebind changes them, and they are written back to
// the parameters.
void TfrmDBAdmin::ClientDataSetBeforeRefresh()
{
  if (narrowedParams_.isEmpty() || !descriptor_.SearchIndexRebind)
    return;
  QMap<QString, QVariant> params;
  for (const QString& name : narrowedParams_)
    if (const TParam* p = FQuery->Params().FindParam(name))
      params.insert(name, p->Value);
  descriptor_.SearchIndexRebind(params);
  for (auto it = params.begin(); it != params.end(); ++it)
    if (TParam* p = FQuery->Params().FindParam(it.key()))
      p->SetValue(it.value());
}

// FSearching turns away a search asked for while another is running, such as one from a filter
// box. The scope guard clears it on each way out, including the early returns.
void TfrmDBAdmin::Search()
{
  if (FSearching || descriptor_.SearchSelect.isEmpty() || !CommitEditor())
    return;
  FSearching = true;
  const auto done = qScopeGuard([this] { FSearching = false; });
  if (!FQuery->Database())
    return;
  if (ClientDataSet.HasPendingChanges()) {
    MsgDialog(DBAdminText::FinishFirst, TMsgDlgType::mtWarning);
    CheckBrowse();
    return;
  }
  // Passed as a function so that the new statement is set inside the data set's reopening, not
  // before it.
  Reopen([this] { return PrepareStatement(TrimBlanks(txtSearch->text())); });
}

void TfrmDBAdmin::txtSearchDblClick() { SearchBar->txtSearchDblClick(); }

void TfrmDBAdmin::btnSearchClick() { SearchBar->btnSearchClick(); }
