// The date box: its calendar drops down from the arrow and F4 and gives the
// date picked; as a dialog's box it takes a typed date on Return and refuses
// a text that is no date, naming its field, keeping the text.
#include "ScriptedDialogService.h"
#include "TDateEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(DateEdit, TheCalendarDropsDownAndGivesThePickedDate)
{
  TDateEdit edit;
  edit.setDate(QDate(2026, 9, 1));
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  QSignalSpy changed(&edit, &TDateEdit::dateChanged);
  auto* drop = edit.findChild<QAction*>(QStringLiteral("DateDrop"));
  ASSERT_NE(drop, nullptr);
  drop->trigger();
  ASSERT_TRUE(edit.calendarWidget()->isVisible());
  EXPECT_EQ(edit.calendarWidget()->selectedDate(), QDate(2026, 9, 1)) << "opens on the box's date";
  emit edit.calendarWidget()->clicked(QDate(2026, 10, 8));
  EXPECT_FALSE(edit.calendarWidget()->isVisible());
  EXPECT_EQ(edit.date(), QDate(2026, 10, 8));
  EXPECT_EQ(edit.text(), "2026-10-08");
  EXPECT_EQ(changed.count(), 1);

  QTest::keyClick(&edit, Qt::Key_F4);
  EXPECT_TRUE(edit.calendarWidget()->isVisible());
  emit edit.calendarWidget()->activated(QDate(2026, 10, 9));
  EXPECT_EQ(edit.date(), QDate(2026, 10, 9));
}

TEST(DateEdit, ReturnTakesATypedDateOrRefusesTheText)
{
  ScriptedDialogService dialogs;
  TDateEdit edit;
  edit.SetFieldName("日期");
  edit.setDate(QDate(2026, 9, 1));
  edit.show();
  edit.selectAll();
  QTest::keyClicks(&edit, "2026/9/30");
  EXPECT_EQ(edit.date(), QDate(2026, 9, 1)) << "taken when editing ends, not while typing";
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(edit.date(), QDate(2026, 9, 30));
  EXPECT_EQ(edit.text(), "2026-09-30");
  EXPECT_TRUE(dialogs.messages.isEmpty());

  edit.selectAll();
  QTest::keyClicks(&edit, "2026-9-31");
  QTest::keyClick(&edit, Qt::Key_Return);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0].text, "“日期”只能填写日期，如2026-09-01，“2026-9-31”不是日期。");
  EXPECT_EQ(edit.text(), "2026-9-31");
  EXPECT_EQ(edit.date(), QDate(2026, 9, 30));
}
