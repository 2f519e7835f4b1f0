/*
 * Builds a fresh database for each test and joins table, query, provider and dataset into one
 * chain. SetUp fills Item with rows whose ItemID, Qty and text numbers agree, so a test can
 * foretell a row from its number, and leaves cds closed for the test to open. The handlers set by
 * Record add to one shared list, which Events hands out and empties. UseTemporaryKeys replaces one
 * of those handlers, so it must come after SetUp.
 */
#pragma once
// A temporary enciphered database with one stock-like table, a page query on
// it behind a provider and a cached dataset, and a recorder of the dataset's
// events: what the record layer's tests share.
#include "SQLite3Utils.h"
#include "TCachedDataSet.h"
#include "TDataSetProvider.h"
#include "TSQLite3DB.h"
#include "TSQLite3Query.h"
#include "TempProgramFolder.h"
#include "TestLog.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class RecordLayerTest : public ::testing::Test {
protected:
  static constexpr int Rows = 450;

  void SetUp() override
  {
    db = TSQLite3DB::CreateForFile(folder.File("Database/r.db"), folder.Key(), 1000);
    db->Open();
    db->ExecSQL("create table Item(ItemID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, Name VARCHAR(20) NOT NULL, "
                "Qty INTEGER NULL DEFAULT 0, Day REAL NULL, Password VARCHAR(20) NULL, Note TEXT NULL, "
                "Protected INTEGER NOT NULL DEFAULT 0)");
    // One transaction round all the inserts spares SQLite a separate commit for each row.
    db->BeginTransaction();
    for (int i = 1; i <= Rows; ++i)
      db->ExecSQL("insert into Item(Name,Qty,Day,Password,Note) values(?,?,?,?,?)",
                  {QString("item%1").arg(i), i, QDateToJulianDay(QDate(2026, 9, 1).addDays(i)),
                   i % 2 ? QVariant(QString("hash%1").arg(i)) : SqlNull(), QString("note%1").arg(i)});
    db->Commit();
    query.SetDatabase(db.get());
    // The conditions run in order and a later one wins. The lambda reads nameSize when it is
    // called, so a test can change the size beforehand.
    query.OnInitFieldDef = [this](const TSQLite3Column& column, TFieldDef& def) {
      if (def.DataType == ftLargeint && column.Unique)
        def.DataType = ftInteger;
      if (column.Name == "Day")
        def.DataType = ftDate;
      if (column.Name == "Qty" || column.Name == "Protected")
        def.DataType = ftInteger;
      if (column.Name == "Note")
        def.Size = nameSize;
    };
    query.SetSelectSQL("select * from Item order by ItemID");
    provider.SetDataSet(&query);
    cds.SetProvider(&provider);
    Record(cds);
  }

  // Gives each new row the next temporary key, as the record pages do.
  void UseTemporaryKeys()
  {
    cds.OnNewRecord = [this](TCachedDataSet& d) {
      events << "OnNewRecord";
      TField& key = d.FieldByName("ItemID");
      key.ReadOnly = false;
      // Counts down from 0, so the new rows get -1, -2 and so on and never meet a stored key. The
      // key field is writable only for this one assignment.
      d.SetValue("ItemID", --newID);
      key.ReadOnly = true;
    };
  }

  void Record(TCachedDataSet& d)
  {
    auto on = [this](const char* name) { return [this, name](TCachedDataSet&) { events << name; }; };
    d.BeforeOpen = on("BeforeOpen");
    d.AfterOpen = on("AfterOpen");
    d.BeforeClose = on("BeforeClose");
    d.AfterClose = on("AfterClose");
    d.BeforeInsert = on("BeforeInsert");
    d.AfterInsert = on("AfterInsert");
    d.BeforeEdit = on("BeforeEdit");
    d.AfterEdit = on("AfterEdit");
    d.BeforePost = on("BeforePost");
    d.AfterPost = on("AfterPost");
    d.BeforeCancel = on("BeforeCancel");
    d.AfterCancel = on("AfterCancel");
    d.BeforeDelete = on("BeforeDelete");
    d.AfterDelete = on("AfterDelete");
    d.BeforeScroll = on("BeforeScroll");
    d.AfterScroll = on("AfterScroll");
    d.BeforeRefresh = on("BeforeRefresh");
    d.AfterRefresh = on("AfterRefresh");
    d.OnNewRecord = on("OnNewRecord");
    d.BeforeApplyUpdates = on("BeforeApplyUpdates");
    d.AfterApplyUpdates = on("AfterApplyUpdates");
  }

  // The events since the last call.
  QStringList Events()
  {
    QStringList e = events;
    events.clear();
    return e;
  }

  // Reads the table past the dataset, so it shows only what was really written. The column name
  // becomes part of the SQL text; the id is bound.
  QString Stored(const QString& column, int id)
  {
    return db->GetTableString("select " + column + " from Item where ItemID=?", {id});
  }

  // Members are destroyed in reverse order: the dataset goes before its provider, the query before
  // the database, and the folder with the file last.
  TempProgramFolder folder;
  TestLog log{folder};
  std::unique_ptr<TSQLite3DB> db;
  TSQLite3Query query;
  TDataSetProvider provider;
  TCachedDataSet cds;
  QStringList events;
  int newID = 0;
  int nameSize = 255;
};
