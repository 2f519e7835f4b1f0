// The cached dataset over a provider and a query: packets, cursor, states and
// events, the change log and its apply, refusals while changes are pending,
// read-only mode, dates, texts over their field's size and the secret column.
#include "CaseName.h"
#include "EAbort.h"
#include "EDatabaseError.h"
#include "RecordLayerFixture.h"
#include "TDBVeltrano.h"
#include "ThrownMessage.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <functional>

TEST_F(RecordLayerTest, FetchesInPacketsOf200AndLastFetchesAll)
{
  cds.Open();
  EXPECT_EQ(Events(), QStringList({"BeforeOpen", "AfterOpen", "AfterScroll"}));
  EXPECT_EQ(cds.RecordCount(), 200);
  EXPECT_FALSE(cds.AllFetched());
  EXPECT_EQ(cds.FetchMore(), 200);
  EXPECT_EQ(cds.RecordCount(), 400);
  EXPECT_TRUE(cds.Last());
  EXPECT_EQ(cds.RecordCount(), Rows);
  EXPECT_TRUE(cds.AllFetched());
  EXPECT_EQ(cds.RecNo(), Rows - 1);
  EXPECT_TRUE(cds.Eof());
  EXPECT_EQ(cds.AsInteger("ItemID"), Rows);
}

TEST_F(RecordLayerTest, NextAtTheEndOfTheCacheFetchesTheNextPacket)
{
  cds.Open();
  ASSERT_TRUE(cds.SetRecNo(199));
  EXPECT_TRUE(cds.Next());
  EXPECT_EQ(cds.RecordCount(), 400);
  EXPECT_EQ(cds.AsInteger("ItemID"), 201);
  EXPECT_TRUE(cds.Locate("Name", "item444"));
  EXPECT_EQ(cds.RecordCount(), Rows);
  EXPECT_FALSE(cds.Locate("Name", "nobody"));
  EXPECT_EQ(cds.Lookup("ItemID", "3", "Name").toString(), "item3"); // a key given as text
}

TEST_F(RecordLayerTest, FieldsForTheCache)
{
  cds.Open();
  const TField& key = cds.FieldByName("ItemID");
  EXPECT_EQ(key.DataType, ftAutoInc);
  EXPECT_TRUE(key.ReadOnly);
  EXPECT_FALSE(key.ProviderFlags.InUpdate);
  EXPECT_EQ(cds.FieldByName("Day").DataType, ftDate);
  EXPECT_TRUE(cds.FieldByName("Name").Required);
  EXPECT_EQ(provider.TableName(), "\"Item\"");
  EXPECT_EQ(provider.KeyFields(), QStringList{"ItemID"});
}

