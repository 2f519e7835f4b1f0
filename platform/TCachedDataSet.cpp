#include "TCachedDataSet.h"

#include "EAbort.h"
#include "EDatabaseError.h"
#include "GbkCodec.h"
#include "SQLite3Utils.h"
#include "SharedState.h"
#include "TDataSetProvider.h"
#include "TLogFile.h"

#include <QLocale>
#include <algorithm>
#include <unordered_map>

namespace {

bool IsNullValue(const QVariant& v) { return !v.isValid() || v.typeId() == QMetaType::Nullptr; }

bool IsNumber(const QVariant& v)
{
  switch (v.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Double:
  case QMetaType::Float:
  case QMetaType::Bool:
    return true;
  default:
    return false;
  }
}

const char* StatusWord(TUpdateStatus status)
{
  switch (status) {
  case usInserted:
    return "insert";
  case usModified:
    return "update";
  case usDeleted:
    return "delete";
  default:
    return "none";
  }
}

} // namespace

TCachedDataSet::TCachedDataSet(QObject* parent) : QObject(parent) {}

TCachedDataSet::~TCachedDataSet() = default;

bool TCachedDataSet::SameValue(const QVariant& a, const QVariant& b)
{
  const bool na = IsNullValue(a), nb = IsNullValue(b);
  if (na || nb)
    return na && nb;
  if (IsNumber(a) && IsNumber(b))
    return a.toDouble() == b.toDouble();
  if (IsNumber(a) != IsNumber(b)) {
    const QVariant& number = IsNumber(a) ? a : b;
    const QString text = (IsNumber(a) ? b : a).toString().trimmed();
    bool ok = false;
    const double d = QLocale::c().toDouble(text, &ok);
    return ok && d == number.toDouble();
  }
  return a == b;
}

void TCachedDataSet::Fire(const TDataSetNotifyEvent& e)
{
  if (e)
    e(*this);
}

bool TCachedDataSet::FireAbortable(const TDataSetNotifyEvent& e)
{
  try {
    Fire(e);
  } catch (const EAbort&) {
    return false;
  }
  return true;
}

void TCachedDataSet::CheckActive() const
{
  if (state_ == dsInactive)
    throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TCachedDataSet::CheckWritable() const
{
  CheckActive();
  if (readOnly_)
    throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

void TCachedDataSet::SetState(TDataSetState state)
{
  if (state_ == state)
    return;
  state_ = state;
  if (Notifying())
    emit StateChanged(state_);
}

void TCachedDataSet::SetEdges(bool bof, bool eof)
{
  bof_ = bof || rows_.empty();
  eof_ = eof || rows_.empty();
}

void TCachedDataSet::ClearCache()
{
  rows_.clear();
  log_.clear();
  deleted_.clear();
  buffer_.clear();
  modified_ = false;
  current_ = -1;
  bof_ = eof_ = true;
  updateErrors_.clear();
  nextSeq_ = SeqGap;
}

void TCachedDataSet::EnableControls()
{
  if (disabled_ == 0 || --disabled_ > 0)
    return;
  emit AboutToReset();
  emit Reset();
  emit StateChanged(state_);
  emit CurrentChanged(current_);
}

// --- Opening and closing ---

void TCachedDataSet::Open()
{
  if (Active())
    return;
  if (!provider_)
    throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
  Fire(BeforeOpen);
  if (Notifying())
    emit AboutToReset();
  ClearCache();
  try {
    fields_ = provider_->OpenData(secretFields_);
    Fetch(packetRecords_ > 0 ? packetRecords_ : -1);
  } catch (...) {
    ClearCache();
    fields_.clear();
    if (Notifying())
      emit Reset();
    throw;
  }
  current_ = rows_.empty() ? -1 : 0;
  SetEdges(true, false);
  state_ = dsBrowse;
  if (Notifying()) {
    emit Reset();
    emit StateChanged(state_);
    emit CurrentChanged(current_);
  }
  Fire(AfterOpen);
  Fire(AfterScroll);
}

bool TCachedDataSet::Close()
{
  if (!Active())
    return true;
  if (HasPendingChanges())
    return false;
  Fire(BeforeClose);
  if (Notifying())
    emit AboutToReset();
  ClearCache();
  fields_.clear();
  if (provider_)
    provider_->CloseData();
  state_ = dsInactive;
  if (Notifying()) {
    emit Reset();
    emit StateChanged(state_);
  }
  Fire(AfterClose);
  return true;
}

bool TCachedDataSet::Reopen()
{
  if (!Close())
    return false;
  Open();
  return true;
}

bool TCachedDataSet::Refresh()
{
  CheckActive();
  if (!CheckBrowseMode() || !log_.empty())
    return false;
  Fire(BeforeRefresh);
  const int keep = current_;
  const int fetched = int(rows_.size());
  if (Notifying())
    emit AboutToReset();
  ClearCache();
  try {
    resetting_ = true;
    fields_ = provider_->OpenData(secretFields_);
    Fetch(packetRecords_ > 0 ? std::max(fetched, packetRecords_) : -1);
    resetting_ = false;
  } catch (...) {
    resetting_ = false;
    ClearCache();
    fields_.clear();
    state_ = dsInactive;
    if (Notifying()) {
      emit Reset();
      emit StateChanged(state_);
    }
    throw;
  }
  current_ = rows_.empty() ? -1 : std::clamp(keep, 0, int(rows_.size()) - 1);
  SetEdges(current_ == 0, false);
  if (Notifying()) {
    emit Reset();
    emit CurrentChanged(current_);
  }
  Fire(AfterRefresh);
  return true;
}

// --- Fields ---

int TCachedDataSet::FieldIndex(const QString& name) const
{
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].FieldName.compare(name, Qt::CaseInsensitive) == 0)
      return int(i);
  return -1;
}

