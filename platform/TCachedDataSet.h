#pragma once
// The cached client dataset under every record page: rows fetched from a
// provider in packets, a cursor with the browse, edit and insert states, the
// dataset events in the order the pages rely on, and a change log that holds
// every posted insert, modification and deletion until it is applied or
// cancelled. Pending changes are never dropped silently: closing, reopening
// and refreshing are refused while any are pending.
//
// Handlers are plain callbacks; a handler stops the running operation by
// throwing EAbort (Abort()). Models watch the dataset through its signals.
#include "TCachedRecord.h"
#include "TField.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TDataSetProvider;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// A change the database refused in the last ApplyUpdates.
struct TUpdateError {
  TUpdateStatus Status = usUnmodified; // usInserted, usModified or usDeleted
  QVariant Key;                        // the row's key value (temporary for inserts)
  QString Message;                     // SQLite's message, or why the row count was wrong
};

class TCachedDataSet : public QObject {
  Q_OBJECT
public:
  using TDataSetNotifyEvent = std::function<void(TCachedDataSet&)>;

  explicit TCachedDataSet(QObject* parent = nullptr);
  ~TCachedDataSet() override;

  TDataSetProvider* Provider() const { return provider_; }
  void SetProvider(TDataSetProvider* provider) { provider_ = provider; }
  // Rows per packet (200 by default); below 1 fetches everything at once.
  void SetPacketRecords(int count) { packetRecords_ = count; }
  // Fields whose values never enter the cache (set before opening).
  QStringList SecretFields() const { return secretFields_; }
  void SetSecretFields(const QStringList& names) { secretFields_ = names; }
  // A read-only dataset refuses Insert, Append, Edit, Delete and writes with
  // "Cannot modify a read-only dataset".
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }

  // Events, in the order they fire:
  //   Open:     BeforeOpen, AfterOpen, AfterScroll
  //   Close:    BeforeClose, AfterClose
  //   Insert/Append: (post of the edited row), BeforeInsert, BeforeScroll, OnNewRecord,
  //             AfterInsert, AfterScroll
  //   Edit:     BeforeEdit, AfterEdit
  //   Post:     BeforePost, AfterPost
  //   Cancel:   BeforeCancel, AfterCancel (and AfterScroll when an inserted row went away)
  //   Delete:   BeforeDelete, BeforeScroll, AfterDelete, AfterScroll
  //   Move:     (post of the edited row), BeforeScroll, AfterScroll
  //   Refresh:  BeforeRefresh, AfterRefresh
  //   Apply:    (post of the edited row), BeforeApplyUpdates, AfterApplyUpdates
  //   CancelUpdates: (cancel of the edited row), then the rows are as read
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert, BeforeEdit, AfterEdit,
      BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll, AfterScroll,
      BeforeRefresh, AfterRefresh, OnNewRecord, BeforeApplyUpdates, AfterApplyUpdates;

  // --- Opening and closing ---
  // Opens through the provider and fetches the first packet; nothing when open.
  void Open();
  // Refused (false, stays open) while changes are pending (HasPendingChanges).
  bool Close();
  // Close and Open, with their events; the views see one reset from the old
  // rows to the new and no change of state. Refused (false, nothing changes)
  // while changes are pending. prepare, when given, runs first, while the
  // rows read stay on show and the provider's statement is closed (no row is
  // fetched), to give the statement its new text or values; when it answers
  // false or throws, the dataset closes instead of reopening.
  bool Reopen(const std::function<bool()>& prepare = {});
  // Re-reads the rows keeping the cursor's row number. Posts the row being edited
  // first; refused (false) while the change log is not empty or the post failed.
  bool Refresh();
  bool Active() const { return state_ != dsInactive; }
  TDataSetState State() const { return state_; }

  // --- Fields ---
  const std::vector<TField>& Fields() const { return fields_; }
  int FieldCount() const { return int(fields_.size()); }
  // -1 when there is no field of that name (without regard to case).
  int FieldIndex(const QString& name) const;
  // Raises EDatabaseError "Field '<name>' not found" when missing.
  int FieldNo(const QString& name) const;
  // The field itself, to change its ReadOnly flag (the temporary key of a new row).
  TField& FieldByName(const QString& name);

  // --- Rows and the cursor ---
  // Rows in the cache (deleted rows are gone from it); grows as packets arrive.
  int RecordCount() const { return int(rows_.size()); }
  bool IsEmpty() const { return rows_.empty(); }
  // Every row of the query has been fetched.
  bool AllFetched() const;
  // Fetches the next packet; answers the rows added.
  int FetchMore();
  void FetchAll();
  // The current row (0-based), -1 on an empty dataset.
  int RecNo() const { return current_; }
  // Moves to a row (posting the row being edited first); false when the post failed
  // or the row does not exist. Moving to the row already current fires nothing.
  bool SetRecNo(int row);
  bool First();
  bool Last(); // fetches every row first
  bool Next(); // fetches the next packet at the end of the cache
  bool Prior();
  // Moves by up to count rows; answers the rows moved.
  int MoveBy(int count);
  // As the platform keeps them: Bof after opening, First and a Prior at the first
  // row; Eof after Last and a Next at the last row; both on an empty dataset.
  // Use IsEmpty() to ask for emptiness.
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  // Moves to the first row whose field equals the value (fetching as needed).
  bool Locate(const QString& field, const QVariant& value);
  // The resultField of the first row whose keyField equals key; invalid when none.
  QVariant Lookup(const QString& keyField, const QVariant& key, const QString& resultField);

  // --- Values of the current row (or of any row) ---
  // The edit buffer while editing or inserting, else the current row.
  QVariant Value(int field) const;
  QVariant Value(const QString& field) const { return Value(FieldNo(field)); }
  QVariant RowValue(int row, int field) const;
  bool IsNull(const QString& field) const { return !Value(field).isValid(); }
  // The display text: "" for NULL and for secret fields, dates "yyyy-MM-dd",
  // floats in their general form.
  QString AsString(const QString& field) const { return DisplayText(FieldNo(field), Value(FieldNo(field))); }
  QString DisplayText(int field, const QVariant& value) const;
  qint64 AsInteger(const QString& field) const { return Value(field).toLongLong(); }
  double AsFloat(const QString& field) const { return Value(field).toDouble(); }
  // A date field's date; invalid for NULL.
  QDate AsDate(const QString& field) const;
  // Secret fields: the stored row has a value, or one was typed in.
  bool HasSecretValue(const QString& field) const;

  // Writes a field of the row being edited or inserted. The value is converted
  // to the field's type: texts kept whole (never cut to the field size; see
  // OverSizeField), dates given as QDate, "yyyy-MM-dd" or a Julian number, an
  // empty text is NULL. Raises
  // EDatabaseError in browse state ("Dataset not in edit or insert mode"), on a
  // read-only field or dataset, and for a text that is not a value of the type.
  void SetValue(int field, const QVariant& value);
  void SetValue(const QString& field, const QVariant& value) { SetValue(FieldNo(field), value); }
  void SetAsString(const QString& field, const QString& text) { SetValue(field, QVariant(text)); }
  void SetAsDate(const QString& field, const QDate& date) { SetValue(field, QVariant(date)); }
  void Clear(const QString& field) { SetValue(field, QVariant()); }
  // The field's value converted as SetValue would store it (raises like SetValue).
  QVariant Convert(int field, const QVariant& value) const;

  // --- Editing ---
  // Both post the row being edited first; false when that post or a handler aborted.
  bool Append(); // a new row at the end (fetches every row first)
  bool Insert(); // a new row before the current one
  // Puts the current row into edit; true when editing (also when already).
  bool Edit();
  // Stores the edited row in the cache and the change log. False (the row stays
  // in edit with its values) when BeforePost aborted. True in browse state.
  bool Post();
  // Drops the edit; an inserted row leaves the cache.
  void Cancel();
  // Deletes the current row (posting or cancelling an edit first as the platform
  // does: an inserted row being edited is cancelled). False when BeforeDelete aborted.
  bool Delete();
  // The edit buffer differs from the row.
  bool Modified() const { return modified_; }
  // The first string field of the row being edited or inserted whose value is
  // longer than the field's size in GBK bytes and is not the value the row
  // already holds; -1 when there is none. A value stored longer than its
  // field stays as it is until it is changed.
  int OverSizeField() const;

  // --- The change log ---
  // Posted changes not yet applied (one per row).
  int ChangeCount() const { return int(log_.size()); }
  // A row in edit or insert state, or posted changes.
  bool HasPendingChanges() const { return state_ == dsEdit || state_ == dsInsert || !log_.empty(); }
  TUpdateStatus UpdateStatus() const;
  // Cancels the edit and discards the whole change log: the cache is as read.
  void CancelUpdates();
  // Posts the row being edited, then applies every change in one transaction.
  // Answers the number rejected (they stay in the log with their errors; the
  // others leave it), or -1 when the post was refused and nothing was applied.
  // Inserted rows get the key the database gave them.
  int ApplyUpdates();
  // The changes the last ApplyUpdates rejected.
  const QList<TUpdateError>& UpdateErrors() const { return updateErrors_; }
  // The keys of the deleted rows the last ApplyUpdates stored.
  const QList<QVariant>& AppliedDeletions() const { return appliedDeletions_; }

  // --- Grids ---
  // While disabled the signals below are held back; EnableControls then resets views.
  void DisableControls() { ++disabled_; }
  void EnableControls();

