/*
 * Feeds a Qt table view from the dataset's cached rows and turns the dataset's signals into the
 * model's reset, insert, remove and change notices. Column lookups go through two index lists,
 * fieldOf_ and editorOf_, that Rebind fills and that must be rebuilt inside a reset whenever the
 * columns, the editors or the dataset's fields change. An edit passes flags first, then the
 * dataset's own conversion, cursor move and edit state. A refusal is kept in refused_ and refusal_
 * until ClearRefusal, so the caller clears them before a commit and reads them after it.
 */
#include "RecordTableModel.h"

#include "EDatabaseError.h"
#include "SQLite3Utils.h"
#include "TCachedDataSet.h"
#include "TypedDate.h"

namespace {

// The warning for a typed text that is no value of the column's type.
QString ValueRefusal(const TField& field, QString title, const QString& typed, const QString& reason)
{
  // A title "Amount[R]" is shown as "Amount"; the marker is no part of what the user reads.
  if (title.endsWith(QLatin1String("[R]")))
    title.chop(3);
  switch (field.DataType) {
  case ftInteger:
  case ftSmallint:
  case ftWord:
  case ftAutoInc:
  case ftLargeint:
    // Both texts go in through one arg() call, so a "%2" typed by the user or standing in the
    // title is not taken for a place marker.
    return QStringLiteral("“%1”只能填写整数，“%2”不是整数。").arg(title, typed);
  case ftFloat:
  case ftCurrency:
    return QStringLiteral("“%1”只能填写数字，“%2”不是数字。").arg(title, typed);
  case ftDate:
    return TypedDateRefusal(title, typed);
  default:
    return QStringLiteral("“%1”的值“%2”无效：%3").arg(title, typed, reason);
  }
}

} // namespace