int TCachedDataSet::FieldNo(const QString& name) const
{
  const int i = FieldIndex(name);
  if (i < 0)
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
  return i;
}

TField& TCachedDataSet::FieldByName(const QString& name) { return fields_[size_t(FieldNo(name))]; }

// --- Rows and the cursor ---

bool TCachedDataSet::AllFetched() const { return !Active() || !provider_ || provider_->Eof(); }

int TCachedDataSet::Fetch(int count)
{
  if (!provider_ || provider_->Eof())
    return 0;
  std::vector<std::unique_ptr<TCachedRecord>> packet;
  if (count > 0)
    packet.reserve(size_t(count));
  const int n = provider_->GetRecords(count, packet);
  if (n <= 0)
    return 0;
  const int first = int(rows_.size());
  // Inside an open or a refresh the views are being reset already.
  const bool notify = Notifying() && state_ != dsInactive && !resetting_;
  if (notify)
    emit RowsAboutToBeInserted(first, first + n - 1);
  rows_.reserve(rows_.size() + size_t(n));
  for (auto& r : packet) {
    r->Seq = nextSeq_;
    nextSeq_ += SeqGap;
    rows_.push_back(std::move(r));
  }
  if (notify)
    emit RowsInserted(first, first + n - 1);
  return n;
}

int TCachedDataSet::FetchMore()
{
  if (!Active())
    return 0;
  const int n = Fetch(packetRecords_ > 0 ? packetRecords_ : -1);
  if (n > 0 && eof_ && current_ == int(rows_.size()) - n - 1)
    eof_ = false;
  return n;
}

void TCachedDataSet::FetchAll()
{
  if (Active())
    Fetch(-1);
}

bool TCachedDataSet::CheckBrowseMode()
{
  if (state_ == dsEdit || state_ == dsInsert) {
    if (modified_)
      return Post();
    Cancel();
  }
  return true;
}

bool TCachedDataSet::MoveTo(int row)
{
  while (row >= int(rows_.size()) && !AllFetched())
    if (FetchMore() == 0)
      break;
  if (row < 0 || row >= int(rows_.size()))
    return false;
  if (row == current_ && state_ == dsBrowse)
    return true;
  TCachedRecord* target = rows_[size_t(row)].get();
  if (!CheckBrowseMode())
    return false;
  // Cancelling an empty inserted row may have moved the rows up.
  if (row >= int(rows_.size()) || rows_[size_t(row)].get() != target) {
    auto it = std::find_if(rows_.begin(), rows_.end(), [&](const auto& r) { return r.get() == target; });
    if (it == rows_.end())
      return false;
    row = int(it - rows_.begin());
  }
  if (row == current_)
    return true;
  if (!FireAbortable(BeforeScroll))
    return false;
  current_ = row;
  SetEdges(false, false);
  if (Notifying())
    emit CurrentChanged(current_);
  Fire(AfterScroll);
  return true;
}

