#pragma once
// Names each case of a table-driven suite after its `name` field (`Name` in the
// catalogue suites' cases), so a failure names the case:
// INSTANTIATE_TEST_SUITE_P(Cases, SomeTest, ValuesIn(cases), CaseName()).
//
// A case's printer prints that name too, so gtest lists and reports a case as
// "GetParam() = CaseName" instead of a dump of its bytes (which holds pointer
// values and differs from run to run). A test file makes the printer its cases'
// own with `using CasePrinter::PrintTo;` in the namespace that holds them.
#include <gtest/gtest.h>
#include <ostream>
#include <string>

template <typename Case>
concept NamedCase = requires(const Case& c)
{
  std::string(c.name);
}
|| requires(const Case& c) { std::string(c.Name); };

template <NamedCase Case>
std::string CaseNameOf(const Case& c)
{
  if constexpr (requires { std::string(c.name); })
    return std::string(c.name);
  else
    return std::string(c.Name);
}

struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const
  {
    return CaseNameOf(info.param);
  }
};

namespace CasePrinter {

template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os)
{
  *os << CaseNameOf(c);
}

} // namespace CasePrinter
