// Editing, checking, storing and deleting rows, the messages of a failed
// store, and the pickers that write into a row.
#include "TfrmDBAdmin.h"

#include "AttachmentFiles.h"
#include "DatabaseSharedState.h"
#include "DialogService.h"
#include "EAbort.h"
#include "FieldSize.h"
#include "GbkCodec.h"
#include "RecordTableModel.h"
#include "TLogFile.h"

#include <QScopeGuard>

// Turns the page's actions and the dataset's events into stored rows. Inserts, edits and picked
// values change only the cached dataset; ApplyUpdates later writes its change log to the database
// and answers a negative number when a check stopped it, else the count of rejected changes. The
// rows are read again after that only when the log is empty. Checks made before a row is stored
// end in Fail, which never returns to its caller. PickFile goes another way: it writes a file name
// straight to the database and so demands that nothing is pending.
void TfrmDBAdmin::Fail(const QString& Text)
{
  MsgDialog(Text, TMsgDlgType::mtWarning);
  Abort();
}

void TfrmDBAdmin::ClientDataSet_Modified()
{
  acDBadminDelete->setEnabled(ClientDataSet.Active() && !ClientDataSet.IsEmpty());
  EnablePostCancel(ClientDataSet.ChangeCount() > 0);
  UpdateBrowseButtons();
}

// Enabled outright, without asking ChangeCount: a row just put into edit is unfinished work even
// while the log is empty.
void TfrmDBAdmin::ClientDataSetAfterEdit() { EnablePostCancel(true); }

void TfrmDBAdmin::ClientDataSetAfterScroll()
{
  UpdateBrowseButtons();
  SyncMenuItems();
  FillDetail();
}

void TfrmDBAdmin::ClientDataSetAfterRefresh()
{
  UpdateBrowseButtons();
  SyncMenuItems();
  FillDetail();
  // Emitted last, so that listeners find the buttons, the menu and the detail box already matching
  // the new rows.
  emit Refreshed();
}

void TfrmDBAdmin::ClientDataSetNewRecord()
{
  // Counts down, so new rows get -1, -2, -3: distinct from each other, and recognised as not
  // stored by code that tests for a key above 0.
  --FNewID;
  if (ClientDataSet.FieldCount() > 0) {
    TField& key = ClientDataSet.FieldByName(ClientDataSet.Fields()[0].FieldName);
    // The key may be read-only for the user. The lock is lifted for this one write, and the guard
    // restores it on every way out.
    const bool readOnly = key.ReadOnly;
    key.ReadOnly = false;
    ClientDataSet.DisableControls();
    const auto restore = qScopeGuard([&] {
      key.ReadOnly = readOnly;
      ClientDataSet.EnableControls();
    });
    ClientDataSet.SetValue(0, FNewID);
  }
  // Runs after the key is set, so the page's own defaults can already use it.
  if (descriptor_.NewRecord)
    descriptor_.NewRecord(*this);
}

void TfrmDBAdmin::ClientDataSetBeforePost()
{
  // Nothing is cut to fit: a changed text longer than its field is refused
  // first, before a rule fills anything in, and the row stays in edit with
  // what was typed.
  if (const int field = ClientDataSet.OverSizeField(); field >= 0) {
    const TField& f = ClientDataSet.Fields()[size_t(field)];
    QString title = f.FieldName;
    // The message names the field by its grid title, less the last three characters for a derived
    // column; a field without a titled column keeps its field name.
    for (const GridColumn& column : model_->Columns())
      if (column.FieldName.compare(f.FieldName, Qt::CaseInsensitive) == 0 && !column.Title.isEmpty())
        title = column.Derived ? column.Title.chopped(3) : column.Title;
    Fail(FieldSizeText(title, f.Size) +
         QStringLiteral("，现为%1个字节，请删减后再保存。").arg(Gbk::Length(ClientDataSet.Value(field).toString())));
  }
  // Rules run in the descriptor's order and the first message ends the store, so a later rule can
  // rely on the earlier ones having passed.
  for (const TPageRule& rule : descriptor_.Rules) {
    const QString message = rule(*this);
    if (!message.isEmpty())
      Fail(message);
  }
}

bool TfrmDBAdmin::CheckBrowse()
{
  // Text typed into an open cell editor is an edit not yet stored, too.
  const bool typed = !readOnly_ && DBGrid->HasTypedText();
  if (!typed && (!ClientDataSet.Active() || !ClientDataSet.HasPendingChanges()))
    return true;
  EnablePostCancel(true);
  return false;
}

void TfrmDBAdmin::ReportRejected(int rejected, bool counted)
{
  QStringList reasons;
  for (const TUpdateError& error : ClientDataSet.UpdateErrors())
    reasons << error.Message;
  if (DataModule::LogFile) {
    if (counted)
      DataModule::LogFile->Log(QString::number(rejected) + QStringLiteral(" Error(s) during update"));
    for (const QString& reason : reasons)
      DataModule::LogFile->Log(reason);
  }
  MsgDialog(QStringLiteral("%1 项更改未能写入数据库：\n%2\n数据更新失败。").arg(rejected).arg(reasons.join('\n')),
            TMsgDlgType::mtWarning);
}

