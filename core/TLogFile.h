#pragma once
// The program's daily log: one UTF-8 text file per calendar day in "Log/"
// under the program folder, one time-stamped line per message. Writers on
// several threads never interleave within a line, and a line is on disk when
// Log returns. The log never reports its own failures.
#include <QFile>
#include <QString>
#include <QTextStream>
#include <mutex>

class TLogFile {
public:
  // folder: where the daily files go; empty means "Log/" under the program folder.
  explicit TLogFile(const QString& folder = QString());
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Writes one line; nothing at all for an empty text. "%" in the text is literal.
  void Log(const QString& text);
  // False when the day's file cannot be opened; a failed write only loses its line.
  bool LogFmt(const QString& text);
  int KeepDays() const { return keepDays_; }
  QString Folder() const { return folder_; }
  QString Prefix() const { return prefix_; }
  // Removes old "<prefix>*.log" files of an earlier naming; the daily ".txt" files stay.
  void DeleteOldLogs();

  // The daily file name for a date, e.g. "20260503.txt".
  static QString FileNameFor(const QDate& date);

private:
  int keepDays_ = 31;
  QString folder_;
  QString prefix_;
  std::mutex lock_;
  QFile file_;
  bool isOpen_ = false;
  qint64 openedDay_ = 0;
};
