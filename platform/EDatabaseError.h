#pragma once
// A misuse of a cached dataset (a write in browse state, to a read-only field
// or to a read-only dataset, an unknown field name, a text that is no value).
#include <QString>
#include <stdexcept>

class EDatabaseError : public std::runtime_error {
public:
  explicit EDatabaseError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString Message() const { return message_; }

private:
  QString message_;
};
