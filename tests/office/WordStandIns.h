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
