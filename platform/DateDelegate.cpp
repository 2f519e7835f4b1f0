/*
 * Edits a date cell through a TDateEdit, handing its text to the model unparsed so that the model
 * alone judges it.
 */
#include "DateDelegate.h"

#include "Clock.h"
#include "TDateEdit.h"

DateDelegate::DateDelegate(QObject* parent) : RecordCellDelegate(parent) {}

QWidget* DateDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
  auto* edit = new TDateEdit(parent);
  // The grid commits the editor and shows the model's refusal.
  edit->SetTakesTypedDate(false);
  // The column's header names the field in the editor; an index without a model gives an empty
  // name.
  edit->SetFieldName(index.model() ? index.model()->headerData(index.column(), Qt::Horizontal).toString() : QString());
  return edit;
}

void DateDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
  const QDate date = index.data(Qt::EditRole).toDate();
  // The cast relies on createEditor having made the editor.
  static_cast<TDateEdit*>(editor)->setDate(date.isValid() ? date : Clock::Today());
}

void DateDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
  model->setData(index, static_cast<TDateEdit*>(editor)->text(), Qt::EditRole);
}
