#pragma once
// The errors of the notice's automation target. Every failure of filling a
// notice is one of these; the notice output logs its message and shows it.
#include <QString>
#include <stdexcept>

class EWordExport : public std::runtime_error {
public:
  explicit EWordExport(const QString& text);
  QString Message() const { return message_; }

private:
  QString message_;
};

// A template that is not there: "文件 %s 不存在".
class EFileNotExists : public EWordExport {
public:
  explicit EFileNotExists(const QString& fileName);
};

// No document is open: "文档不存在".
class ENoActiveDocument : public EWordExport {
public:
  ENoActiveDocument();
};