bool TCachedDataSet::SetRecNo(int row)
{
  CheckActive();
  return MoveTo(row);
}

bool TCachedDataSet::First()
{
  CheckActive();
  const bool moved = rows_.empty() ? CheckBrowseMode() : MoveTo(0);
  if (moved)
    SetEdges(true, false);
  return moved;
}

bool TCachedDataSet::Last()
{
  CheckActive();
  FetchAll();
  const bool moved = rows_.empty() ? CheckBrowseMode() : MoveTo(int(rows_.size()) - 1);
  if (moved)
    SetEdges(false, true);
  return moved;
}

bool TCachedDataSet::Next()
{
  CheckActive();
  if (current_ + 1 >= int(rows_.size()) && !AllFetched())
    FetchMore();
  if (current_ + 1 < int(rows_.size()))
    return MoveTo(current_ + 1);
  if (CheckBrowseMode())
    eof_ = true;
  return false;
}

bool TCachedDataSet::Prior()
{
  CheckActive();
  if (current_ > 0)
    return MoveTo(current_ - 1);
  if (CheckBrowseMode())
    bof_ = true;
  return false;
}

int TCachedDataSet::MoveBy(int count)
{
  CheckActive();
  int target = current_ + count;
  if (count > 0)
    while (target >= int(rows_.size()) && !AllFetched())
      if (FetchMore() == 0)
        break;
  target = std::clamp(target, 0, std::max(0, int(rows_.size()) - 1));
  const int from = current_;
  if (rows_.empty() || !MoveTo(target))
    return 0;
  if (count > 0 && target < from + count)
    eof_ = true;
  if (count < 0 && target > from + count)
    bof_ = true;
  return current_ - from;
}

bool TCachedDataSet::Locate(const QString& field, const QVariant& value)
{
  CheckActive();
  const int f = FieldNo(field);
  for (int i = 0;; ++i) {
    if (i >= int(rows_.size()) && (AllFetched() || FetchMore() == 0))
      return false;
    if (SameValue(RowValue(i, f), value))
      return MoveTo(i);
  }
}

QVariant TCachedDataSet::Lookup(const QString& keyField, const QVariant& key, const QString& resultField)
{
  if (!Active())
    return {};
  const int k = FieldIndex(keyField), r = FieldIndex(resultField);
  if (k < 0 || r < 0)
    return {};
  for (int i = 0;; ++i) {
    if (i >= int(rows_.size()) && (AllFetched() || FetchMore() == 0))
      return {};
    if (SameValue(RowValue(i, k), key))
      return RowValue(i, r);
  }
}

// --- Values ---

QVariant TCachedDataSet::Value(int field) const
{
  if (field < 0 || field >= int(fields_.size()) || current_ < 0)
    return {};
  if (state_ == dsEdit || state_ == dsInsert)
    return buffer_[size_t(field)];
  return rows_[size_t(current_)]->Values[size_t(field)];
}

QVariant TCachedDataSet::RowValue(int row, int field) const
{
  if (row < 0 || row >= int(rows_.size()) || field < 0 || field >= int(fields_.size()))
    return {};
  if (row == current_ && (state_ == dsEdit || state_ == dsInsert))
    return buffer_[size_t(field)];
  return rows_[size_t(row)]->Values[size_t(field)];
}

