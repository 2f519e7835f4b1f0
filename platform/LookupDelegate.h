#pragma once
// An in-cell lookup over a second cached dataset (the textbooks of a book
// list): the cell shows the result field of the lookup row whose key equals
// the stored value; the editor's drop-down lists the lookup rows in the given
// columns and stores the chosen row's key.
#include "GridColumnList.h"
#include "RecordCellDelegate.h"

#include <QPointer>

class TCachedDataSet;

class LookupDelegate : public RecordCellDelegate {
  Q_OBJECT
public:
  LookupDelegate(TCachedDataSet* lookupDataSet, const QString& keyField, const QString& resultField,
                 QObject* parent = nullptr);

  // The drop-down's columns (grid column list format), e.g. "BookID\t4\tID\tT", "Name\t30\tName\tT".
  void SetListColumns(const QList<GridColumn>& columns) { listColumns_ = columns; }
  // The result text of a key; a key without a row shows as empty text.
  QString TextOf(const QVariant& key) const;

  QString displayText(const QVariant& value, const QLocale& locale) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
  QPointer<TCachedDataSet> lookup_;
  QString keyField_;
  QString resultField_;
  QList<GridColumn> listColumns_;
};
