#pragma once
// The program's daily log: one UTF-8 text file per calendar day in "Log/"
// under the program folder, one time-stamped line per message. Writers on
// several threads never interleave within a line, and a line is on disk when
// Log returns. The log never reports its own failures.
#include <QFile>
#include <QHash>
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

  // Writes one line; nothing at all for an empty text. "%" in the text is
  // literal. A text beyond MaxLineChars is cut there, its length said: no
  // line, whatever it carries, fills the disk.
  void Log(const QString& text);
  static constexpr qsizetype MaxLineChars = 4096;
  // False when the day's file cannot be opened; a failed write only loses its line.
  bool LogFmt(const QString& text);
  // Writes the line of a failure a client can repeat at will, key naming the
  // failure and the client (its address): at most RepeatLines lines a minute
  // for one key; the first line written for it after that minute says how
  // many were left out. At most MaxRepeatKeys keys are kept: beyond them the
  // rest share one key.
  void LogRepeated(const QString& key, const QString& text);
  static constexpr int RepeatLines = 3;
  static constexpr qint64 RepeatWindowMs = 60 * 1000;
  static constexpr int MaxRepeatKeys = 1024;

  // A value a client sent (a name, a file name, a keyword, a path) as a line
  // of the log shows it: at most MaxValueChars characters, a longer one cut
  // and its length said, control characters as "?" so that a value never
  // starts a line of its own.
  static QString Outside(const QString& value);
  static constexpr qsizetype MaxValueChars = 64;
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

  struct TRepeat {
    qint64 since = 0; // the start of its minute, in milliseconds
    int written = 0;
    qint64 leftOut = 0;
  };
  std::mutex repeatLock_;
  QHash<QString, TRepeat> repeats_;
  qint64 sweptAt_ = 0;
};
