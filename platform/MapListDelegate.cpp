/*
 * Translates between stored values and their texts through two parallel lists, which SetItems
 * rebuilds together so that one index serves both. The combo box carries each value as item data,
 * so committing a choice needs no search by text.
 */
#include "MapListDelegate.h"

#include "RecordTableModel.h"
#include "TCachedDataSet.h"

#include <QComboBox>

MapListDelegate::MapListDelegate(QObject* parent) : RecordCellDelegate(parent) {}

void MapListDelegate::SetItems(const QStringList& lines)
{
  lines_ = lines;
  texts_.clear();
  values_.clear();
  for (const QString& line : lines) {
    // Only the first TAB splits the line: "A\tB\tC" gives the text "A" and the value "B\tC".
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    texts_ << (tab < 0 ? line : line.left(tab));
    values_ << (tab < 0 ? line : line.mid(tab + 1));
  }
}

QString MapListDelegate::TextOf(const QVariant& value) const
{
  if (!value.isValid())
    return {};
  for (int i = 0; i < values_.size(); ++i)
    if (TCachedDataSet::SameValue(value, values_[i]))
      return texts_[i];
  return value.toString();
}

QVariant MapListDelegate::ValueOf(const QString& text) const
{
  const int i = int(texts_.indexOf(text));
  return i < 0 ? QVariant() : QVariant(values_[i]);
}

QString MapListDelegate::displayText(const QVariant& value, const QLocale&) const
{
  const QString text = value.toString();
  // An empty value stays blank here even if an item has an empty value; TextOf alone would return
  // that item's text.
  return text.isEmpty() ? text : TextOf(text);
}

QWidget* MapListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
  if (readOnly_)
    return nullptr;
  auto* combo = new QComboBox(parent);
  for (int i = 0; i < texts_.size(); ++i)
    combo->addItem(texts_[i], values_[i]);
  return combo;
}

void MapListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
  auto* combo = static_cast<QComboBox*>(editor);
  const QVariant value = index.data(RecordTableModel::ValueRole);
  int found = -1;
  for (int i = 0; i < values_.size(); ++i)
    if (TCachedDataSet::SameValue(value, values_[i]))
      found = i;
  combo->setCurrentIndex(found);
}

void MapListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
  auto* combo = static_cast<QComboBox*>(editor);
  // Without a selection the stored value is kept, so one that matches no item is not overwritten.
  if (combo->currentIndex() >= 0)
    model->setData(index, combo->currentData(), Qt::EditRole);
}
