// Editing a cached dataset's rows and its change log: inserts, edits, posts,
// cancels and deletes, the cancel of every change and their apply through the
// provider.
#include "TCachedDataSet.h"

#include "EDatabaseError.h"
#include "GbkCodec.h"
#include "SharedState.h"
#include "TDataSetProvider.h"
#include "TLogFile.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Only the line that ApplyUpdates logs for a rejected change uses these words, so "update" there
// stands for usModified.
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

// --- Editing ---

void TCachedDataSet::InsertRow(int row, std::unique_ptr<TCachedRecord> record)
{
  // The two signals bracket the change to rows_ so that views can follow it. AssignSeq comes after
  // the insert because it reads the neighbours at row - 1 and row + 1, and before RowsInserted so
  // that listeners find the row numbered.
  if (Notifying())
    emit RowsAboutToBeInserted(row, row);
  rows_.insert(rows_.begin() + row, std::move(record));
  AssignSeq(row);
  if (Notifying())
    emit RowsInserted(row, row);
}

// Gives the row a Seq halfway between its neighbours, since CancelUpdates sorts by Seq to put
// deleted rows back in place. Between 1024 and 2048 the row gets 1536. A last row has no next
// neighbour, so nextSeq_ is its upper bound, or prev + SeqGap if that is larger.
void TCachedDataSet::AssignSeq(int row)
{
  auto between = [&] {
    const quint64 prev = row > 0 ? rows_[size_t(row - 1)]->Seq : 0;
    const quint64 next = row + 1 < int(rows_.size()) ? rows_[size_t(row + 1)]->Seq : std::max(nextSeq_, prev + SeqGap);
    return std::pair(prev, next);
  };
  auto [prev, next] = between();
  // With a difference of 1 the midpoint would repeat prev. Starting from a gap of 1024, ten
  // inserts, each before the one just inserted, shrink it to 1, and the eleventh renumbers.
  if (next - prev < 2) {
    // No room left between the neighbours: number every row and every deleted
    // row anew, keeping their order.
    std::vector<TCachedRecord*> all;
    // The new row is left out because it has no number of its own yet.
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

// Ownership passes to the caller, and ignoring the result frees the row, as Cancel and DoInsert
// do. Erasing moves only the pointers, so the addresses log_ holds for other rows stay valid. The
// caller must correct current_ afterwards.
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

// Puts an empty row into rows_ at once but leaves it out of log_ until Post, so abandoning it only
// means taking the row out again.
bool TCachedDataSet::DoInsert(bool append)
{
  CheckWritable();
  if (!CheckBrowseMode())
    return false;
  if (!FireAbortable(BeforeInsert))
    return false;
  // All rows must be cached before rows_.size() serves as the new row's index, or the row would
  // not be at the end of the query's rows.
  if (append)
    FetchAll();
  if (!FireAbortable(BeforeScroll))
    return false;
  const int previous = current_;
  // On an empty dataset current_ is -1, which becomes index 0 here.
  const int row = append ? int(rows_.size()) : std::max(current_, 0);
  auto record = std::make_unique<TCachedRecord>();
  record->Values.Assign(TRecordValues(fields_.size()));
  record->Status = usInserted;
  InsertRow(row, std::move(record));
  current_ = row;
  buffer_.assign(fields_.size(), QVariant());
  modified_ = false;
  SetEdges(false, false);
  SetState(dsInsert);
  if (Notifying())
    emit CurrentChanged(current_);
  // An abort in OnNewRecord undoes the insert. state_ is set directly so that StateChanged goes
  // out only after the row is gone and current_ is valid again.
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
  // Edits go to an unpacked copy. The cached row keeps its values until Post, and Cancel only has
  // to drop the buffer.
  buffer_ = rows_[size_t(current_)]->Values.Unpack();
  modified_ = false;
  SetState(dsEdit);
  Fire(AfterEdit);
  return true;
}

bool TCachedDataSet::Post()
{
  if (state_ != dsEdit && state_ != dsInsert)
    return true;
  // Runs while the buffer is still live, so values a handler sets here are stored with the row.
  if (!FireAbortable(BeforePost))
    return false;
  TCachedRecord& record = *rows_[size_t(current_)];
  if (state_ == dsInsert) {
    record.Values.Assign(buffer_);
    record.Status = usInserted;
    log_.push_back(&record);
  } else if (modified_) {
    // Only the first post of a row as read saves OldValues and adds a log entry. A value changed
    // from 5 to 7 and later to 9 keeps 5 as its old value and one entry. A posted insert that is
    // edited again stays usInserted.
    if (record.Status == usUnmodified) {
      record.OldValues = std::make_unique<TRecordValues>(record.Values.Unpack());
      record.Status = usModified;
      log_.push_back(&record);
    }
    record.Values.Assign(buffer_);
  }
  buffer_.clear();
  modified_ = false;
  SetState(dsBrowse);
  if (Notifying())
    emit RowChanged(current_);
  Fire(AfterPost);
  return true;
}

// Checks only ftString fields with a positive size. With size 10, a text of 5 UTF-16 units passes
// at once, while 6 Chinese characters take 12 GBK bytes and the field's index is returned.
int TCachedDataSet::OverSizeField() const
{
  if ((state_ != dsEdit && state_ != dsInsert) || current_ < 0)
    return -1;
  const TPackedValues& held = rows_[size_t(current_)]->Values;
  for (size_t i = 0; i < fields_.size() && i < buffer_.size(); ++i) {
    const TField& f = fields_[i];
    if (f.DataType != ftString || f.Size <= 0 || IsNullValue(buffer_[i]))
      continue;
    const QString text = buffer_[i].toString();
    // GBK needs at most two bytes a UTF-16 unit: short texts fit without the codec.
    if (text.size() * 2 <= f.Size || (i < held.size() && !held.IsNull(i) && held.At(i).toString() == text))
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
    // The row that followed the cancelled one now has its index. If the cancelled row was last,
    // the cursor steps back: cancelling row 5 of rows 0 to 5 leaves it on row 4.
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
  // An edit in progress is dropped without the cancel events, and only after both handlers have
  // let the deletion go on.
  if (state_ == dsEdit) {
    buffer_.clear();
    modified_ = false;
    SetState(dsBrowse);
  }
  auto record = TakeRow(current_);
  // A posted insert that was never applied needs no deletion in the database. It leaves the log
  // before the record is freed at the end of this function, so log_ keeps no dangling pointer.
  if (record->Status == usInserted) {
    RemoveFromLog(record.get());
  } else {
    // A modified row already has its OldValues and its log entry, so only its status changes.
    // Moving the record to deleted_ keeps the address in log_ valid.
    if (record->Status == usUnmodified) {
      record->OldValues = std::make_unique<TRecordValues>(record->Values.Unpack());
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

// Prefers the old values, so a row whose key was edited is still named by the key it was read
// with. Uses the first key field, or field 0 when the provider names none.
QVariant TCachedDataSet::KeyValue(const TCachedRecord& record) const
{
  if (!provider_ || fields_.empty())
    return {};
  const QStringList keys = provider_->KeyFields();
  const int k = keys.isEmpty() ? 0 : FieldIndex(keys.first());
  if (k < 0)
    return {};
  if (record.OldValues)
    return k < int(record.OldValues->size()) ? (*record.OldValues)[size_t(k)] : QVariant();
  return record.Values.At(size_t(k));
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
      // Deleted rows are restored further down and inserted ones are freed, so only modified rows
      // are handled in this loop.
      record->Values.Assign(*record->OldValues);
      record->OldValues.reset();
      record->Status = usUnmodified;
      record->Error.clear();
    }
  log_.clear();
  std::erase_if(rows_, [](const auto& r) { return r->Status == usInserted; });
  // Rows keep the order of their numbers, so the deleted ones go back in their places.
  for (auto& record : deleted_) {
    record->Values.Assign(*record->OldValues);
    record->OldValues.reset();
    record->Status = usUnmodified;
    record->Error.clear();
    rows_.push_back(std::move(record));
  }
  deleted_.clear();
  // The restored rows were appended at the end. With 1024 and 3072 in the cache, a deleted row
  // numbered 2048 returns between them.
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
  // Cleared only after the edited row was posted, so a refusal that answers -1 leaves the previous
  // results readable.
  updateErrors_.clear();
  appliedDeletions_.clear();
  Fire(BeforeApplyUpdates);
  int rejected = 0;
  if (!log_.empty()) {
    std::vector<TDataSetProvider::TChange> changes(log_.size());
    // The provider reads the changed rows' values unpacked; a deleted row's
    // values are its old ones.
    std::vector<TRecordValues> current(log_.size());
    for (size_t i = 0; i < log_.size(); ++i) {
      current[i] = log_[i]->Values.Unpack();
      changes[i].Status = log_[i]->Status;
      // The provider gets addresses into current, which was sized beforehand and must not grow
      // while changes is in use.
      changes[i].Values = &current[i];
      changes[i].OldValues = log_[i]->OldValues.get();
    }
    rejected = provider_->ApplyUpdates(fields_, changes);

    // The first field that is ftAutoInc or kept out of updates receives the key the database gave
    // an inserted row.
    int autoInc = -1;
    for (size_t f = 0; f < fields_.size(); ++f)
      if (fields_[f].DataType == ftAutoInc || !fields_[f].ProviderFlags.InUpdate) {
        autoInc = int(f);
        break;
      }
    // Maps changed records to their row numbers once, instead of searching rows_ for each change.
    // The numbers hold because the loop below removes nothing from rows_.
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
      // A rejected change keeps its status and old values, so it can be applied again or
      // cancelled.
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
        // The key has to be read before the next statement frees the record.
        appliedDeletions_.append(KeyValue(*record));
        std::erase_if(deleted_, [&](const auto& d) { return d.get() == record; });
        continue;
      }
      TRecordValues& values = current[i];
      bool repack = false;
      if (record->Status == usInserted && autoInc >= 0 && c.NewKey.isValid()) {
        values[size_t(autoInc)] = Convert(autoInc, c.NewKey);
        repack = true;
      }
      // A secret typed in is stored now; the cache forgets it again.
      for (size_t f = 0; f < fields_.size() && f < 64; ++f)
        if (fields_[f].Secret && !IsNullValue(values[f])) {
          record->SecretSet |= quint64(1) << f;
          values[f] = QVariant();
          repack = true;
        }
      if (repack)
        record->Values.Assign(values);
      // The applied values become the new base: the next edit of this row saves fresh OldValues
      // and a new log entry.
      record->Status = usUnmodified;
      record->OldValues.reset();
      record->Error.clear();
      if (auto it = rowOf.find(record); it != rowOf.end())
        changedRows.push_back(it->second);
    }
    // The log is replaced before the signals go out, so a listener that asks for ChangeCount sees
    // only the rejected changes.
    log_ = std::move(kept);
    if (Notifying())
      for (int r : changedRows)
        emit RowChanged(r);
  }
  Fire(AfterApplyUpdates);
  return rejected;
}