QString TCachedDataSet::DisplayText(int field, const QVariant& value) const
{
  if (field < 0 || field >= int(fields_.size()) || IsNullValue(value))
    return {};
  const TField& f = fields_[size_t(field)];
  if (f.Secret)
    return {};
  switch (f.DataType) {
  case ftDate:
    return JulianDayToQDate(value.toDouble()).toString(QStringLiteral("yyyy-MM-dd"));
  case ftDateTime:
  case ftTimeStamp:
    return DateTime::ToQDateTime(JulianDayToDateTime(value.toDouble())).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  case ftTime:
    return DateTime::ToQDateTime(JulianDayToTime(value.toDouble())).time().toString(QStringLiteral("hh:mm:ss"));
  case ftFloat:
  case ftCurrency:
    return FloatToGeneralText(value.toDouble());
  case ftBoolean:
    return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  case ftBlob:
  case ftGraphic:
    return QStringLiteral("(BLOB)");
  default:
    return value.toString();
  }
}

QDate TCachedDataSet::AsDate(const QString& field) const
{
  const QVariant v = Value(field);
  return IsNullValue(v) ? QDate() : JulianDayToQDate(v.toDouble());
}

bool TCachedDataSet::HasSecretValue(const QString& field) const
{
  const int f = FieldNo(field);
  if (!IsNullValue(Value(f)))
    return true;
  return current_ >= 0 && f < 64 && (rows_[size_t(current_)]->SecretSet & (quint64(1) << f)) != 0;
}

QVariant TCachedDataSet::Convert(int field, const QVariant& value) const
{
  if (field < 0 || field >= int(fields_.size()))
    throw EDatabaseError(QStringLiteral("Field index out of range"));
  if (IsNullValue(value))
    return {};
  const TField& f = fields_[size_t(field)];
  const bool isText = value.typeId() == QMetaType::QString;
  const QString text = isText ? value.toString() : QString();
  if (isText && text.isEmpty())
    return {};
  auto bad = [&](const char* what) {
    return EDatabaseError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
  };
  bool ok = true;
  switch (f.DataType) {
  case ftString:
  case ftWideString:
  case ftMemo:
  case ftFmtMemo:
    return value.toString();
  case ftInteger:
  case ftSmallint:
  case ftWord:
  case ftAutoInc:
  case ftLargeint: {
    qint64 i = 0;
    if (isText) {
      i = text.trimmed().toLongLong(&ok);
      if (!ok)
        throw bad("integer value");
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
      i = qRound64(value.toDouble());
    } else {
      i = value.toLongLong();
    }
    return f.DataType == ftLargeint ? QVariant(i) : QVariant(int(i));
  }
  case ftFloat:
  case ftCurrency: {
    if (isText) {
      const double d = QLocale::c().toDouble(text.trimmed(), &ok);
      if (!ok)
        throw bad("floating point value");
      return d;
    }
    return value.toDouble();
  }
  case ftBoolean:
    if (isText) {
      const QString t = text.trimmed().toLower();
      if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1"))
        return true;
      if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("0"))
        return false;
      throw bad("boolean value");
    }
    return value.toBool();
  case ftDate:
  case ftDateTime:
  case ftTimeStamp:
  case ftTime: {
    if (value.typeId() == QMetaType::QDate)
      return QDateToJulianDay(value.toDate());
    if (value.typeId() == QMetaType::QDateTime)
      return f.DataType == ftDate ? QDateToJulianDay(value.toDateTime().date())
                                  : DateTimeToJulianDay(DateTime::FromQDateTime(value.toDateTime()));
    if (isText) {
      const QString t = text.trimmed();
      const QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
      if (dt.isValid() && f.DataType != ftDate)
        return DateTimeToJulianDay(DateTime::FromQDateTime(dt));
      const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
      if (!d.isValid())
        throw bad("date");
      return QDateToJulianDay(d);
    }
    return value.toDouble(); // already a Julian day number
  }
  case ftBlob:
  case ftGraphic:
    return value.toByteArray();
  default:
    return value;
  }
}

void TCachedDataSet::SetValue(int field, const QVariant& value)
{
  CheckActive();
  if (readOnly_)
    throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
  if (state_ != dsEdit && state_ != dsInsert)
    throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
  if (field < 0 || field >= int(fields_.size()))
    throw EDatabaseError(QStringLiteral("Field index out of range"));
  if (fields_[size_t(field)].ReadOnly)
    throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(fields_[size_t(field)].FieldName));
  buffer_[size_t(field)] = Convert(field, value);
  modified_ = true;
  if (Notifying())
    emit RowChanged(current_);
}

