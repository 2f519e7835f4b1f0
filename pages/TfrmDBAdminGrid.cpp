// The grid's columns and in-cell editors, the current cell and the detail box.
#include "TfrmDBAdmin.h"

#include "DateDelegate.h"
#include "ElidedCaption.h"
#include "MapListDelegate.h"
#include "PlainToolTip.h"
#include "RecordTableModel.h"
#include "SecretDelegate.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolButton>

#include <algorithm>

void TfrmDBAdmin::RefillMapList(const QString& name, const QStringList& lines)
{
  for (TPageMapList& list : descriptor_.MapLists)
    if (list.Name == name)
      list.Items = lines;
  if (MapListDelegate* list = MapList(name))
    list->SetItems(lines);
  DBGrid->viewport()->update();
}

void TfrmDBAdmin::ShowCurrentRow()
{
  const int row = ClientDataSet.RecNo();
  if (row < 0 || row >= model_->rowCount())
    return;
  DBGrid->scrollTo(model_->index(row, std::max(0, CurrentColumn())));
}

TfrmDBAdmin::TGridPlace TfrmDBAdmin::GridPlace() const
{
  const QModelIndex current = DBGrid->currentIndex();
  return {current.isValid() ? current.row() : -1, current.isValid() ? current.column() : -1,
          DBGrid->horizontalScrollBar()->value(), DBGrid->verticalScrollBar()->value()};
}

void TfrmDBAdmin::RestoreGridPlace(const TGridPlace& place)
{
  // A layout still pending would set the scroll bars' ranges, and so their
  // values, after they were put back.
  DBGrid->doItemsLayout();
  const int row = ClientDataSet.RecNo();
  if (row >= 0 && row < model_->rowCount() && place.Column >= 0 && place.Column < model_->columnCount()) {
    const QModelIndex cell = model_->index(row, place.Column);
    if (DBGrid->currentIndex() != cell) {
      syncing_ = true;
      DBGrid->setCurrentIndex(cell);
      syncing_ = false;
    }
  }
  DBGrid->horizontalScrollBar()->setValue(place.Across);
  if (row == place.Row)
    DBGrid->verticalScrollBar()->setValue(place.Down);
  else
    ShowCurrentRow();
}

void TfrmDBAdmin::KeepingGridPlace(const std::function<void()>& run)
{
  const TGridPlace place = GridPlace();
  run();
  RestoreGridPlace(place);
}

void TfrmDBAdmin::ApplyColumns()
{
  model_->SetEditorList(descriptor_.Editors);
  model_->SetColumnList(descriptor_.Columns);
  for (int c = 0; c < model_->columnCount(); ++c) {
    QAbstractItemDelegate* delegate = nullptr;
    if (const GridEditor* editor = model_->EditorOf(c); editor && editor->Kind == GridEditor::CustomEdit) {
      delegate = MapList(editor->ControlName);
      if (!delegate)
        delegate = editorControls_.value(editor->ControlName);
    } else if (const int field = model_->FieldOf(c); field >= 0 && ClientDataSet.Fields()[size_t(field)].IsDate()) {
      auto* date = findChild<DateDelegate*>(QStringLiteral("DateDelegate"), Qt::FindDirectChildrenOnly);
      if (!date) {
        date = new DateDelegate(this);
        date->setObjectName(QStringLiteral("DateDelegate"));
      }
      delegate = date;
    } else if (field >= 0 && ClientDataSet.Fields()[size_t(field)].Secret) {
      auto* secret = findChild<SecretDelegate*>(QStringLiteral("SecretDelegate"), Qt::FindDirectChildrenOnly);
      if (!secret) {
        secret = new SecretDelegate(this);
        secret->setObjectName(QStringLiteral("SecretDelegate"));
      }
      delegate = secret;
    }
    // Setting a column's delegate lays the grid out again, even the same one.
    if (DBGrid->itemDelegateForColumn(c) != delegate)
      DBGrid->setItemDelegateForColumn(c, delegate);
  }
  FitColumnWidths();
}

void TfrmDBAdmin::FitColumnWidths()
{
  const QList<GridColumn>& columns = model_->Columns();
  const int charWidth = DBGrid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  for (int c = 0; c < model_->columnCount(); ++c) {
    // A width in characters suits the narrow digits, not a title of Chinese
    // characters such as 最小数量: the title shows whole.
    const int title = DBGrid->horizontalHeader()->sectionSizeHint(c);
    DBGrid->setColumnWidth(c, std::max({columns[c].Width * charWidth + 8, title, ColumnLeastWidth(c)}));
  }
}

