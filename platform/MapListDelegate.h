#pragma once
// An in-cell map list: items "text\tvalue"; the cell shows the text of the
// stored value and the editor, a combo box of the texts, stores the chosen
// item's value.
#include "RecordCellDelegate.h"

#include <QStringList>

class MapListDelegate : public RecordCellDelegate {
  Q_OBJECT
public:
  explicit MapListDelegate(QObject* parent = nullptr);

  // Lines "text\tvalue"; a line without a TAB is its own text and value.
  void SetItems(const QStringList& lines);
  QStringList Items() const { return lines_; }
  // The text of a stored value; a value without an item shows as itself.
  QString TextOf(const QVariant& value) const;
  // The value of a text; invalid when no item has it.
  QVariant ValueOf(const QString& text) const;
  // A read-only list only shows names: the cell opens no editor.
  void SetReadOnly(bool on) { readOnly_ = on; }
  bool ReadOnly() const { return readOnly_; }

  QString displayText(const QVariant& value, const QLocale& locale) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
  QStringList lines_;
  QStringList texts_;
  QStringList values_;
  bool readOnly_ = false;
};