signals:
  void AboutToReset();
  void Reset();
  void RowsAboutToBeInserted(int first, int last);
  void RowsInserted(int first, int last);
  void RowsAboutToBeRemoved(int first, int last);
  void RowsRemoved(int first, int last);
  void RowChanged(int row);
  void CurrentChanged(int row);
  void StateChanged(TDataSetState state);

public:
  // Equal values for lookups and locates: NULLs alike, numbers by value, and a
  // number equal to a text that reads as that number.
  static bool SameValue(const QVariant& a, const QVariant& b);

private:
  void Fire(const TDataSetNotifyEvent& e);
  bool FireAbortable(const TDataSetNotifyEvent& e);
  bool CheckBrowseMode();
  void CheckWritable() const;
  void CheckActive() const;
  void SetState(TDataSetState state);
  bool MoveTo(int row);
  bool DoInsert(bool append);
  void InsertRow(int row, std::unique_ptr<TCachedRecord> record);
  void AssignSeq(int row);
  std::unique_ptr<TCachedRecord> TakeRow(int row);
  int Fetch(int count);
  void ClearCache();
  void RemoveFromLog(TCachedRecord* record);
  void SetEdges(bool bof, bool eof);
  QVariant KeyValue(const TCachedRecord& record) const;
  bool Notifying() const { return disabled_ == 0; }

  TDataSetProvider* provider_ = nullptr;
  int packetRecords_ = 200;
  QStringList secretFields_;
  bool readOnly_ = false;
  TDataSetState state_ = dsInactive;
  std::vector<TField> fields_;
  std::vector<std::unique_ptr<TCachedRecord>> rows_;
  // Posted changes in the order they were first made; deleted rows are owned here.
  std::vector<TCachedRecord*> log_;
  std::vector<std::unique_ptr<TCachedRecord>> deleted_;
  TRecordValues buffer_;
  // Row numbers leave room for rows inserted between them.
  static constexpr quint64 SeqGap = 1024;
  quint64 nextSeq_ = SeqGap;
  bool modified_ = false;
  int current_ = -1;
  bool bof_ = true;
  bool eof_ = true;
  int disabled_ = 0;
  bool resetting_ = false;
  // Inside Reopen: the close leaves the views' reset begun (heldReset_) for
  // the open to end.
  bool reopening_ = false;
  bool heldReset_ = false;
  QList<TUpdateError> updateErrors_;
  QList<QVariant> appliedDeletions_;
};
