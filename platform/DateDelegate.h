#pragma once
// The in-cell editor of a date field: a date edit in "yyyy-MM-dd" with a
// calendar pop-up; an empty cell opens on today (the program's clock).
#include "RecordCellDelegate.h"

class DateDelegate : public RecordCellDelegate {
  Q_OBJECT
public:
  explicit DateDelegate(QObject* parent = nullptr);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
