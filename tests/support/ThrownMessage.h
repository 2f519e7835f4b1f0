#pragma once
// The message of what a call throws, or "no error": for checking an error's
// exact text in one line.
#include <QString>
#include <exception>
#include <functional>

inline QString ThrownMessage(const std::function<void()>& call)
{
  try {
    call();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return QStringLiteral("no error");
}
