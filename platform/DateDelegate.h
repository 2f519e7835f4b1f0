#pragma once
// The in-cell editor of a date field: a date box in "yyyy-MM-dd" with a
// calendar pop-up that takes a date typed in any of the usual forms; an empty
// cell opens on today (the program's clock). What is typed goes to the model
// as text, which reads it as a date or refuses it, naming the column.
#include "RecordCellDelegate.h"

class DateDelegate : public RecordCellDelegate {
  Q_OBJECT
public:
  explicit DateDelegate(QObject* parent = nullptr);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
