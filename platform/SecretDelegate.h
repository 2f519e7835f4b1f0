#pragma once
// The in-cell editor of a secret column (a password): it opens empty whatever
// the row holds, masks what is typed, and writes only a text that was typed,
// so leaving it empty keeps the stored value.
#include "RecordCellDelegate.h"

class SecretDelegate : public RecordCellDelegate {
  Q_OBJECT
public:
  explicit SecretDelegate(QObject* parent = nullptr);

  QString displayText(const QVariant& value, const QLocale& locale) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
