/*
 * Shows a stored key as text from a second dataset and edits it with a combo box over that
 * dataset's rows. Painting goes through displayText to TextOf; an edit runs createEditor,
 * setEditorData and setModelData in turn. The last two use the combo's index as the dataset's row
 * number, so the combo's model must list the rows in dataset order.
 */
#include "LookupDelegate.h"

#include "RecordTableModel.h"
#include "TCachedDataSet.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableView>

LookupDelegate::LookupDelegate(TCachedDataSet* lookupDataSet, const QString& keyField, const QString& resultField,
                               QObject* parent)
    : RecordCellDelegate(parent), lookup_(lookupDataSet), keyField_(keyField), resultField_(resultField)
{
}

QString LookupDelegate::TextOf(const QVariant& key) const
{
  if (!lookup_ || !key.isValid() || key.toString().isEmpty())
    return {};
  const QVariant v = lookup_->Lookup(keyField_, key, resultField_);
  const int field = lookup_->FieldIndex(resultField_);
  return lookup_->DisplayText(field, v);
}

QString LookupDelegate::displayText(const QVariant& value, const QLocale&) const { return TextOf(value); }

QWidget* LookupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
  auto* combo = new QComboBox(parent);
  if (!lookup_)
    return combo;
  // Comes before the search in setEditorData, which covers just the rows that RecordCount reports.
  lookup_->FetchAll();
  auto* model = new RecordTableModel(lookup_, combo);
  QList<GridColumn> columns = listColumns_;
  if (columns.isEmpty()) {
    GridColumn c;
    c.FieldName = resultField_;
    c.Width = 30;
    c.Title = resultField_;
    columns << c;
  }
  model->SetColumns(columns);
  auto* view = new QTableView(combo);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->verticalHeader()->hide();
  // The model must be in place before the widths are set below: a header without sections ignores
  // them.
  combo->setModel(model);
  combo->setView(view);
  const int shown = model->ColumnOf(resultField_);
  combo->setModelColumn(shown < 0 ? 0 : shown);
  const int width = view->fontMetrics().averageCharWidth();
  int total = 0;
  for (int i = 0; i < columns.size(); ++i) {
    // With an average character 7 pixels wide, a Width of 30 gives 30 * 7 + 8 = 218.
    view->setColumnWidth(i, columns[i].Width * width + 8);
    total += columns[i].Width * width + 8;
  }
  view->setMinimumWidth(total + 24);
  return combo;
}

void LookupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
  auto* combo = static_cast<QComboBox*>(editor);
  if (!lookup_)
    return;
  const QVariant key = index.data(RecordTableModel::ValueRole);
  const int k = lookup_->FieldIndex(keyField_);
  // Stays -1 when no row has the key; setModelData then writes nothing, so such a key survives an
  // edit in which no row is chosen.
  int found = -1;
  for (int r = 0; r < lookup_->RecordCount(); ++r)
    if (TCachedDataSet::SameValue(lookup_->RowValue(r, k), key)) {
      found = r;
      break;
    }
  combo->setCurrentIndex(found);
}

void LookupDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
  auto* combo = static_cast<QComboBox*>(editor);
  if (!lookup_ || combo->currentIndex() < 0)
    return;
  model->setData(index, lookup_->RowValue(combo->currentIndex(), lookup_->FieldIndex(keyField_)), Qt::EditRole);
}