int TfrmDBAdmin::ColumnLeastWidth(int) const { return 0; }

void TfrmDBAdmin::SetEditorControl(const QString& name, QAbstractItemDelegate* delegate)
{
  editorControls_.insert(name, delegate);
}

MapListDelegate* TfrmDBAdmin::MapList(const QString& name) const
{
  for (MapListDelegate* d : mapLists_)
    if (d->objectName() == name)
      return d;
  for (const TPageMapList& list : descriptor_.MapLists) {
    if (list.Name != name)
      continue;
    auto* d = new MapListDelegate(const_cast<TfrmDBAdmin*>(this));
    d->setObjectName(name);
    d->SetItems(list.Items);
    d->SetReadOnly(list.ReadOnly);
    const_cast<TfrmDBAdmin*>(this)->mapLists_.append(d);
    return d;
  }
  return nullptr;
}

void TfrmDBAdmin::InitFieldDef(const TSQLite3Column& AColumn, TFieldDef& AFieldDef)
{
  if (AFieldDef.DataType == ftLargeint && AColumn.Unique)
    AFieldDef.DataType = ftInteger;
  for (const TPageField& field : descriptor_.Fields) {
    if (field.Name.compare(AFieldDef.Name, Qt::CaseInsensitive) != 0)
      continue;
    if (field.DataType != ftUnknown) {
      AFieldDef.DataType = field.DataType;
      if (!IsTextFieldType(field.DataType))
        AFieldDef.Size = 0;
    }
    if (field.Size > 0)
      AFieldDef.Size = field.Size;
  }
}

void TfrmDBAdmin::FillDetail()
{
  if (descriptor_.DetailHeight <= 0 || !descriptor_.ShowDetail || FBusy)
    return;
  FBusy = true;
  const auto done = qScopeGuard([this] { FBusy = false; });
  if (descriptor_.DetailClearAlways)
    SetDetail(QString(), {});
  const int key = CurrentKey();
  if (model_->columnCount() == 0 || key <= 0)
    return;
  // The box is emptied only when the row has nothing to show: emptied first
  // and filled after, its caption would come and go, and with it the room the
  // caption takes, so the memo would be laid out and painted twice a row.
  detailSet_ = false;
  descriptor_.ShowDetail(*this, key);
  if (!detailSet_)
    SetDetail(QString(), {});
}

void TfrmDBAdmin::SetDetail(const QString& caption, const QStringList& lines)
{
  // Clear of a button on the caption line, such as the arrangement page's notice button.
  const QWidget* button = gbBottom->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
  SetElidedTitle(gbBottom, caption, button ? button->width() + 12 : 0);
  // The text is replaced in one edit: setPlainText empties the memo first and
  // fills it after, so its scroll bar's page step goes to one line and back and
  // the bar is painted again, with the box behind it, though it shows the same.
  const QString text = lines.join(QLatin1Char('\n'));
  if (memDetail->toPlainText() != text) {
    QTextCursor all(memDetail->document());
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.insertText(text);
    all.endEditBlock();
  }
  // Shown from its top with nothing selected, as setPlainText shows a text.
  if (const QTextCursor shown = memDetail->textCursor(); shown.position() != 0 || shown.hasSelection())
    memDetail->moveCursor(QTextCursor::Start);
  memDetail->verticalScrollBar()->setValue(0);
  detailSet_ = true;
}

int TfrmDBAdmin::CurrentColumn() const
{
  const QModelIndex index = DBGrid->currentIndex();
  return index.isValid() ? index.column() : -1;
}

int TfrmDBAdmin::CurrentKey() const
{
  if (!ClientDataSet.Active() || ClientDataSet.RecNo() < 0 || model_->Columns().isEmpty())
    return 0;
  const int field = model_->FieldOf(0);
  return field < 0 ? 0 : ClientDataSet.Value(field).toInt();
}

void TfrmDBAdmin::DBGridDblClick()
{
  const int column = CurrentColumn();
  const auto picker = descriptor_.Pickers.find(column);
  if (picker != descriptor_.Pickers.end() && *picker)
    KeepingGridPlace([&] { (*picker)(*this); });
}

void TfrmDBAdmin::DBGridMouseDown(const QModelIndex& index)
{
  if (!descriptor_.CellHint)
    return;
  DBGrid->setToolTip(index.isValid() ? PlainToolTip(descriptor_.CellHint(*this, index.column())) : QString());
}