// --- Editing ---

void TCachedDataSet::InsertRow(int row, std::unique_ptr<TCachedRecord> record)
{
  if (Notifying())
    emit RowsAboutToBeInserted(row, row);
  rows_.insert(rows_.begin() + row, std::move(record));
  AssignSeq(row);
  if (Notifying())
    emit RowsInserted(row, row);
}

void TCachedDataSet::AssignSeq(int row)
{
  auto between = [&] {
    const quint64 prev = row > 0 ? rows_[size_t(row - 1)]->Seq : 0;
    const quint64 next = row + 1 < int(rows_.size()) ? rows_[size_t(row + 1)]->Seq : std::max(nextSeq_, prev + SeqGap);
    return std::pair(prev, next);
  };
  auto [prev, next] = between();
  if (next - prev < 2) {
    // No room left between the neighbours: number every row and every deleted
    // row anew, keeping their order.
    std::vector<TCachedRecord*> all;
    for (size_t i = 0; i < rows_.size(); ++i)
      if (int(i) != row)
        all.push_back(rows_[i].get());
    for (auto& d : deleted_)
      all.push_back(d.get());
    std::stable_sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->Seq < b->Seq; });
    quint64 seq = SeqGap;
    for (TCachedRecord* r : all) {
      r->Seq = seq;
      seq += SeqGap;
    }
    nextSeq_ = seq;
    std::tie(prev, next) = between();
  }
  rows_[size_t(row)]->Seq = prev + (next - prev) / 2;
  nextSeq_ = std::max(nextSeq_, rows_[size_t(row)]->Seq + SeqGap);
}

std::unique_ptr<TCachedRecord> TCachedDataSet::TakeRow(int row)
{
  if (Notifying())
    emit RowsAboutToBeRemoved(row, row);
  auto record = std::move(rows_[size_t(row)]);
  rows_.erase(rows_.begin() + row);
  if (Notifying())
    emit RowsRemoved(row, row);
  return record;
}

bool TCachedDataSet::Append() { return DoInsert(true); }

bool TCachedDataSet::Insert() { return DoInsert(false); }

bool TCachedDataSet::DoInsert(bool append)
{
  CheckWritable();
  if (!CheckBrowseMode())
    return false;
  if (!FireAbortable(BeforeInsert))
    return false;
  if (append)
    FetchAll();
  if (!FireAbortable(BeforeScroll))
    return false;
  const int previous = current_;
  const int row = append ? int(rows_.size()) : std::max(current_, 0);
  auto record = std::make_unique<TCachedRecord>();
  record->Values.resize(fields_.size());
  record->Status = usInserted;
  InsertRow(row, std::move(record));
  current_ = row;
  buffer_.assign(fields_.size(), QVariant());
  modified_ = false;
  SetEdges(false, false);
  SetState(dsInsert);
  if (Notifying())
    emit CurrentChanged(current_);
  if (!FireAbortable(OnNewRecord)) {
    buffer_.clear();
    modified_ = false;
    state_ = dsBrowse;
    TakeRow(row);
    current_ = rows_.empty() ? -1 : std::clamp(previous, 0, int(rows_.size()) - 1);
    SetEdges(false, false);
    if (Notifying()) {
      emit StateChanged(state_);
      emit CurrentChanged(current_);
    }
    return false;
  }
  Fire(AfterInsert);
  Fire(AfterScroll);
  return true;
}

bool TCachedDataSet::Edit()
{
  CheckWritable();
  if (state_ == dsEdit || state_ == dsInsert)
    return true;
  if (rows_.empty())
    return Append();
  if (!FireAbortable(BeforeEdit))
    return false;
  buffer_ = rows_[size_t(current_)]->Values;
  modified_ = false;
  SetState(dsEdit);
  Fire(AfterEdit);
  return true;
}

