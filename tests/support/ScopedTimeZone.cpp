/*
 * Swaps the process-wide TZ variable and calls tzset after each change, so that the C library's
 * local time follows; the destructor puts back what the constructor saved.
 */
#include "ScopedTimeZone.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

ScopedTimeZone::ScopedTimeZone(const char* zone)
{
  const char* saved = std::getenv("TZ");
  hadZone_ = saved != nullptr;
  // Copied, because a later setenv may overwrite the text getenv points to.
  if (hadZone_)
    savedZone_ = saved;
  Set(zone);
}

ScopedTimeZone::~ScopedTimeZone()
{
  if (hadZone_)
    ::setenv("TZ", savedZone_.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

void ScopedTimeZone::Set(const char* zone)
{
  ::setenv("TZ", zone, 1);
  ::tzset();
}

std::string ZoneName::operator()(const ::testing::TestParamInfo<const char*>& info) const
{
  std::string name = info.param;
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}
