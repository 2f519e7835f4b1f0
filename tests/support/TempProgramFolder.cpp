/*
 * Points the shared AppPath and DBKey at a temporary folder and a random key, then restores both;
 * dir_ deletes the folder only after the destructor's body has run.
 */
#include "TempProgramFolder.h"

#include "SharedState.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

TempProgramFolder::TempProgramFolder()
{
  path_ = dir_.path() + "/";
  QDir(path_).mkpath("Database");
  QDir(path_).mkpath("Log");
  key_ = RandomKey();
  savedAppPath_ = DataModule::AppPath;
  savedKey_ = DataModule::DBKey;
  DataModule::AppPath = path_;
  DataModule::DBKey = key_;
}

TempProgramFolder::~TempProgramFolder()
{
  DataModule::AppPath = savedAppPath_;
  DataModule::DBKey = savedKey_;
}

QStringList TempProgramFolder::LogLines() const
{
  QStringList lines;
  for (const QString& name : QDir(File("Log")).entryList({"*.txt"}, QDir::Files, QDir::Name)) {
    QFile f(File("Log/" + name));
    // A file that cannot be opened adds no lines and reports nothing.
    if (f.open(QIODevice::ReadOnly))
      lines += QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
  }
  return lines;
}

QString TempProgramFolder::RandomKey()
{
  QString key;
  // Each round gives exactly 16 digits: 0xab is padded to 00000000000000ab, so four rounds make
  // 64.
  for (int i = 0; i < 4; ++i)
    key += QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
  return key;
}