bool TCachedDataSet::Post()
{
  if (state_ != dsEdit && state_ != dsInsert)
    return true;
  if (!FireAbortable(BeforePost))
    return false;
  TCachedRecord& record = *rows_[size_t(current_)];
  if (state_ == dsInsert) {
    record.Values = buffer_;
    record.Status = usInserted;
    log_.push_back(&record);
  } else if (modified_) {
    if (record.Status == usUnmodified) {
      record.OldValues = std::make_unique<TRecordValues>(record.Values);
      record.Status = usModified;
      log_.push_back(&record);
    }
    record.Values = buffer_;
  }
  buffer_.clear();
  modified_ = false;
  SetState(dsBrowse);
  if (Notifying())
    emit RowChanged(current_);
  Fire(AfterPost);
  return true;
}

int TCachedDataSet::OverSizeField() const
{
  if ((state_ != dsEdit && state_ != dsInsert) || current_ < 0)
    return -1;
  const TRecordValues& held = rows_[size_t(current_)]->Values;
  for (size_t i = 0; i < fields_.size() && i < buffer_.size(); ++i) {
    const TField& f = fields_[i];
    if (f.DataType != ftString || f.Size <= 0 || IsNullValue(buffer_[i]))
      continue;
    const QString text = buffer_[i].toString();
    // GBK needs at most two bytes a UTF-16 unit: short texts fit without the codec.
    if (text.size() * 2 <= f.Size || (i < held.size() && !IsNullValue(held[i]) && held[i].toString() == text))
      continue;
    if (Gbk::Length(text) > f.Size)
      return int(i);
  }
  return -1;
}

void TCachedDataSet::Cancel()
{
  if (state_ != dsEdit && state_ != dsInsert)
    return;
  if (!FireAbortable(BeforeCancel))
    return;
  const bool inserting = state_ == dsInsert;
  buffer_.clear();
  modified_ = false;
  state_ = dsBrowse;
  if (inserting) {
    TakeRow(current_);
    current_ = rows_.empty() ? -1 : std::min(current_, int(rows_.size()) - 1);
    SetEdges(false, false);
  }
  if (Notifying()) {
    emit StateChanged(state_);
    if (inserting)
      emit CurrentChanged(current_);
    else
      emit RowChanged(current_);
  }
  Fire(AfterCancel);
  if (inserting)
    Fire(AfterScroll);
}

bool TCachedDataSet::Delete()
{
  CheckWritable();
  if (state_ == dsInsert) {
    Cancel();
    return true;
  }
  if (rows_.empty() || current_ < 0)
    return false;
  if (!FireAbortable(BeforeDelete) || !FireAbortable(BeforeScroll))
    return false;
  if (state_ == dsEdit) {
    buffer_.clear();
    modified_ = false;
    SetState(dsBrowse);
  }
  auto record = TakeRow(current_);
  if (record->Status == usInserted) {
    RemoveFromLog(record.get());
  } else {
    if (record->Status == usUnmodified) {
      record->OldValues = std::make_unique<TRecordValues>(record->Values);
      log_.push_back(record.get());
    }
    record->Status = usDeleted;
    deleted_.push_back(std::move(record));
  }
  current_ = rows_.empty() ? -1 : std::min(current_, int(rows_.size()) - 1);
  SetEdges(false, false);
  if (Notifying())
    emit CurrentChanged(current_);
  Fire(AfterDelete);
  Fire(AfterScroll);
  return true;
}

// --- The change log ---

void TCachedDataSet::RemoveFromLog(TCachedRecord* record) { std::erase(log_, record); }

TUpdateStatus TCachedDataSet::UpdateStatus() const
{
  if (current_ < 0)
    return usUnmodified;
  if (state_ == dsInsert)
    return usInserted;
  return rows_[size_t(current_)]->Status;
}

QVariant TCachedDataSet::KeyValue(const TCachedRecord& record) const
{
  if (!provider_ || fields_.empty())
    return {};
  const QStringList keys = provider_->KeyFields();
  const int k = keys.isEmpty() ? 0 : FieldIndex(keys.first());
  const TRecordValues& values = record.OldValues ? *record.OldValues : record.Values;
  return k >= 0 && k < int(values.size()) ? values[size_t(k)] : QVariant();
}

