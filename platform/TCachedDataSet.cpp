/*
 * Holds rows read in packets from a provider and keeps a cursor, an edit state and
 * begin/end-of-data flags over them. Cursor moves meet in MoveTo, which settles an open edit
 * before it leaves the row. Open, Close and Refresh empty the cache between AboutToReset and
 * Reset, so listeners must not read rows between the two. Reopen joins a close and an open into
 * one such pair through reopening_ and heldReset_. Signals to the views depend on Notifying(),
 * while the Before and After events fire regardless of it.
 */
#include "TCachedDataSet.h"

#include "EAbort.h"
#include "EDatabaseError.h"
#include "TDataSetProvider.h"

#include <QLocale>
#include <algorithm>
#include <utility>

namespace {

// Bool counts as a number, so true equals 1 in SameValue.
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

} // namespace

TCachedDataSet::TCachedDataSet(QObject* parent) : QObject(parent) {}

TCachedDataSet::~TCachedDataSet() = default;

// Two nulls are equal, and a null equals nothing else. A number and a text are compared as
// numbers: 7 equals " 7.0 ", but not "7,0", since the text is read in the C locale. Two texts are
// compared as they stand, so "7" and "7.0" differ.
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

// An EAbort from the handler becomes a quiet false; other exceptions pass through to the caller.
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

// An empty dataset is at both ends at once, whatever the caller asks for.
void TCachedDataSet::SetEdges(bool bof, bool eof)
{
  bof_ = bof || rows_.empty();
  eof_ = eof || rows_.empty();
}

// Also drops the change log and the deleted rows, so callers settle pending changes before they
// come here. It sends no signals; the reset around it is the caller's task.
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

// Calls nest: after two disables the first enable only lowers the count from 2 to 1, and the
// second sends a full reset, as the views missed what happened meanwhile. A surplus call at zero
// does nothing.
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
  // A reopen's close began the views' reset already: they never see the
  // closed dataset between.
  const bool held = std::exchange(heldReset_, false);
  if (Notifying() && !held)
    emit AboutToReset();
  ClearCache();
  try {
    // state_ is still dsInactive here, which keeps Fetch from announcing inserted rows inside the
    // reset.
    fields_ = provider_->OpenData(secretFields_);
    Fetch(packetRecords_ > 0 ? packetRecords_ : -1);
  } catch (...) {
    ClearCache();
    fields_.clear();
    if (Notifying()) {
      emit Reset();
      if (held) // the views last saw it open
        emit StateChanged(state_);
    }
    throw;
  }
  current_ = rows_.empty() ? -1 : 0;
  SetEdges(true, false);
  // Set directly, not through SetState, so that StateChanged goes out after Reset, when the views
  // can read the rows.
  state_ = dsBrowse;
  if (Notifying()) {
    emit Reset();
    if (!held) // a reopen leaves it browsing, as the views last saw it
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
  // Refuses rather than losing unsaved work; the dataset stays open.
  if (HasPendingChanges())
    return false;
  Fire(BeforeClose);
  if (Notifying())
    emit AboutToReset();
  // Inside a reopen the open that follows ends the reset.
  heldReset_ = reopening_ && Notifying();
  ClearCache();
  fields_.clear();
  if (provider_)
    provider_->CloseData();
  state_ = dsInactive;
  if (!heldReset_ && Notifying()) {
    emit Reset();
    emit StateChanged(state_);
  }
  Fire(AfterClose);
  return true;
}

bool TCachedDataSet::Reopen(const std::function<bool()>& prepare)
{
  if (HasPendingChanges())
    return false;
  if (prepare) {
    // The rows read stay on show while the statement changes; none is
    // fetched from it until the open.
    if (provider_)
      provider_->CloseData();
    bool ready = false;
    try {
      ready = prepare();
    } catch (...) {
      Close();
      throw;
    }
    if (!ready) {
      // A prepare that answers false leaves the dataset closed, and that counts as success.
      Close();
      return true;
    }
  }
  // One reset of the views from the old rows to the new ones: an empty grid
  // between them would be laid out and painted for nothing.
  reopening_ = true;
  try {
    Close();
    // Cleared before Open so that a Close called from one of its event handlers ends its own
    // reset.
    reopening_ = false;
    Open();
  } catch (...) {
    reopening_ = false;
    // Still set when Open failed before taking the reset over, for instance on a missing provider
    // or a throwing BeforeOpen. The reset is ended here, or the views would wait in it; once Open
    // has taken it over, Open ends it itself.
    if (std::exchange(heldReset_, false)) {
      emit Reset();
      emit StateChanged(state_);
    }
    throw;
  }
  return true;
}

bool TCachedDataSet::Refresh()
{
  CheckActive();
  // CheckBrowseMode comes first because it may post the open row; the log is then checked, since
  // ClearCache would drop its entries.
  if (!CheckBrowseMode() || !log_.empty())
    return false;
  Fire(BeforeRefresh);
  const int keep = current_;
  const int fetched = int(rows_.size());
  if (Notifying())
    emit AboutToReset();
  ClearCache();
  try {
    // The state stays dsBrowse during a refresh, so Fetch needs this flag to know that a reset is
    // under way.
    resetting_ = true;
    fields_ = provider_->OpenData(secretFields_);
    // Reads back at least as many rows as were held: with 250 rows read and packets of 100 it asks
    // for 250, so the cursor can return to its row number.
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
  // The cursor keeps its row number, not its record. Row 9 becomes row 4 when 5 rows are left.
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
    // Seq continues across packets in steps of SeqGap, so it rises in the order of fetching.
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
  // The cursor stood on the last row and at the end; new rows behind it make that untrue. With 100
  // rows, the cursor on 99 and 50 more read, 150 - 50 - 1 is 99.
  if (n > 0 && eof_ && current_ == int(rows_.size()) - n - 1)
    eof_ = false;
  return n;
}

void TCachedDataSet::FetchAll()
{
  if (Active())
    Fetch(-1);
}

// Settles an open edit: a changed row is posted, an untouched one cancelled. False means the post
// failed and the caller must stay where it is.
bool TCachedDataSet::CheckBrowseMode()
{
  if (state_ == dsEdit || state_ == dsInsert) {
    if (modified_)
      return Post();
    Cancel();
  }
  return true;
}

// Fetches packets until the row exists, settles the open edit, then asks BeforeScroll. An abort
// there keeps the cursor in place, but the edit has been settled by then.
bool TCachedDataSet::MoveTo(int row)
{
  while (row >= int(rows_.size()) && !AllFetched())
    if (FetchMore() == 0)
      break;
  if (row < 0 || row >= int(rows_.size()))
    return false;
  if (row == current_ && state_ == dsBrowse)
    return true;
  // The record's address identifies the target, since its index can shift while the edit is
  // settled. Leaving an empty inserted row 3 for row 4 cancels row 3, and the target is then found
  // at index 3.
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
  // MoveTo leaves the flags alone when the cursor is already on the row, so they are set here.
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
  // A failed post leaves eof_ unset, so false from Next() alone does not prove that the end was
  // reached.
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

// Answers how far the cursor really went. From row 8 of 10, a move by 5 aims at 13, is held to row
// 9, sets eof_ and returns 1.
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

// Searches from the first row and fetches packets as it goes, so a missing value reads the whole
// result. False can also mean that the row was found but the cursor could not leave its present
// one.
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

// Reads without moving the cursor or touching an open edit, though it may fetch more rows. An
// unknown field gives an invalid value here, where Locate throws.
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
