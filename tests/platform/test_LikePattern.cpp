// Search texts in LIKE conditions match literally: "%", "_" and "\" typed by
// the user find those characters only.
#include "LikePattern.h"
#include "RecordLayerFixture.h"

TEST_F(RecordLayerTest, TypedWildcardsMatchOnlyThemselves)
{
  db->ExecSQL("update Item set Note='50% off' where ItemID=1");
  db->ExecSQL("update Item set Note='a_b' where ItemID=2");
  db->ExecSQL("update Item set Note='c:\\d' where ItemID=3");
  query.SetSelectSQL(QString("select * from Item where Note like :Search") + LikeEscapeClause + " order by ItemID");
  struct Case {
    const char* typed;
    QList<int> keys;
  };
  for (const Case& c : std::vector<Case>{{"0%", {1}}, {"%", {1}}, {"_", {2}}, {"\\", {3}}, {"note1", {}}}) {
    query.Params().ParamByName("Search").SetValue(LikeContains(c.typed));
    ASSERT_TRUE(cds.Reopen());
    cds.FetchAll();
    QList<int> keys;
    for (int r = 0; r < cds.RecordCount(); ++r)
      keys << cds.RowValue(r, 0).toInt();
    if (QString(c.typed) == "note1")
      EXPECT_EQ(keys.size(), 110) << c.typed; // note10..19 and note100..199 (item 1 has another note now)
    else
      EXPECT_EQ(keys, c.keys) << c.typed;
  }
}
