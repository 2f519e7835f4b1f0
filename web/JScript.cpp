/*
 * Turns the script built into the program's resources into a GBK file on disk, and empties that
 * file again.
 */
#include "JScript.h"

#include "GbkCodec.h"
#include "SharedState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

QString ScriptText()
{
  QFile file(QStringLiteral(":/web/script/inc.js"));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  // Line ends become LF first and CR LF last, so a CR LF in the resource does not end up as CR CR
  // LF.
  QString text = QString::fromUtf8(file.readAll());
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  while (text.endsWith(QLatin1Char('\n')))
    text.chop(1);
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return text;
}

QString ScriptFileName() { return DataModule::AppPath + QStringLiteral("Web/Template/Default/inc"); }

void SaveScriptFile()
{
  QFile file(ScriptFileName());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("Cannot create file \"" + ScriptFileName().toStdString() +
                             "\": " + file.errorString().toStdString());
  const QByteArray bytes = Gbk::Encode(ScriptText() + QStringLiteral("\r\n"));
  // Writes are buffered, so an error such as a full disk may show only at the flush.
  if (file.write(bytes) != bytes.size() || !file.flush())
    throw std::runtime_error("Cannot write file \"" + ScriptFileName().toStdString() + "\"");
}

void ClearScriptFile()
{
  // With an empty AppPath the name would be relative to the working directory.
  if (DataModule::AppPath.isEmpty() || !QFileInfo(ScriptFileName()).absoluteDir().exists())
    return;
  QFile file(ScriptFileName());
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.close();
}