void TfrmDBAdmin::ApplyAndRefresh()
{
  if (!ClientDataSet.Active() || !CommitEditor())
    return;
  const int rejected = ClientDataSet.ApplyUpdates();
  if (rejected < 0)
    return;
  // Runs even when other changes were rejected, since the list holds just the deletions that were
  // stored.
  DeletionsStored();
  if (rejected > 0)
    ReportRejected(rejected, true);
  ClientDataSet_Modified();
  if (ClientDataSet.ChangeCount() == 0)
    ClientDataSet.Refresh();
}

void TfrmDBAdmin::DeletionsStored()
{
  if (descriptor_.AfterDeleteStored)
    for (const QVariant& key : ClientDataSet.AppliedDeletions())
      descriptor_.AfterDeleteStored(*this, key);
}

void TfrmDBAdmin::acDBadminInsertExecute()
{
  // readOnly_ needs its own test, because CommitEditor answers true on a read-only page.
  if (!ClientDataSet.Active() || readOnly_ || !CommitEditor())
    return;
  if (ClientDataSet.Append())
    EnablePostCancel(true);
}

void TfrmDBAdmin::acDBadminEditExecute()
{
  if (!ClientDataSet.Active() || readOnly_ || ClientDataSet.IsEmpty() || !CommitEditor())
    return;
  if (ClientDataSet.Edit())
    EnablePostCancel(true);
}

void TfrmDBAdmin::acDBadminPostExecute()
{
  if (!ClientDataSet.Active() || !CommitEditor())
    return;
  const int rejected = ClientDataSet.ApplyUpdates();
  if (rejected < 0)
    return; // a check failed: its warning is shown and the row stays in edit
  DeletionsStored();
  // Numbering restarts only when nothing was rejected. If -1 and -2 are still waiting, the next
  // new row must get -3.
  if (rejected == 0)
    FNewID = 0;
  else
    ReportRejected(rejected, true);
  ClientDataSet_Modified();
  if (ClientDataSet.ChangeCount() == 0)
    ClientDataSet.Refresh();
}

void TfrmDBAdmin::acDBadminCancelExecute()
{
  if (!ClientDataSet.Active())
    return;
  // No keeps the edits and what the open cell editor holds.
  if (MsgDialog(DBAdminText::ConfirmCancel, TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo) !=
      TModalResult::mrYes)
    return;
  // The editor is dropped before the rollback, so its text cannot be written into a row
  // afterwards.
  DBGrid->DiscardEditor();
  ClientDataSet.CancelUpdates();
  ClientDataSet_Modified();
  FNewID = 0;
}

void TfrmDBAdmin::acDBadminDeleteExecute()
{
  if (!ClientDataSet.Active() || ClientDataSet.IsEmpty() || !CommitEditor())
    return;
  if (MsgDialog(DBAdminText::ConfirmDelete, TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo) !=
      TModalResult::mrYes)
    return;
  if (!ClientDataSet.Delete())
    return;
  // Delete changed only the cached dataset; this stores the deletion at once, together with any
  // other change waiting in the log.
  ApplyAndRefresh();
}

TSelectResult TfrmDBAdmin::PickRecord(int column, const QString& kind, const QStringList& values)
{
  // Without a valid column the picker still runs and its result is returned, but nothing is
  // preselected or written.
  const int field = column >= 0 ? model_->FieldOf(column) : -1;
  TSelectRequest request{kind, 0, values};
  if (field >= 0 && ClientDataSet.RecNo() >= 0)
    request.CurrentID = ClientDataSet.Value(field).toInt();
  TSelectResult result;
  if (TDialogFactory& factory = DialogFactory(); factory.Select)
    result = factory.Select(request);
  if (result.ID > 0 && field >= 0) {
    acDBadminEditExecute();
    // The edit action may have been refused, as on a read-only page; the chosen key is then not
    // written.
    if (ClientDataSet.State() == dsEdit || ClientDataSet.State() == dsInsert)
      ClientDataSet.SetValue(field, result.ID);
  }
  SyncMenuItems();
  return result;
}

void TfrmDBAdmin::PickFile(TRecordFile file, const QString& warning)
{
  const int key = CurrentKey();
  if (key <= 0) {
    MsgDialog(warning, TMsgDlgType::mtWarning);
    return;
  }
  // The file name is written on its own, so nothing else may be waiting.
  if (ClientDataSet.HasPendingChanges()) {
    MsgDialog(DBAdminText::FinishFirst, TMsgDlgType::mtWarning);
    // Called for its effect, not its answer: it enables the two buttons the message asks the user
    // to click.
    CheckBrowse();
    return;
  }
  const bool photo = file == TRecordFile::Photo;
  const QString column = photo ? QStringLiteral("Photo") : QStringLiteral("Seat");
  TAttachmentRequest request{key, photo ? QString() : QStringLiteral("Seat"), photo ? StaffPhotoFolder() : SeatFolder(),
                             ClientDataSet.AsString(column)};
  TDialogFactory& factory = DialogFactory();
  const auto& run = photo ? factory.Capture : factory.Attachment;
  if (!run)
    return;
  const TAttachmentResult result = run(request);
  if (!result.Modified)
    return;
  if (!DataModule::MainDB || !DataModule::MainDB->SetRecordFile(file, key, result.FileName))
    MsgDialog(QStringLiteral("文件名写入数据库失败。"), TMsgDlgType::mtWarning);
  // Read again even after a failed write, so the grid shows the name the database really holds.
  ClientDataSet.Refresh();
}
