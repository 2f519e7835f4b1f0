#pragma once
// Stand-ins for the desktop in the notice tests: settings keys that answer
// from a list and record what was asked, a launcher that records what it was
// given, and a copy of the generated template.
#include "TWordExport.h"

#include <QFile>
#include <QString>
#include <QStringList>

inline QString OfficeKey(const char* version)
{
  return QStringLiteral("\\Software\\Microsoft\\Office\\") + QLatin1String(version) + QStringLiteral("\\Word");
}

class RecordingKeys : public TWordKeys {
public:
  explicit RecordingKeys(QStringList present = {}) : present_(std::move(present)) {}
  bool OpenKey(const QString& Key) const override
  {
    asked << Key;
    return present_.contains(Key);
  }
  void SetPresent(QStringList present) { present_ = std::move(present); }
  mutable QStringList asked;

private:
  QStringList present_;
};

class RecordingLauncher : public TDocumentLauncher {
public:
  bool Launch(const QString& FileName) override
  {
    launched << FileName;
    return answer;
  }
  QStringList launched;
  bool answer = true;
};

// An environment variable set (or, with nullptr, removed) for the life of the
// object, then put back as it was.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name_(name), had_(qEnvironmentVariableIsSet(name))
  {
    if (had_)
      saved_ = qgetenv(name);
    if (value)
      qputenv(name, value);
    else
      qunsetenv(name);
  }
  ScopedEnv(const char* name, const QString& value) : ScopedEnv(name, value.toLocal8Bit().constData()) {}
  ~ScopedEnv()
  {
    if (had_)
      qputenv(name_, saved_);
    else
      qunsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* name_;
  bool had_;
  QByteArray saved_;
};

// A shell script with this body, made executable, in folder.
inline bool WriteScript(const QString& folder, const QString& name, const QByteArray& body)
{
  QFile f(folder + u'/' + name);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return false;
  f.write("#!/bin/sh\n" + body + "\n");
  f.close();
  return QFile::setPermissions(f.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The template the build packs, copied to FileName (writable, so a test may change it).
inline bool CopyGeneratedTemplate(const QString& FileName)
{
  QFile::remove(FileName);
  return QFile::copy(QString::fromUtf8(VELTRANO_NOTICE_TEMPLATE), FileName) &&
         QFile::setPermissions(FileName, QFile::ReadOwner | QFile::WriteOwner);
}

inline QByteArray FileBytes(const QString& name)
{
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
