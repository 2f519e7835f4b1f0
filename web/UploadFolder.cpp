#include "UploadFolder.h"

#include "EscapeDecoder.h"
#include "GbkCodec.h"
#include "SharedState.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace UploadFolder {

QString Path() { return DataModule::AppPath + QStringLiteral("Upload/"); }

QString StoredName(const QByteArray& SentName)
{
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString name = utf8.decode(SentName);
  if (utf8.hasError())
    name = Gbk::Decode(SentName);
  const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  name = name.mid(slash + 1);
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    return {};
  return EscapeDecoder::HasControlCharacter(name) ? QString() : name;
}

bool StoreNew(const QString& Name, const QByteArray& Bytes)
{
  if (Name.isEmpty() || !QDir().mkpath(Path()))
    return false;
  QFile file(Path() + Name);
  // NewOnly creates exclusively (O_EXCL): an existing file, or a link in its
  // place, makes the open fail instead of being written through.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    return false;
  const bool written = file.write(Bytes) == Bytes.size() && file.flush();
  file.close();
  if (!written || file.error() != QFileDevice::NoError) {
    file.remove();
    return false;
  }
  return true;
}

} // namespace UploadFolder
