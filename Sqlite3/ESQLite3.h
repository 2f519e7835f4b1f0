#pragma once
// The one error of the SQLite layer. It carries SQLite's result code (0 when
// raised from a plain message) and SQLite's message or the plain text.
#include <QString>
#include <stdexcept>

class ESQLite3 : public std::runtime_error {
public:
  ESQLite3(int code, const QString& text);
  explicit ESQLite3(int code);
  explicit ESQLite3(const QString& text);

  int ErrorCode() const { return code_; }
  QString ErrorMessage() const { return errorMessage_; }
  QString Message() const { return message_; }

private:
  int code_ = 0;
  QString errorMessage_;
  QString message_;
};

// The file errors of a connect or create, kept apart so a caller can tell a
// missing or unreadable file from a database error.
class EFOpenError : public ESQLite3 {
public:
  explicit EFOpenError(const QString& fullPath);
};

class EFCreateError : public ESQLite3 {
public:
  explicit EFCreateError(const QString& fullPath);
};

// The message of any exception the database layer may see, for the log.
QString ExceptionMessage(const std::exception& e);