RecordTableModel::RecordTableModel(TCachedDataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), dataSet_(dataSet)
{
  connect(dataSet_, &TCachedDataSet::AboutToReset, this, [this] { beginResetModel(); });
  // The fields may differ after an open, so the lookups are rebuilt before endResetModel lets the
  // views ask for data again.
  connect(dataSet_, &TCachedDataSet::Reset, this, [this] {
    Rebind();
    endResetModel();
  });
  // The dataset signals before and after it changes its rows, which gives Qt the begin/end pairs
  // it requires around the change.
  connect(dataSet_, &TCachedDataSet::RowsAboutToBeInserted, this,
          [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
  connect(dataSet_, &TCachedDataSet::RowsInserted, this, [this] { endInsertRows(); });
  connect(dataSet_, &TCachedDataSet::RowsAboutToBeRemoved, this,
          [this](int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
  connect(dataSet_, &TCachedDataSet::RowsRemoved, this, [this] { endRemoveRows(); });
  connect(dataSet_, &TCachedDataSet::RowChanged, this, [this](int row) {
    // With no columns the last index would be column -1, so nothing is announced.
    if (row >= 0 && row < rowCount() && columnCount() > 0)
      emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  });
  Rebind();
}

void RecordTableModel::SetColumns(const QList<GridColumn>& columns)
{
  // A page sets its lists again on every opening: the same lists keep the
  // views as they are (sections, widths, current cell), where a reset would
  // lay the grid out and paint it once more for nothing.
  if (columns == columns_)
    return;
  beginResetModel();
  columns_ = columns;
  Rebind();
  endResetModel();
}

void RecordTableModel::SetEditors(const QList<GridEditor>& editors)
{
  if (editors == editors_)
    return;
  beginResetModel();
  editors_ = editors;
  Rebind();
  endResetModel();
}

// Rebuilds both lists in step with columns_, one entry per column, -1 meaning none. With columns
// Name, Age and a single editor for "age", editorOf_ becomes -1, 0. On a closed dataset each field
// is -1, so the columns remain but their cells are empty. When two editors name the same field,
// the first one wins.
void RecordTableModel::Rebind()
{
  fieldOf_.clear();
  editorOf_.clear();
  for (const GridColumn& c : columns_) {
    fieldOf_.append(dataSet_->Active() ? dataSet_->FieldIndex(c.FieldName) : -1);
    int e = -1;
    for (int i = 0; i < editors_.size(); ++i)
      if (editors_[i].FieldName.compare(c.FieldName, Qt::CaseInsensitive) == 0) {
        e = i;
        break;
      }
    editorOf_.append(e);
  }
}

int RecordTableModel::ColumnOf(const QString& fieldName) const
{
  for (int i = 0; i < columns_.size(); ++i)
    if (columns_[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

int RecordTableModel::FieldOf(int column) const
{
  return column >= 0 && column < fieldOf_.size() ? fieldOf_[column] : -1;
}

// The pointer leads into editors_, so it must not be kept across a SetEditors that replaces the
// list.
const GridEditor* RecordTableModel::EditorOf(int column) const
{
  if (column < 0 || column >= editorOf_.size() || editorOf_[column] < 0)
    return nullptr;
  return &editors_[editorOf_[column]];
}

// Counts the rows the dataset holds so far; later packets arrive through fetchMore. A valid parent
// is a cell, and cells of a table have no children.
int RecordTableModel::rowCount(const QModelIndex& parent) const
{
  return parent.isValid() || !dataSet_->Active() ? 0 : dataSet_->RecordCount();
}

int RecordTableModel::columnCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : int(columns_.size());
}

// The editor's checked value is converted to the field's type before the comparison. Convert can
// throw EDatabaseError, which the caller has to handle.
bool RecordTableModel::IsChecked(int field, const QVariant& value, const GridEditor& editor) const
{
  return TCachedDataSet::SameValue(value, dataSet_->Convert(field, editor.CheckedValue));
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const
{
  // A view asks every cell for a dozen roles (font, colours, alignment, ...)
  // on every paint; those this model leaves to the view cost no row read.
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole && role != ValueRole &&
      role != WidthRole)
    return {};
  if (!index.isValid() || index.row() >= rowCount())
    return {};
  const int field = FieldOf(index.column());
  if (field < 0)
    return {};
  const QVariant value = dataSet_->RowValue(index.row(), field);
  const TField& f = dataSet_->Fields()[size_t(field)];
  const GridEditor* editor = EditorOf(index.column());
  const bool checkBox = editor && editor->Kind == GridEditor::CheckBox;
  switch (role) {
  case Qt::DisplayRole:
    return checkBox ? QVariant() : QVariant(dataSet_->DisplayText(field, value));
  case Qt::EditRole:
    // The stored secret is withheld from editors here and from delegates under ValueRole below.
    if (f.Secret)
      return QString();
    // A NULL date gives an invalid QDate rather than an invalid QVariant, so the type handed to
    // the editor stays a date.
    if (f.DataType == ftDate)
      return value.isValid() ? QVariant(JulianDayToQDate(value.toDouble())) : QVariant(QDate());
    return dataSet_->DisplayText(field, value);
  case Qt::CheckStateRole:
    if (!checkBox)
      return {};
    // A checked value that the field's type cannot take shows as unchecked; an exception must not
    // escape into the view's painting.
    try {
      return IsChecked(field, value, *editor) ? Qt::Checked : Qt::Unchecked;
    } catch (const EDatabaseError&) {
      return Qt::Unchecked;
    }
  case ValueRole:
    return f.Secret ? QVariant() : value;
  case WidthRole:
    return columns_[index.column()].Width;
  default:
    return {};
  }
}

// Converts first and moves the cursor second, so a value of the wrong type leaves the dataset's
// row and state as they were. Being not editable or asked for another role returns false without
// setting refused_; a failure of the value or of the dataset sets it.
bool RecordTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
  if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
    return false;
  const int field = FieldOf(index.column());
  const GridEditor* editor = EditorOf(index.column());
  QVariant stored = value;
  if (role == Qt::CheckStateRole) {
    if (!editor || editor->Kind != GridEditor::CheckBox)
      return false;
    // Anything but Qt::Checked, a partial check included, stores the unchecked value.
    stored = value.toInt() == Qt::Checked ? editor->CheckedValue : editor->UncheckedValue;
  } else if (role != Qt::EditRole) {
    return false;
  }
  QVariant converted;
  try {
    converted = dataSet_->Convert(field, stored);
  } catch (const EDatabaseError& e) {
    refused_ = true;
    refusal_ =
        ValueRefusal(dataSet_->Fields()[size_t(field)], columns_[index.column()].Title, stored.toString(), e.Message());
    return false;
  }
  try {
    // Moving to another row first posts or cancels the edit open on the present one, and that can
    // fail. refusal_ gets no text here, so the grid keeps the editor open without showing a
    // warning of its own.
    if (dataSet_->RecNo() != index.row() && !dataSet_->SetRecNo(index.row())) {
      refused_ = true;
      return false;
    }
    // The shortcut holds in browse alone: once the row is in edit, an equal value is still
    // written. A secret is written even when it equals the stored one.
    if (dataSet_->State() == dsBrowse && TCachedDataSet::SameValue(converted, dataSet_->RowValue(index.row(), field)) &&
        !dataSet_->Fields()[size_t(field)].Secret)
      return true; // nothing typed: the row stays in browse
    if (!dataSet_->Edit()) {
      refused_ = true;
      return false;
    }
    dataSet_->SetValue(field, stored);
  } catch (const EDatabaseError& e) {
    refused_ = true;
    refusal_ = e.Message();
    return false;
  }
  return true;
}

void RecordTableModel::ClearRefusal()
{
  refused_ = false;
  refusal_.clear();
}

// The checks run from strongest to weakest: a read-only dataset, a derived column or a read-only
// field bars editing whatever editor is set, while a column that is merely read-only is opened up
// by having an editor. Check boxes are checkable but not editable, so no text editor opens on
// them.
Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const
{
  if (!index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const int field = FieldOf(index.column());
  if (field < 0 || dataSet_->ReadOnly())
    return flags;
  const GridColumn& column = columns_[index.column()];
  const GridEditor* editor = EditorOf(index.column());
  if (column.Derived || dataSet_->Fields()[size_t(field)].ReadOnly)
    return flags;
  if (column.ReadOnly && !editor)
    return flags;
  if (editor && editor->Kind == GridEditor::CheckBox)
    return flags | Qt::ItemIsUserCheckable;
  return flags | Qt::ItemIsEditable;
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
  if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
    return QAbstractTableModel::headerData(section, orientation, role);
  if (role == Qt::DisplayRole)
    return columns_[section].Title;
  if (role == Qt::TextAlignmentRole)
    return int(Qt::AlignCenter);
  if (role == WidthRole)
    return columns_[section].Width;
  return {};
}

// The view asks this as it nears the last row; a false answer stops it from calling fetchMore.
bool RecordTableModel::canFetchMore(const QModelIndex& parent) const
{
  return !parent.isValid() && dataSet_->Active() && !dataSet_->AllFetched();
}

void RecordTableModel::fetchMore(const QModelIndex& parent)
{
  if (!parent.isValid())
    dataSet_->FetchMore();
}
