#include "TLogFile.h"

#include "Clock.h"
#include "SharedState.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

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
  LogFmt(text);
}

bool TLogFile::LogFmt(const QString& text)
{
  std::lock_guard guard(lock_);
  const QDateTime now = Clock::Now();
  const qint64 day = now.date().toJulianDay();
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
    QDateTime created = info.birthTime();
    if (!created.isValid())
      created = info.lastModified();
    if (created <= limit)
      QFile::remove(info.absoluteFilePath());
  }
}
