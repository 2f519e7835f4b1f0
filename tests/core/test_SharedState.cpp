// The shared state before start-up: a part built before start-up reads it
// without anything having been set.
#include "SharedState.h"

#include <gtest/gtest.h>

TEST(SharedState, EmptyBeforeStartUp)
{
  using namespace DataModule;
  EXPECT_TRUE(AppPath.isEmpty());
  EXPECT_TRUE(TitleFormat.isEmpty());
  EXPECT_TRUE(DBKey.isEmpty());
  EXPECT_TRUE(MiscDBFile.isEmpty());
  EXPECT_TRUE(StandardDBFile.isEmpty());
  EXPECT_TRUE(MainDBFile.isEmpty());
  EXPECT_EQ(LogFile, nullptr);
  EXPECT_EQ(SubjectID, 0);
  EXPECT_EQ(SchoolTypeID, 0);
  EXPECT_EQ(AdminStaffID, 0);
  EXPECT_EQ(ConnectionCount.load(), 0);
  EXPECT_FALSE(AutoFinishPast);
  EXPECT_FALSE(SearchOnType);
}
