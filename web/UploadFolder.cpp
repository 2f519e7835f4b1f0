#include "UploadFolder.h"

#include "EscapeDecoder.h"
#include "GbkCodec.h"
#include "SharedState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace UploadFolder {

namespace {

const QString TemporaryPrefix = QStringLiteral(".~upload-");

QString TemporaryName()
{
  return TemporaryPrefix + QString::number(QRandomGenerator::system()->generate64(), 16) + QStringLiteral(".part");
}

} // namespace

QString Path() { return DataModule::AppPath + QStringLiteral("Upload/"); }

bool IsTemporaryName(const QString& Name) { return Name.startsWith(TemporaryPrefix); }

QString StoredName(const QByteArray& SentName)
{
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString name = utf8.decode(SentName);
  if (utf8.hasError())
    name = Gbk::Decode(SentName);
  const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  name = name.mid(slash + 1);
  // A name of dots and blanks alone ("", ".", "..", "...", "   ") names no
  // file one could tell apart or open again: refused like the empty name.
  const bool nothingToName =
      std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == QLatin1Char('.') || c.isSpace(); });
  if (nothingToName || IsTemporaryName(name))
    return {};
  return EscapeDecoder::HasControlCharacter(name) ? QString() : name;
}

TStore StoreNew(const QString& Name, const QByteArray& Bytes)
{
  if (Name.isEmpty() || IsTemporaryName(Name))
    return TStore::Taken;
  // Uploads are the staff's files: the folder and each file are the owner's
  // alone, whatever the umask, also when the folder went away meanwhile.
  constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  // Two uploads at once may both find the folder missing: the one whose
  // mkdir loses the race finds it made and goes on.
  if (!QFileInfo::exists(Path()) && !QDir().mkdir(Path(), OwnerOnly | QFileDevice::ExeOwner) &&
      !QFileInfo(Path()).isDir())
    return TStore::Failed;
  const QString target = Path() + Name;
  if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
    return TStore::Taken;

  QFile file(Path() + TemporaryName());
  // NewOnly creates exclusively (O_EXCL): a file or a link in its place makes
  // the open fail instead of being written through.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly))
    return TStore::Failed;
  bool written = file.write(Bytes) == Bytes.size() && file.flush();
  // On disk before it takes its name, so the name never stands for less.
  written = written && ::fsync(file.handle()) == 0;
  file.close();
  if (!written || file.error() != QFileDevice::NoError) {
    file.remove();
    return TStore::Failed;
  }
  // A hard link takes the name only when it is free, at once; a file that
  // took it meanwhile stays.
  const QByteArray from = QFile::encodeName(file.fileName());
  const int linked = ::link(from.constData(), QFile::encodeName(target).constData());
  const int error = errno;
  file.remove();
  if (linked == 0)
    return TStore::Stored;
  return error == EEXIST ? TStore::Taken : TStore::Failed;
}

void RemoveLeftovers()
{
  QDir folder(Path());
  if (!folder.exists())
    return;
  for (const QString& name : folder.entryList({TemporaryPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
    folder.remove(name);
}

} // namespace UploadFolder
