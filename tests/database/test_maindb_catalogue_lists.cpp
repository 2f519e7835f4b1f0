// The item lists of the built-in catalogue experiments read as texts: each
// form counts exactly the items whose key finds a catalogue row, and the brief
// and detailed forms count the same items. Subjects whose data files are not there are skipped.
#include "DBData.h"
#include "ItemList.h"
#include "MainDbFixture.h"
#include "VeltranoClass.h"

#include <QRegularExpression>

namespace {

int CountOf(const QString& text)
{
  static const QRegularExpression count(QStringLiteral("^\\[(\\d+)\\]( |$)"));
  const QRegularExpressionMatch m = count.match(text);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class CatalogueItemListTest : public MainDbTest {
protected:
  void SetUp() override
  {
    MainDbTest::SetUp();
    standard = std::make_unique<TDBStandard>(folder.File("Database/Standard.db"), folder.Key(), "MutexStandard", 1000);
    DataModule::StandardDB = standard.get();
    QStringList statements, problems;
    DBData::BuildCatalogue(statements, problems);
    // Keys are row positions within each table, so the blocks that are there
    // stand on their own even when another subject's files are missing.
    ASSERT_TRUE(standard->ExecSQLList(TDBStandard::SchemaList()));
    built = standard->ExecSQLList(statements);
  }
  bool built = false;
};

TEST_F(CatalogueItemListTest, BothFormsCountTheItemsThatFindTheirRow)
{
  ASSERT_TRUE(built) << "the built-in catalogue does not load on its own";
  int subjectsSeen = 0;
  for (int subject = 1; subject <= 3; ++subject) {
    const QString suffix = SubjectName(subject);
    SCOPED_TRACE(suffix.toStdString());
    auto table = standard->GetTable("select ExperimentID,Instrument,Chemical from Experiment_" + suffix);
    ASSERT_TRUE(table);
    if (table->RowCount() == 0)
      continue;
    ++subjectsSeen;
    for (table->MoveFirst(); !table->Eof(); table->Next()) {
      for (int column : {1, 2}) {
        const QString list = table->FieldAsString(column);
        SCOPED_TRACE(QStringLiteral("experiment %1: %2").arg(table->FieldAsInteger(0)).arg(list).toStdString());
        const QString brief = db->FormatItemList(list, false, suffix);
        const QString detailed = db->FormatItemList(list, true, suffix);
        // An item counts when its key finds a catalogue row with a name.
        int found = 0;
        for (const TItemListEntry& item : ParseItemList(list))
          if (!standard
                   ->GetString("select Name from Instrument_" + suffix + " where InstrumentID=?",
                               {item.Key.toLongLong()})
                   .isEmpty())
            ++found;
        EXPECT_EQ(CountOf(brief), found) << brief.toStdString();
        EXPECT_EQ(CountOf(detailed), CountOf(brief)) << detailed.toStdString();
        // Keys are digits only (the one form that may reach a statement); a
        // built-in item may be a key and a unit alone, as in "192 支".
        for (const TItemListEntry& item : ParseItemList(list))
          EXPECT_TRUE(IsItemKey(item.Key)) << item.Key.toStdString();
      }
    }
  }
  EXPECT_EQ(subjectsSeen, 3) << "every subject's catalogue has experiments";
}

TEST_F(CatalogueItemListTest, AKeyAndUnitOnlyItemOfTheCatalogue)
{
  ASSERT_TRUE(built) << "the built-in catalogue does not load on its own";
  ASSERT_GT(standard->GetInt64("select count(*) from Instrument_Biology where InstrumentID=192"), 0)
      << "the biology catalogue has instrument 192";
  const QString name = standard->GetString("select Name from Instrument_Biology where InstrumentID=192");
  EXPECT_EQ(db->FormatItemList("192 支", false, "Biology"), "[1] " + name + " 支");
  EXPECT_EQ(db->FormatItemList("192 支`192 0 支 ", false, "Biology"), "[2] " + name + " 支、" + name + " 适量 支");
}
