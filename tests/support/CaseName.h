#pragma once
// Names each case of a table-driven suite after its `name` field (`Name` in the
// catalogue suites' cases), so a failure names the case:
// INSTANTIATE_TEST_SUITE_P(Cases, SomeTest, ValuesIn(cases), CaseName()).
#include <gtest/gtest.h>
#include <string>

struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const
  {
    if constexpr (requires { info.param.name; })
      return info.param.name;
    else
      return info.param.Name;
  }
};
