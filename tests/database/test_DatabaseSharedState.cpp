// The database objects of the shared state before start-up: a part built
// before start-up finds them empty.
#include "DatabaseSharedState.h"

#include <gtest/gtest.h>

TEST(DatabaseSharedState, EmptyBeforeStartUp)
{
  EXPECT_EQ(DataModule::MiscDB, nullptr);
  EXPECT_EQ(DataModule::StandardDB, nullptr);
  EXPECT_EQ(DataModule::MainDB, nullptr);
}