TEST_F(RecordLayerTest, EditPostAndCancelFireTheirEventsInOrder)
{
  cds.Open();
  Events();
  ASSERT_TRUE(cds.Edit());
  EXPECT_EQ(cds.State(), dsEdit);
  cds.SetValue("Name", "changed");
  EXPECT_TRUE(cds.Modified());
  EXPECT_TRUE(cds.Post());
  EXPECT_EQ(Events(), QStringList({"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
  EXPECT_EQ(cds.ChangeCount(), 1);
  EXPECT_EQ(cds.UpdateStatus(), usModified);

  ASSERT_TRUE(cds.Edit());
  cds.SetValue("Name", "again");
  cds.Cancel();
  EXPECT_EQ(Events(), QStringList({"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}));
  EXPECT_EQ(cds.AsString("Name"), "changed");
  EXPECT_EQ(cds.ChangeCount(), 1); // the posted change stays
}

// A cancelled new row leaves no trace: the rows, the cursor and the change
// log are as before the insert, and an apply writes nothing.
struct CancelInsertCase {
  const char* name;
  int at;      // the row the cursor is on before the insert
  bool append; // Append instead of Insert
  bool posted; // a change posted before the insert stays
};

using CasePrinter::PrintTo;

class CancelInsertTest : public RecordLayerTest, public ::testing::WithParamInterface<CancelInsertCase> {};

TEST_P(CancelInsertTest, LeavesTheRowsAndTheLogAsBefore)
{
  const CancelInsertCase& c = GetParam();
  UseTemporaryKeys();
  cds.Open();
  if (c.posted) {
    ASSERT_TRUE(cds.Edit());
    cds.SetValue("Name", "changed");
    ASSERT_TRUE(cds.Post());
  }
  ASSERT_TRUE(cds.SetRecNo(c.at));
  const int count = cds.RecordCount();
  const int key = cds.AsInteger("ItemID");
  ASSERT_TRUE(c.append ? cds.Append() : cds.Insert());
  cds.SetValue("Name", "never stored");
  cds.Cancel();
  EXPECT_EQ(cds.State(), dsBrowse);
  // Appending fetched every row first; the cancelled one is gone again.
  EXPECT_EQ(cds.RecordCount(), c.append ? Rows : count);
  if (!c.append) {
    EXPECT_EQ(cds.RecNo(), c.at);
    EXPECT_EQ(cds.AsInteger("ItemID"), key);
  } else {
    EXPECT_EQ(cds.RecNo(), Rows - 1);
  }
  EXPECT_EQ(cds.ChangeCount(), c.posted ? 1 : 0);
  EXPECT_EQ(cds.ApplyUpdates(), 0);
  EXPECT_EQ(db->GetTableString("select count(*) from Item", {}), QString::number(Rows));
  EXPECT_EQ(db->GetTableString("select count(*) from Item where Name=?", {"never stored"}), "0");
}

INSTANTIATE_TEST_SUITE_P(Cases, CancelInsertTest,
                         ::testing::ValuesIn(std::vector<CancelInsertCase>{
                             {"InsertAtTheFirstRow", 0, false, false},
                             {"InsertInTheMiddle", 100, false, false},
                             {"InsertAtTheLastFetchedRow", 199, false, false},
                             {"InsertAfterAPostedEdit", 5, false, true},
                             {"Append", 3, true, false},
                             {"AppendAfterAPostedEdit", 3, true, true},
                         }),
                         CaseName());

TEST_F(RecordLayerTest, MovingPostsTheEditedRow)
{
  cds.Open();
  cds.Edit();
  cds.SetValue("Qty", "77");
  Events();
  ASSERT_TRUE(cds.Next());
  EXPECT_EQ(Events(), QStringList({"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}));
  EXPECT_EQ(cds.ChangeCount(), 1);
  EXPECT_EQ(cds.RowValue(0, cds.FieldNo("Qty")).toInt(), 77);
}

TEST_F(RecordLayerTest, InsertsGetTemporaryKeysAndTheDatabasesKeysAfterApply)
{
  UseTemporaryKeys();
  cds.Open();
  Events();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(cds.Append());
    cds.SetValue("Name", QString("new%1").arg(i));
  }
  EXPECT_EQ(Events(), QStringList({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                   "BeforePost", "AfterPost", "BeforeInsert", "BeforeScroll", "OnNewRecord",
                                   "AfterInsert", "AfterScroll", "BeforePost", "AfterPost", "BeforeInsert",
                                   "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
  EXPECT_EQ(cds.RecordCount(), Rows + 3); // appending fetched every row first
  EXPECT_EQ(cds.RowValue(Rows, 0).toInt(), -1);
  EXPECT_EQ(cds.RowValue(Rows + 1, 0).toInt(), -2);
  EXPECT_EQ(cds.AsInteger("ItemID"), -3);

  EXPECT_EQ(cds.ApplyUpdates(), 0);
  EXPECT_EQ(Events(), QStringList({"BeforePost", "AfterPost", "BeforeApplyUpdates", "AfterApplyUpdates"}));
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(cds.RowValue(Rows, 0).toInt(), Rows + 1);
  EXPECT_EQ(cds.AsInteger("ItemID"), Rows + 3);
  EXPECT_EQ(Stored("Name", Rows + 2), "new1");
  EXPECT_EQ(Stored("Protected", Rows + 2), "0"); // left to the column's default

  ASSERT_TRUE(cds.Refresh());
  EXPECT_EQ(Events(), QStringList({"BeforeRefresh", "AfterRefresh"}));
  cds.Last();
  EXPECT_EQ(cds.AsInteger("ItemID"), Rows + 3);
}

TEST_F(RecordLayerTest, UpdateWritesOnlyTheModifiedFieldsOnTheOldKey)
{
  cds.Open();
  ASSERT_TRUE(cds.SetRecNo(4));
  // Another writer changes a column this cache holds an older value of.
  db->ExecSQL("update Item set Note='written elsewhere' where ItemID=5");
  cds.Edit();
  cds.SetValue("Qty", 500);
  cds.Post();
  EXPECT_EQ(cds.ApplyUpdates(), 0);
  EXPECT_EQ(Stored("Qty", 5), "500");
  EXPECT_EQ(Stored("Note", 5), "written elsewhere");
  EXPECT_EQ(db->GetTableValue("select count(*) from Item where Qty=500"), 1);
}

TEST_F(RecordLayerTest, RejectedChangesStayInTheLogWhileTheOthersCommit)
{
  UseTemporaryKeys();
  cds.Open();
  cds.Edit();
  cds.SetValue("Note", "kept");
  ASSERT_TRUE(cds.SetRecNo(1));
  db->ExecSQL("delete from Item where ItemID=2"); // gone under the cache
  ASSERT_TRUE(cds.Delete());
  ASSERT_TRUE(cds.Append()); // Name is NOT NULL
  cds.SetValue("Qty", 1);
  ASSERT_TRUE(cds.Post());
  ASSERT_EQ(cds.ChangeCount(), 3);

  EXPECT_EQ(cds.ApplyUpdates(), 2);
  EXPECT_EQ(cds.ChangeCount(), 2);
  EXPECT_EQ(Stored("Note", 1), "kept");
  EXPECT_TRUE(cds.AppliedDeletions().isEmpty()); // the deletion was rejected
  ASSERT_EQ(cds.UpdateErrors().size(), 2);
  EXPECT_EQ(cds.UpdateErrors()[0].Status, usDeleted);
  EXPECT_EQ(cds.UpdateErrors()[0].Key.toInt(), 2);
  EXPECT_EQ(cds.UpdateErrors()[0].Message, "Record not found or changed by another user");
  EXPECT_EQ(cds.UpdateErrors()[1].Status, usInserted);
  EXPECT_EQ(cds.UpdateErrors()[1].Message, "NOT NULL constraint failed: Item.Name");
  EXPECT_TRUE(folder.LogLines().join('\n').contains("NOT NULL constraint failed: Item.Name"));

  // Pending changes refuse the re-read, the close and the reopen; cancelling drops them.
  EXPECT_FALSE(cds.Refresh());
  EXPECT_FALSE(cds.Close());
  EXPECT_FALSE(cds.Reopen());
  EXPECT_TRUE(cds.Active());
  cds.CancelUpdates();
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_TRUE(cds.Refresh());
}

// A change is written on its key alone; where the key names more than one
// row the change is undone and refused, and the rows stay as they were.
TEST_F(RecordLayerTest, AChangeThatTouchesMoreThanOneRowIsUndoneAndRefused)
{
  db->ExecSQL("create table Plain(a INTEGER, b TEXT)");
  db->ExecSQL("insert into Plain values(1,'x'),(1,'y'),(2,'w')");
  TSQLite3Query plain;
  plain.SetDatabase(db.get());
  plain.SetSelectSQL("select * from Plain order by b");
  TDataSetProvider plainProvider(&plain);
  TCachedDataSet d;
  d.SetProvider(&plainProvider);
  d.Open();
  plain.Fields()[0].ProviderFlags.InKey = true; // a, which two rows share
  ASSERT_TRUE(d.SetRecNo(0));                   // w, the one row with a=2
  ASSERT_TRUE(d.Edit());
  d.SetValue("b", "z");
  ASSERT_TRUE(d.SetRecNo(2)); // y, beside x with a=1
  ASSERT_TRUE(d.Edit());
  d.SetValue("b", "v");
  ASSERT_TRUE(d.Post());

  EXPECT_EQ(d.ApplyUpdates(), 1);
  ASSERT_EQ(d.UpdateErrors().size(), 1);
  EXPECT_EQ(d.UpdateErrors()[0].Message, "2 rows changed instead of one");
  EXPECT_EQ(db->GetTableString("select group_concat(b,',') from (select b from Plain order by rowid)"), "x,y,z");
}

TEST_F(RecordLayerTest, AnEditInProgressIsPendingToo)
{
  cds.Open();
  cds.Edit();
  cds.SetValue("Name", "typed");
  EXPECT_TRUE(cds.HasPendingChanges());
  EXPECT_FALSE(cds.Close());
  EXPECT_EQ(cds.State(), dsEdit);
  cds.Cancel();
  EXPECT_FALSE(cds.HasPendingChanges());
  EXPECT_TRUE(cds.Reopen());
}

TEST_F(RecordLayerTest, CancelUpdatesRestoresTheRowsAsRead)
{
  UseTemporaryKeys();
  cds.Open();
  cds.Edit();
  cds.SetValue("Name", "changed");
  cds.Post();
  cds.SetRecNo(2);
  cds.Delete();
  cds.Insert();
  cds.SetValue("Name", "inserted");
  cds.Post();
  cds.CancelUpdates();
  EXPECT_EQ(cds.RecordCount(), 200);
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(cds.RowValue(r, 0).toInt(), r + 1) << r;
  EXPECT_EQ(cds.RowValue(0, cds.FieldNo("Name")).toString(), "item1");
  EXPECT_EQ(cds.ApplyUpdates(), 0);
  EXPECT_EQ(Stored("Name", 1), "item1");
}

TEST_F(RecordLayerTest, FailedValidationStopsThePostAndTheApply)
{
  cds.Open();
  cds.BeforePost = [](TCachedDataSet& d) {
    if (d.AsString("Name").trimmed().isEmpty())
      Abort();
  };
  cds.Edit();
  cds.SetValue("Name", "");
  EXPECT_FALSE(cds.Post());
  EXPECT_EQ(cds.State(), dsEdit);
  EXPECT_EQ(cds.ApplyUpdates(), -1);
  EXPECT_EQ(cds.State(), dsEdit);
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_FALSE(cds.Next()); // the move waits for a valid row
  EXPECT_EQ(cds.RecNo(), 0);
  EXPECT_EQ(Stored("Name", 1), "item1");
}

TEST_F(RecordLayerTest, DeleteFiresItsEventsAndAppliesOnTheKey)
{
  cds.Open();
  cds.SetRecNo(9);
  Events();
  ASSERT_TRUE(cds.Delete());
  EXPECT_EQ(Events(), QStringList({"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
  EXPECT_EQ(cds.AsInteger("ItemID"), 11);
  EXPECT_EQ(cds.ApplyUpdates(), 0);
  EXPECT_EQ(db->GetTableValue("select count(*) from Item where ItemID=10"), 0);
  EXPECT_EQ(db->GetTableValue("select count(*) from Item"), Rows - 1);
  EXPECT_EQ(cds.AppliedDeletions(), QList<QVariant>({10}));
  EXPECT_EQ(cds.ApplyUpdates(), 0);
  EXPECT_TRUE(cds.AppliedDeletions().isEmpty()); // only the last apply's

  cds.BeforeDelete = [](TCachedDataSet&) { Abort(); };
  EXPECT_FALSE(cds.Delete());
  EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST_F(RecordLayerTest, DeletingAnInsertedRowLeavesNothingToApply)
{
  UseTemporaryKeys();
  cds.Open();
  cds.Append();
  cds.SetValue("Name", "short-lived");
  cds.Post();
  cds.Delete();
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(cds.RecordCount(), Rows);
}

TEST_F(RecordLayerTest, ReadOnlyDatasetAndReadOnlyFields)
{
  cds.SetReadOnly(true);
  cds.Open();
  EXPECT_EQ(ThrownMessage([&] { cds.Edit(); }), "Cannot modify a read-only dataset");
  EXPECT_EQ(ThrownMessage([&] { cds.Append(); }), "Cannot modify a read-only dataset");
  EXPECT_EQ(ThrownMessage([&] { cds.Delete(); }), "Cannot modify a read-only dataset");
  cds.SetReadOnly(false);
  cds.Edit();
  EXPECT_EQ(ThrownMessage([&] { cds.SetValue("ItemID", 9); }), "Field 'ItemID' cannot be modified");
  cds.Cancel();
  EXPECT_EQ(ThrownMessage([&] { cds.SetValue("Name", "x"); }), "Dataset not in edit or insert mode");
}

TEST_F(RecordLayerTest, JoinedRowsCannotBeApplied)
{
  db->ExecSQL("create table Other(OtherID INTEGER PRIMARY KEY, ItemID INTEGER)");
  db->ExecSQL("insert into Other values(1,1)");
  cds.Close();
  query.SetSelectSQL("select i.ItemID, i.Name, o.OtherID from Item i join Other o on o.ItemID=i.ItemID");
  cds.Open();
  EXPECT_TRUE(provider.TableName().isEmpty());
  cds.Edit();
  cds.SetValue("Name", "joined");
  EXPECT_EQ(cds.ApplyUpdates(), 1);
  EXPECT_EQ(Stored("Name", 1), "item1");
}

// Nothing is cut to fit: a text over its field's size in GBK bytes is kept
// whole and found, unless its row held it so already (a value stored longer
// stays as it is until it is changed).
TEST_F(RecordLayerTest, TextsAreKeptWholeAndThoseOverTheFieldSizeInGbkBytesAreFound)
{
  nameSize = 7;
  db->ExecSQL("update Item set Note='实验室实验室' where ItemID=2"); // 12 bytes, stored before
  cds.Open();
  const int note = cds.FieldNo("Note");
  cds.Edit();
  cds.SetValue("Note", "实验室a"); // 7 bytes
  EXPECT_EQ(cds.OverSizeField(), -1);
  cds.SetValue("Note", "ab实验室"); // 8 bytes
  EXPECT_EQ(cds.AsString("Note"), "ab实验室");
  EXPECT_EQ(cds.OverSizeField(), note);
  cds.SetValue("Note", "");
  EXPECT_TRUE(cds.IsNull("Note"));
  EXPECT_EQ(cds.OverSizeField(), -1);
  cds.Cancel();

  // Read whole, and kept while another field of its row changes.
  ASSERT_TRUE(cds.Next());
  EXPECT_EQ(cds.AsString("Note"), "实验室实验室");
  cds.Edit();
  cds.SetValue("Qty", 5);
  EXPECT_EQ(cds.OverSizeField(), -1);
  ASSERT_EQ(cds.ApplyUpdates(), 0);
  EXPECT_EQ(Stored("Note", 2), "实验室实验室");
  EXPECT_EQ(Stored("Qty", 2), "5");
  // Changed, it must fit.
  cds.Edit();
  cds.SetValue("Note", "实验室实验");
  EXPECT_EQ(cds.OverSizeField(), note);
  cds.Cancel();
  // So must a new row's.
  ASSERT_TRUE(cds.Append());
  cds.SetValue("Note", "abcdefgh");
  EXPECT_EQ(cds.OverSizeField(), note);
  cds.Cancel();
}

TEST_F(RecordLayerTest, SecretColumnNeverEntersTheCache)
{
  cds.SetSecretFields({"Password"});
  cds.Open();
  cds.FetchAll();
  const int f = cds.FieldNo("Password");
  for (int r = 0; r < cds.RecordCount(); ++r)
    ASSERT_FALSE(cds.RowValue(r, f).isValid()) << r;
  EXPECT_TRUE(cds.HasSecretValue("Password")); // row 1 has a stored hash
  cds.Next();
  EXPECT_FALSE(cds.HasSecretValue("Password"));
  EXPECT_EQ(cds.AsString("Password"), "");

  // Row 1: untouched password, other change. Row 2: a new password typed in.
  cds.First();
  cds.Edit();
  cds.SetValue("Qty", 9);
  cds.Next();
  cds.Edit();
  cds.SetValue("Password", "newhash");
  EXPECT_TRUE(cds.HasSecretValue("Password"));
  EXPECT_EQ(cds.ApplyUpdates(), 0);
  EXPECT_EQ(Stored("Password", 1), "hash1");
  EXPECT_EQ(Stored("Password", 2), "newhash");
  EXPECT_FALSE(cds.RowValue(1, f).isValid()); // forgotten again once stored
  EXPECT_TRUE(cds.HasSecretValue("Password"));
}

TEST_F(RecordLayerTest, DatesHoldJulianDayNumbers)
{
  cds.Open();
  EXPECT_EQ(cds.AsString("Day"), "2026-09-02");
  EXPECT_EQ(cds.Value("Day").toDouble(), QDateToJulianDay(QDate(2026, 9, 2)));
  cds.Edit();
  cds.SetAsDate("Day", QDate(2027, 3, 1));
  EXPECT_EQ(cds.AsDate("Day"), QDate(2027, 3, 1));
  cds.SetValue("Day", "2027-03-04");
  EXPECT_EQ(cds.AsDate("Day"), QDate(2027, 3, 4));
  EXPECT_EQ(ThrownMessage([&] { cds.SetValue("Day", "4.3.2027"); }), "'4.3.2027' is not a valid date");
  EXPECT_EQ(cds.ApplyUpdates(), 0);
  EXPECT_EQ(db->GetTableDouble("select Day from Item where ItemID=1"), QDateToJulianDay(QDate(2027, 3, 4)));
  EXPECT_EQ(db->GetTableString("select date(Day) from Item where ItemID=1"), "2027-03-04");
}

TEST_F(RecordLayerTest, ReopenAfterTheConnectionWasClosed)
{
  cds.Open();
  db->Close(); // a restore closes the connection under the page
  EXPECT_FALSE(query.Active());
  EXPECT_EQ(cds.FetchMore(), 200); // reopened past the rows already read
  EXPECT_EQ(cds.RowValue(200, 0).toInt(), 201);
  EXPECT_TRUE(cds.Reopen());
  EXPECT_EQ(cds.RecordCount(), 200);
}

TEST_F(RecordLayerTest, SignalsFollowTheRows)
{
  cds.Open();
  QSignalSpy inserted(&cds, &TCachedDataSet::RowsInserted);
  QSignalSpy removed(&cds, &TCachedDataSet::RowsRemoved);
  cds.FetchMore();
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][0].toInt(), 200);
  EXPECT_EQ(inserted[0][1].toInt(), 399);
  cds.Delete();
  EXPECT_EQ(removed.count(), 1);
}

TEST_F(RecordLayerTest, AQueryUpdateTextGoesBeforeTheProvidersStatement)
{
  query.SetModifySQL("update Item set Name=:Name||'!' where ItemID=:OLD_ItemID");
  cds.Open();
  cds.Edit();
  cds.SetValue("Name", "own text");
  cds.Next();
  cds.Edit();
  cds.SetValue("Qty", 5);
  EXPECT_EQ(cds.ApplyUpdates(), 0);
  EXPECT_EQ(Stored("Name", 1), "own text!");
  EXPECT_EQ(Stored("Name", 2), "item2!"); // :Name takes the old value when unchanged
}

TEST_F(RecordLayerTest, CancelledDeletionsReturnToTheirPlacesBetweenStoredInsertions)
{
  UseTemporaryKeys();
  cds.Open();
  ASSERT_TRUE(cds.SetRecNo(1));
  // Each insert goes before the one before it: more than the room between two read rows.
  for (int i = 0; i < 14; ++i) {
    ASSERT_TRUE(cds.Insert());
    cds.SetValue("Name", QString("between%1").arg(i));
  }
  ASSERT_TRUE(cds.Append());
  cds.SetValue("Name", "last");
  ASSERT_EQ(cds.ApplyUpdates(), 0);
  QList<int> keys;
  for (int r = 0; r < cds.RecordCount(); ++r)
    keys << cds.RowValue(r, 0).toInt();

  for (int row : {cds.RecordCount() - 1, 20, 7, 0}) {
    ASSERT_TRUE(cds.SetRecNo(row));
    ASSERT_TRUE(cds.Delete());
  }
  cds.CancelUpdates();
  QList<int> after;
  for (int r = 0; r < cds.RecordCount(); ++r)
    after << cds.RowValue(r, 0).toInt();
  EXPECT_EQ(after, keys);
}

// A reopen shows the views one reset from the old rows to the new ones and no
// change of state when it stays open; the events fire as a close and an open.
// A new statement is given between them, while the old rows stay on show.
struct ReopenCase {
  const char* name;
  bool openFirst;
  const char* statement; // the statement given before the open; none keeps it
  bool prepared;         // what the step that gives it answers
  QStringList events;
  int rows; // at the reset's end
  int stateChanges;
  bool active;
};

using CasePrinter::PrintTo;

class ReopenTest : public RecordLayerTest, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(ReopenTest, OneResetOfTheViews)
{
  const ReopenCase& c = GetParam();
  if (c.openFirst)
    cds.Open();
  Events();
  QSignalSpy aboutToReset(&cds, &TCachedDataSet::AboutToReset);
  QSignalSpy reset(&cds, &TCachedDataSet::Reset);
  QSignalSpy states(&cds, &TCachedDataSet::StateChanged);
  // What a view would read at each reset's end: never the empty closed dataset between.
  QList<int> rowsAtReset;
  QObject::connect(&cds, &TCachedDataSet::Reset, [&] { rowsAtReset << cds.RecordCount(); });
  int shownWhilePreparing = -1;
  const auto prepare = [&] {
    shownWhilePreparing = cds.RecordCount();
    query.SetSelectSQL(QString::fromUtf8(c.statement));
    return c.prepared;
  };
  const auto reopen = [&] { return c.statement ? cds.Reopen(prepare) : cds.Reopen(); };
  if (c.active || c.statement == nullptr || !c.prepared)
    EXPECT_TRUE(reopen());
  else
    EXPECT_ANY_THROW(reopen());
  EXPECT_EQ(Events(), c.events);
  EXPECT_EQ(aboutToReset.count(), 1);
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(rowsAtReset, QList<int>{c.rows});
  EXPECT_EQ(states.count(), c.stateChanges);
  EXPECT_EQ(cds.Active(), c.active);
  if (c.stateChanges > 0) {
    EXPECT_EQ(states.last()[0].value<TDataSetState>(), c.active ? dsBrowse : dsInactive);
  }
  if (c.statement) {
    EXPECT_EQ(shownWhilePreparing, c.openFirst ? 200 : 0);
  }
}

const QStringList CloseAndOpen = {"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen", "AfterScroll"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ReopenTest,
    ::testing::Values(
        ReopenCase{"Open", true, nullptr, true, CloseAndOpen, 200, 0, true},
        ReopenCase{"Closed", false, nullptr, true, QStringList{"BeforeOpen", "AfterOpen", "AfterScroll"}, 200, 1, true},
        ReopenCase{"ANewStatement", true, "select * from Item where ItemID<=5 order by ItemID", true, CloseAndOpen, 5,
                   0, true},
        ReopenCase{"ANewStatementWhileClosed", false, "select * from Item where ItemID<=5 order by ItemID", true,
                   QStringList{"BeforeOpen", "AfterOpen", "AfterScroll"}, 5, 1, true},
        ReopenCase{"AStatementThatDoesNotPrepare", true, "select * from NoSuchTable", true,
                   QStringList{"BeforeClose", "AfterClose"}, 0, 1, false},
        ReopenCase{"AStatementThatFailsToRun", true, "select * from Item where ItemID=abs(-9223372036854775808)", true,
                   QStringList{"BeforeClose", "AfterClose", "BeforeOpen"}, 0, 1, false},
        ReopenCase{"AStatementRefused", true, "select * from Item", false, QStringList{"BeforeClose", "AfterClose"}, 0,
                   1, false}),
    CaseName());

// ---- A full disk during the apply ------------------------------------------------

namespace {

// A file system of its own, a few hundred kilobytes, that the test fills;
// not there when the test may not mount one.
class SmallDisk {
public:
  explicit SmallDisk(int kib)
  {
    const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0700";
    mounted_ = dir_.isValid() &&
               ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options.constData()) == 0;
  }
  ~SmallDisk()
  {
    if (mounted_)
      ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  QString File(const QString& name) const { return dir_.filePath(name); }
  // Fills the disk up to the given number of bytes left free.
  void LeaveFree(qint64 bytes)
  {
    struct statvfs info {};
    ASSERT_EQ(::statvfs(QFile::encodeName(dir_.path()).constData(), &info), 0);
    const qint64 free = qint64(info.f_bavail) * qint64(info.f_frsize);
    QFile filler(File(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(filler.write(QByteArray(int(std::max<qint64>(0, free - bytes)), 'f')), std::max<qint64>(0, free - bytes));
  }
  void MakeRoom() { QFile::remove(File(QStringLiteral("filler"))); }

private:
  QTemporaryDir dir_;
  bool mounted_ = false;
};

QByteArray FileBytes(const QString& name)
{
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A full disk in the middle of the apply is a rejected change like any other:
// the apply answers how many it could not write and why, the change log keeps
// every change for another try, and the file holds nothing of the attempt.
struct FullDiskCase {
  const char* name;
  int inserts; // new rows besides the one edited row
  qint64 free; // bytes left on the disk
  bool wal = false;
};

inline void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDiskApply : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDiskApply, RejectsTheChangesKeepsTheLogAndLeavesTheFileUnchanged)
{
  const FullDiskCase& c = GetParam();
  SmallDisk disk(4096);
  if (!disk.Mounted())
    GTEST_SKIP() << "no tmpfs can be mounted here";
  TempProgramFolder folder;
  TestLog log(folder);
  const QString fileName = disk.File(QStringLiteral("full.db"));
  auto db = TSQLite3DB::CreateForFile(fileName, folder.Key(), 1000);
  db->Open();
  db->ExecSQL("create table Item(ItemID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, Name VARCHAR(20) NOT NULL, "
              "Note TEXT NULL)");
  db->SetWalMode(c.wal);
  for (int i = 1; i <= 20; ++i)
    db->ExecSQL("insert into Item(Name,Note) values(?,?)", {QString("item%1").arg(i), QString("note%1").arg(i)});
  TSQLite3Query query;
  query.SetDatabase(db.get());
  query.SetSelectSQL("select * from Item order by ItemID");
  TDataSetProvider provider;
  provider.SetDataSet(&query);
  TCachedDataSet cds;
  cds.SetProvider(&provider);
  cds.Open();
  int newID = 0;
  for (int i = 0; i < c.inserts; ++i) {
    ASSERT_TRUE(cds.Append());
    cds.FieldByName("ItemID").ReadOnly = false;
    cds.SetValue("ItemID", --newID);
    cds.SetValue("Name", QString("new%1").arg(i));
    cds.SetValue("Note", QString(1000, QChar(u'满')));
    ASSERT_TRUE(cds.Post());
  }
  ASSERT_TRUE(cds.SetRecNo(1));
  cds.Edit();
  cds.SetValue("Note", "changed");
  ASSERT_TRUE(cds.Post());
  const int changes = cds.ChangeCount();
  disk.LeaveFree(c.free);
  const QByteArray before = FileBytes(fileName);
  const QString rowsBefore = db->GetTableString("select group_concat(ItemID || Name || Note, ',') from Item");

  int rejected = -2;
  EXPECT_NO_THROW(rejected = cds.ApplyUpdates());
  EXPECT_EQ(rejected, changes);
  EXPECT_EQ(cds.ChangeCount(), changes);
  QStringList messages;
  for (const TUpdateError& error : cds.UpdateErrors())
    messages << error.Message;
  EXPECT_TRUE(messages.join('\n').contains("database or disk is full")) << messages.join('\n').toStdString();
  // A page the cipher wrote again carries a fresh salt, so the file is
  // compared by what it holds: its size, its soundness and its rows.
  EXPECT_EQ(FileBytes(fileName).size(), before.size());
  EXPECT_FALSE(QFileInfo::exists(fileName + "-journal"));
  EXPECT_EQ(db->GetTableString("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(db->GetTableString("select group_concat(ItemID || Name || Note, ',') from Item"), rowsBefore);

  // With room again, the kept changes go through.
  disk.MakeRoom();
  EXPECT_EQ(cds.ApplyUpdates(), 0);
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(db->GetTableValue("select count(*) from Item"), 20 + c.inserts);
  EXPECT_EQ(db->GetTableString("select Note from Item where ItemID=2"), "changed");
  cds.Close();
  db->Close();
}

INSTANTIATE_TEST_SUITE_P(Changes, FullDiskApply,
                         ::testing::Values(FullDiskCase{"ManyNewRows", 300, 40 * 1024},
                                           FullDiskCase{"OneEditedRow", 0, 0}, FullDiskCase{"AFewNewRows", 3, 0},
                                           FullDiskCase{"ManyNewRowsInWal", 300, 40 * 1024, true},
                                           FullDiskCase{"OneEditedRowInWal", 0, 0, true}),
                         CaseName());
// The stock page's apply over the stock table and its search indexes: the
// batch leaves the indexes to its commit, and after every kind of change, and
// after one the database refuses beside the others, they find what a plain
// substring test over the rows finds, and the rows are what the cache holds.
namespace {

struct StockApplyCase {
  const char* name;
  std::function<void(TCachedDataSet&)> change;
  int rejected;
};

const char* const StockWords[] = {"yq1", "盘点", "仪器", "J0001", "abc", "名称12", "柜", "q"};

void EditStockRow(TCachedDataSet& d, int row, const QVariant& remark)
{
  ASSERT_TRUE(d.SetRecNo(row));
  ASSERT_TRUE(d.Edit());
  d.SetValue("Quantity", double(1000 + row));
  d.SetValue("Remark", remark);
  ASSERT_TRUE(d.Post());
}

void AppendStockRow(TCachedDataSet& d, int n)
{
  ASSERT_TRUE(d.Append());
  d.SetValue("GradeID", 2);
  d.SetValue("NO", QStringLiteral("N%1").arg(n));
  d.SetValue("Name", QStringLiteral("新仪器abc%1").arg(n));
  d.SetValue("CategoryID", 1);
  d.SetValue("KeyWord", QStringLiteral("xyq%1").arg(n));
  ASSERT_TRUE(d.Post());
}

using CasePrinter::PrintTo;

const StockApplyCase StockApplies[] = {
    {"Modified",
     [](TCachedDataSet& d) {
       for (int r = 0; r < 40; r += 3)
         EditStockRow(d, r, QStringLiteral("盘点%1").arg(r));
     },
     0},
    {"ATextSetToNull", [](TCachedDataSet& d) { EditStockRow(d, 4, QVariant()); }, 0},
    {"Inserted",
     [](TCachedDataSet& d) {
       for (int n = 0; n < 5; ++n)
         AppendStockRow(d, n);
     },
     0},
    {"Deleted",
     [](TCachedDataSet& d) {
       for (int n = 0; n < 5; ++n) {
         ASSERT_TRUE(d.SetRecNo(n * 2));
         ASSERT_TRUE(d.Delete());
       }
     },
     0},
    {"EveryKind",
     [](TCachedDataSet& d) {
       EditStockRow(d, 1, QStringLiteral("盘点abc"));
       AppendStockRow(d, 9);
       ASSERT_TRUE(d.SetRecNo(3));
       ASSERT_TRUE(d.Delete());
       EditStockRow(d, 5, QStringLiteral("柜q"));
     },
     0},
    {"OneRefusedBesideOthers",
     [](TCachedDataSet& d) {
       EditStockRow(d, 1, QStringLiteral("盘点1"));
       ASSERT_TRUE(d.SetRecNo(2));
       ASSERT_TRUE(d.Edit());
       d.SetValue("Name", QVariant()); // NOT NULL: the database refuses it
       ASSERT_TRUE(d.Post());
       EditStockRow(d, 3, QStringLiteral("盘点3"));
     },
     1},
};

} // namespace

class StockApplyTest : public ::testing::TestWithParam<StockApplyCase> {
protected:
  void SetUp() override
  {
    db.CreateTables();
    TSQLite3DB& c = *db.Connection();
    c.BeginTransaction();
    for (int i = 1; i <= 60; ++i)
      c.ExecSQL("insert into InstrumentInOut(KeyWord,GradeID,NO,Name,CategoryID,Spec,Remark,Location) "
                "values(?,?,?,?,?,?,?,?)",
                {QString("yq%1").arg(i), 2 + i % 2, QString("J%1").arg(i, 4, 10, QChar('0')),
                 QString("仪器名称%1").arg(i), 1, QString("规格%1").arg(i), QString("备注%1").arg(i),
                 QString("柜%1").arg(i % 7)});
    c.Commit();
    query.SetDatabase(db.Connection());
    query.OnInitFieldDef = [](const TSQLite3Column& column, TFieldDef& def) {
      if (def.DataType == ftLargeint && column.Unique)
        def.DataType = ftInteger;
    };
    query.SetSelectSQL("select * from InstrumentInOut order by GradeID,NO,KeyWord;");
    provider.SetDataSet(&query);
    cds.SetProvider(&provider);
    cds.SetPacketRecords(-1);
    cds.Open();
  }
  QList<qint64> Keys(const QString& sql, const QVariantList& values)
  {
    QList<qint64> keys;
    auto t = db.GetTable(sql, values);
    for (bool row = t && t->MoveFirst(); row && !t->Eof(); t->Next())
      keys << t->FieldAsInteger(0);
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  void ExpectTheIndexInStep()
  {
    for (const QString& table : {TDBVeltrano::StockSearchTable, TDBVeltrano::StockShortSearchTable})
      EXPECT_TRUE(db.ExecSQL(QStringLiteral("insert into %1(%1,rank) values('integrity-check',1)").arg(table)));
    for (const char* word : StockWords) {
      const QString text = QString::fromUtf8(word);
      QStringList any;
      for (const char* column :
           {"KeyWord", "NO", "Name", "Spec", "Remark", "ExecutionStandardCode", "ClassificationCode", "Location"})
        any << QStringLiteral("instr(lower(%1),lower(?1))>0").arg(QLatin1String(column));
      const QList<qint64> liked =
          Keys(QStringLiteral("select InstrumentInOutID from InstrumentInOut where ") + any.join(" or "), {text});
      const QList<qint64> indexed =
          Keys(QStringLiteral("select rowid from %1 where %1 match ?").arg(TDBVeltrano::StockSearchIndexTable(text)),
               {QStringLiteral("\"%1\"").arg(text)});
      EXPECT_EQ(indexed, liked) << word;
    }
    EXPECT_EQ(db.GetInt64("select count(*) from InstrumentInOut_SearchChanges"), 0);
  }
  // What the cache holds, row by row, against what the database holds now:
  // the key and every column the changes wrote (a new row's defaults are the
  // database's, which the cache never reads back).
  std::vector<QStringList> Rows(TCachedDataSet& d)
  {
    std::vector<QStringList> rows;
    for (int r = 0; r < d.RecordCount(); ++r) {
      QStringList row;
      for (const char* name :
           {"InstrumentInOutID", "GradeID", "NO", "Name", "CategoryID", "KeyWord", "Spec", "Remark", "Location"}) {
        const QVariant v = d.RowValue(r, d.FieldNo(QString::fromLatin1(name)));
        row << (v.isValid() ? QStringLiteral("%1:%2").arg(QString::fromLatin1(v.typeName()), v.toString())
                            : QStringLiteral("NULL"));
      }
      rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
    return rows;
  }
  void ExpectTheCacheIsTheTable()
  {
    TSQLite3Query fresh;
    fresh.SetDatabase(db.Connection());
    fresh.OnInitFieldDef = query.OnInitFieldDef;
    fresh.SetSelectSQL("select * from InstrumentInOut order by GradeID,NO,KeyWord;");
    TDataSetProvider freshProvider(&fresh);
    TCachedDataSet stored;
    stored.SetProvider(&freshProvider);
    stored.SetPacketRecords(-1);
    stored.Open();
    const std::vector<QStringList> held = Rows(cds), read = Rows(stored);
    ASSERT_EQ(held.size(), read.size());
    for (size_t i = 0; i < held.size(); ++i)
      EXPECT_EQ(held[i].join('|').toStdString(), read[i].join('|').toStdString());
  }

  TempProgramFolder folder;
  TestLog log{folder};
  TDBVeltrano db{folder.File("Database/Veltrano.db"), folder.Key()};
  TSQLite3Query query;
  TDataSetProvider provider;
  TCachedDataSet cds;
};

TEST_P(StockApplyTest, TheIndexesFollowTheAppliedChanges)
{
  ASSERT_NO_FATAL_FAILURE(GetParam().change(cds));
  const int rejected = cds.ApplyUpdates();
  EXPECT_EQ(rejected, GetParam().rejected);
  EXPECT_FALSE(db.Connection()->IndexUpkeepBatched());
  ExpectTheIndexInStep();
  if (rejected > 0)
    cds.CancelUpdates(); // the refused row goes back to what the file holds
  ExpectTheCacheIsTheTable();
}

TEST_P(StockApplyTest, CancelledChangesLeaveTheIndexAsItWas)
{
  ASSERT_NO_FATAL_FAILURE(GetParam().change(cds));
  cds.CancelUpdates();
  EXPECT_EQ(cds.ApplyUpdates(), 0);
  ExpectTheIndexInStep();
  ExpectTheCacheIsTheTable();
}

INSTANTIATE_TEST_SUITE_P(Cases, StockApplyTest, ::testing::ValuesIn(StockApplies), CaseName());
