// The web objects of the shared state before start-up: a part built before
// start-up finds them empty, and the databases beside them too.
#include "WebSharedState.h"

#include <gtest/gtest.h>

TEST(WebSharedState, EmptyBeforeStartUp)
{
  EXPECT_EQ(DataModule::PageGenerator, nullptr);
  EXPECT_EQ(DataModule::HttpServer, nullptr);
  EXPECT_EQ(DataModule::MainDB, nullptr);
}