void TCachedDataSet::CancelUpdates()
{
  if (!Active())
    return;
  Cancel();
  if (log_.empty())
    return;
  if (Notifying())
    emit AboutToReset();
  // The log points into rows_: it is read before the inserted rows it names are freed.
  for (TCachedRecord* record : log_)
    if (record->Status == usModified) {
      record->Values = *record->OldValues;
      record->OldValues.reset();
      record->Status = usUnmodified;
      record->Error.clear();
    }
  log_.clear();
  std::erase_if(rows_, [](const auto& r) { return r->Status == usInserted; });
  // Rows keep the order of their numbers, so the deleted ones go back in their places.
  for (auto& record : deleted_) {
    record->Values = *record->OldValues;
    record->OldValues.reset();
    record->Status = usUnmodified;
    record->Error.clear();
    rows_.push_back(std::move(record));
  }
  deleted_.clear();
  std::stable_sort(rows_.begin(), rows_.end(), [](const auto& a, const auto& b) { return a->Seq < b->Seq; });
  current_ = rows_.empty() ? -1 : std::clamp(current_, 0, int(rows_.size()) - 1);
  SetEdges(current_ <= 0, false);
  if (Notifying()) {
    emit Reset();
    emit CurrentChanged(current_);
  }
}

int TCachedDataSet::ApplyUpdates()
{
  CheckActive();
  if (!CheckBrowseMode())
    return -1;
  updateErrors_.clear();
  appliedDeletions_.clear();
  Fire(BeforeApplyUpdates);
  int rejected = 0;
  if (!log_.empty()) {
    std::vector<TDataSetProvider::TChange> changes(log_.size());
    for (size_t i = 0; i < log_.size(); ++i) {
      changes[i].Status = log_[i]->Status;
      changes[i].Values = &log_[i]->Values;
      changes[i].OldValues = log_[i]->OldValues.get();
    }
    rejected = provider_->ApplyUpdates(fields_, changes);

    int autoInc = -1;
    for (size_t f = 0; f < fields_.size(); ++f)
      if (fields_[f].DataType == ftAutoInc || !fields_[f].ProviderFlags.InUpdate) {
        autoInc = int(f);
        break;
      }
    std::unordered_map<const TCachedRecord*, int> rowOf;
    for (size_t r = 0; r < rows_.size(); ++r)
      if (rows_[r]->Status != usUnmodified)
        rowOf[rows_[r].get()] = int(r);

    const QString table = provider_->TableName();
    std::vector<TCachedRecord*> kept;
    std::vector<int> changedRows;
    for (size_t i = 0; i < log_.size(); ++i) {
      TCachedRecord* record = log_[i];
      const TDataSetProvider::TChange& c = changes[i];
      if (!c.Applied) {
        record->Error = c.Error;
        kept.push_back(record);
        updateErrors_.append({record->Status, KeyValue(*record), c.Error});
        if (DataModule::LogFile)
          DataModule::LogFile->Log(
              QStringLiteral("Change rejected (%1 %2, key %3): %4")
                  .arg(QLatin1String(StatusWord(record->Status)), table, KeyValue(*record).toString(), c.Error));
        continue;
      }
      if (record->Status == usDeleted) {
        appliedDeletions_.append(KeyValue(*record));
        std::erase_if(deleted_, [&](const auto& d) { return d.get() == record; });
        continue;
      }
      if (record->Status == usInserted && autoInc >= 0 && c.NewKey.isValid())
        record->Values[size_t(autoInc)] = Convert(autoInc, c.NewKey);
      // A secret typed in is stored now; the cache forgets it again.
      for (size_t f = 0; f < fields_.size() && f < 64; ++f)
        if (fields_[f].Secret && !IsNullValue(record->Values[f])) {
          record->SecretSet |= quint64(1) << f;
          record->Values[f] = QVariant();
        }
      record->Status = usUnmodified;
      record->OldValues.reset();
      record->Error.clear();
      if (auto it = rowOf.find(record); it != rowOf.end())
        changedRows.push_back(it->second);
    }
    log_ = std::move(kept);
    if (Notifying())
      for (int r : changedRows)
        emit RowChanged(r);
  }
  Fire(AfterApplyUpdates);
  return rejected;
}
