/*
 * Appends time-stamped lines to one file per calendar day, opened for the first line of the day
 * and kept open until the date changes. Log shortens a line and hands it to LogFmt, which holds
 * lock_ while it chooses the file and writes. LogRepeated counts lines per key under repeatLock_
 * and calls Log only after letting that lock go, so the two locks are never held together.
 */
#include "TLogFile.h"

#include "Clock.h"
#include "SharedState.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

TLogFile::TLogFile(const QString& folder)
{
  if (!folder.isEmpty()) {
    folder_ = folder.endsWith('/') ? folder : folder + '/';
  } else {
    QString base = DataModule::AppPath;
    if (base.isEmpty())
      base = QCoreApplication::applicationDirPath() + '/';
    folder_ = base + QStringLiteral("Log/");
  }
  prefix_ = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

TLogFile::~TLogFile()
{
  std::lock_guard guard(lock_);
  if (isOpen_)
    file_.close();
}

QString TLogFile::FileNameFor(const QDate& date) { return date.toString(QStringLiteral("yyyyMMdd")) + ".txt"; }

void TLogFile::Log(const QString& text)
{
  if (text.isEmpty())
    return;
  if (text.size() <= MaxLineChars) {
    LogFmt(text);
    return;
  }
  qsizetype keep = MaxLineChars;
  // A character outside the basic plane takes two UTF-16 units; a cut between them would leave
  // half a character, so the cut moves back by one.
  if (text.at(keep - 1).isHighSurrogate())
    --keep;
  LogFmt(text.left(keep) + QStringLiteral("…（共 %1 字）").arg(text.size()));
}

bool TLogFile::LogFmt(const QString& text)
{
  std::lock_guard guard(lock_);
  const QDateTime now = Clock::Now();
  const qint64 day = now.date().toJulianDay();
  // Any change of date closes the file, a clock set back included, because the days are compared
  // for being different, not later.
  if (isOpen_ && day != openedDay_) {
    file_.close();
    isOpen_ = false;
  }
  if (!isOpen_) {
    // The log names files and records of the school: its owner's alone,
    // whatever the umask.
    if (!QFileInfo(folder_).isDir()) {
      if (!QDir().mkpath(folder_))
        return false;
      QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    file_.setFileName(folder_ + FileNameFor(now.date()));
    const bool made = !file_.exists();
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append, QFile::ReadOwner | QFile::WriteOwner))
      return false;
    if (made)
      file_.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    isOpen_ = true;
    openedDay_ = day;
  }
  const QString line = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("  ") + text + "\r\n";
  const QByteArray bytes = line.toUtf8();
  if (file_.write(bytes) == bytes.size())
    file_.flush();
  return true;
}

void TLogFile::LogRepeated(const QString& key, const QString& text)
{
  QString line;
  {
    std::lock_guard guard(repeatLock_);
    const qint64 now = Clock::Now().toMSecsSinceEpoch();
    auto it = repeats_.find(key);
    if (it == repeats_.end()) {
      // Once a minute at most, so that a full list costs no walk per line.
      if (repeats_.size() >= MaxRepeatKeys && (now - sweptAt_ >= RepeatWindowMs || now < sweptAt_)) {
        sweptAt_ = now;
        // An entry that still owes a count of left-out lines is kept, or that number would never
        // reach the log.
        for (auto old = repeats_.begin(); old != repeats_.end();)
          old = now - old->since >= RepeatWindowMs && old->leftOut == 0 ? repeats_.erase(old) : std::next(old);
      }
      // Clients beyond what is kept count together, so that many addresses
      // together still write only a few lines a minute.
      static const QString Others = QStringLiteral("\n"); // a key no caller makes
      it = repeats_.size() < MaxRepeatKeys ? repeats_.insert(key, TRepeat{now, 0, 0}) : repeats_.find(Others);
      // The shared entry may come on top of MaxRepeatKeys, so the table holds at most 1025
      // entries.
      if (it == repeats_.end())
        it = repeats_.insert(Others, TRepeat{now, 0, 0});
    }
    TRepeat& repeat = *it;
    // A clock set back also starts a new minute; otherwise a key at its limit would stay silent
    // until the clock caught up.
    if (now - repeat.since >= RepeatWindowMs || now < repeat.since) {
      repeat.since = now;
      repeat.written = 0;
    }
    // Five failures within a minute write three lines and leave leftOut at 2; the first line after
    // that minute reports the 2 and clears it.
    if (repeat.written >= RepeatLines) {
      ++repeat.leftOut;
      return;
    }
    ++repeat.written;
    line = text;
    if (repeat.leftOut > 0)
      line += QStringLiteral("（此前同样的失败另有 %1 次未记入日志）").arg(repeat.leftOut);
    repeat.leftOut = 0;
  }
  Log(line);
}

QString TLogFile::Outside(const QString& value)
{
  qsizetype keep = std::min(value.size(), MaxValueChars);
  if (keep < value.size() && keep > 0 && value.at(keep - 1).isHighSurrogate())
    --keep;
  QString shown = value.left(keep);
  for (QChar& c : shown)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0) ||
        c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      c = QLatin1Char('?');
  if (keep < value.size())
    shown += QStringLiteral("…（共 %1 字）").arg(value.size());
  return shown;
}

void TLogFile::DeleteOldLogs()
{
  QDir dir(folder_);
  if (!dir.exists())
    return;
  const QDateTime limit = Clock::Now().addDays(-keepDays_);
  const QStringList names =
      dir.entryList({prefix_ + QStringLiteral("*.log")}, QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : names) {
    if (name.startsWith('.'))
      continue;
    QFileInfo info(dir.filePath(name));
    // Not every file system records a creation time; the last change then stands in for it.
    QDateTime created = info.birthTime();
    if (!created.isValid())
      created = info.lastModified();
    if (created <= limit)
      QFile::remove(info.absoluteFilePath());
  }
}
