#pragma once
// The process's time zone for one scope, put back as it was (set or unset)
// when the scope ends: a date test chooses its zones and never runs under the
// machine's by chance.
#include <gtest/gtest.h>
#include <string>

class ScopedTimeZone {
public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  // Moves on to another zone within the same scope.
  void Set(const char* zone);

private:
  bool hadZone_ = false;
  std::string savedZone_;
};

// Names a case of a suite run per zone: "Asia/Shanghai" gives "Asia_Shanghai"
// (a test name holds no "/").
struct ZoneName {
  std::string operator()(const ::testing::TestParamInfo<const char*>& info) const;
};
