#pragma once
// A table model over a cached dataset: the columns of a grid column list,
// rows fetched packet by packet as the view scrolls (canFetchMore/fetchMore).
// Editing a cell puts the dataset's row into edit; moving the dataset's cursor
// to another row posts it, as the dataset does.
#include "GridColumnList.h"
#include "GridEditorList.h"

#include <QAbstractTableModel>
#include <QList>

class TCachedDataSet;

class RecordTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // The stored value of a cell (an invalid QVariant for NULL), e.g. for delegates.
  static constexpr int ValueRole = Qt::UserRole + 1;
  // The column's width in characters (header sections).
  static constexpr int WidthRole = Qt::UserRole + 2;

  explicit RecordTableModel(TCachedDataSet* dataSet, QObject* parent = nullptr);

  TCachedDataSet* DataSet() const { return dataSet_; }
  // Replaces the shown columns (a grid rebuild). Columns naming no field of the
  // open dataset show nothing.
  void SetColumns(const QList<GridColumn>& columns);
  void SetColumnList(const QStringList& lines) { SetColumns(ParseGridColumnList(lines)); }
  const QList<GridColumn>& Columns() const { return columns_; }
  void SetEditors(const QList<GridEditor>& editors);
  void SetEditorList(const QStringList& lines) { SetEditors(ParseGridEditorList(lines)); }
  const QList<GridEditor>& Editors() const { return editors_; }
  // The column showing a field, -1 when none.
  int ColumnOf(const QString& fieldName) const;
  // The dataset field of a column, -1 when the dataset has none of that name.
  int FieldOf(int column) const;
  // The column's in-cell editor entry, nullptr when none.
  const GridEditor* EditorOf(int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // DisplayRole: the dataset's display text (empty for secret fields and check
  // boxes); EditRole: QDate for dates, the text for others; CheckStateRole for
  // check box columns; ValueRole: the stored value.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Moves the dataset to the row, puts it into edit and writes the value; false
  // when the dataset refuses (a failed post of another row, a value of the wrong type).
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  // Whether a setData since the last ClearRefusal was refused, and the warning
  // that says why when the value itself was wrong (empty when a check of the
  // dataset refused and showed its own message).
  void ClearRefusal();
  bool Refused() const { return refused_; }
  QString Refusal() const { return refusal_; }
  // Editable unless the dataset is read-only or the column is derived ("[R]"),
  // or read-only ("T") without an in-cell editor; check box columns are checkable.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

private:
  void Rebind();
  bool IsChecked(int field, const QVariant& value, const GridEditor& editor) const;

  TCachedDataSet* dataSet_ = nullptr;
  QList<GridColumn> columns_;
  QList<GridEditor> editors_;
  QList<int> fieldOf_;
  QList<int> editorOf_;
  bool refused_ = false;
  QString refusal_;
};
