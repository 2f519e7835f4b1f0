/*
 * Keeps a record's file in a folder under the record's key and opens it on request.
 * IsRecordFileName is the single test of ownership: deleting, replacing and opening all go through
 * it, so a change there also changes which files get removed. ReplaceRecordFile copies to a
 * temporary name, lets the caller's check read that copy, clears the record's other files and
 * renames last. Copying and opening are functions taken from DialogFactory, and either may be
 * unset.
 */
#include "AttachmentFiles.h"

#include "SharedState.h"
#include "TDialogFactory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <exception>

namespace {

// Types a desktop opener would run instead of show.
const QSet<QString>& RunnableSuffixes()
{
  // Entries are lower case and without the dot, the form in which OpenRecordFile looks them up.
  static const QSet<QString> suffixes = {
      QStringLiteral("exe"),     QStringLiteral("com"),  QStringLiteral("bat"),      QStringLiteral("cmd"),
      QStringLiteral("scr"),     QStringLiteral("pif"),  QStringLiteral("msi"),      QStringLiteral("vbs"),
      QStringLiteral("vbe"),     QStringLiteral("js"),   QStringLiteral("jse"),      QStringLiteral("wsf"),
      QStringLiteral("wsh"),     QStringLiteral("ps1"),  QStringLiteral("hta"),      QStringLiteral("lnk"),
      QStringLiteral("sh"),      QStringLiteral("bash"), QStringLiteral("csh"),      QStringLiteral("zsh"),
      QStringLiteral("ksh"),     QStringLiteral("py"),   QStringLiteral("pyw"),      QStringLiteral("pl"),
      QStringLiteral("rb"),      QStringLiteral("php"),  QStringLiteral("jar"),      QStringLiteral("desktop"),
      QStringLiteral("run"),     QStringLiteral("bin"),  QStringLiteral("appimage"), QStringLiteral("elf"),
      QStringLiteral("so"),      QStringLiteral("deb"),  QStringLiteral("rpm"),      QStringLiteral("out"),
      QStringLiteral("command"), QStringLiteral("app"),  QStringLiteral("reg"),      QStringLiteral("cpl"),
      QStringLiteral("dll"),     QStringLiteral("url")};
  return suffixes;
}

QString Suffix(const QString& name)
{
  // Keeps the dot: "plan.tar.gz" gives ".gz", and "plan" gives nothing.
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

// AppPath must end in a slash, since the folder is appended as it stands.
QString SeatFolder() { return DataModule::AppPath + QStringLiteral("Web/Attachment/Seat/"); }

QString StaffPhotoFolder() { return DataModule::AppPath + QStringLiteral("Web/Attachment/Staff/"); }

bool IsRecordFileName(const QString& Name, int ID)
{
  if (ID <= 0)
    return false;
  const QString key = QString::number(ID);
  if (Name == key)
    return true;
  // The dot is part of the comparison, so key 12 does not claim "123.xls".
  if (!Name.startsWith(key + u'.'))
    return false;
  const QString ext = Name.mid(key.size() + 1);
  // For key 12, "12.xls" passes; "12.", "12.a.xls" and "12.a/b" do not.
  return !ext.isEmpty() && !ext.contains(u'.') && !ext.contains(u'/');
}

void DeleteRecordFiles(const QString& Folder, int ID)
{
  if (Folder.isEmpty() || ID <= 0)
    return;
  const QDir dir(Folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (IsRecordFileName(name, ID))
      QFile::remove(dir.filePath(name));
}

bool ReplaceRecordFile(const QString& Source, const QString& Folder, int ID,
                       const std::function<QString(const QString& copy)>& Check, QString& NewName, QString& Error)
{
  Error.clear();
  if (Folder.isEmpty() || ID <= 0) {
    Error = QStringLiteral("没有附件文件夹或记录。");
    return false;
  }
  QDir dir(Folder);
  if (!dir.exists() && !dir.mkpath(QStringLiteral("."))) {
    Error = QStringLiteral("无法创建文件夹 \"%1\"").arg(Folder);
    return false;
  }
  // For key 12, "plan.xls" becomes "12.xls", copied first as "~part-12.xls".
  const QString name = QString::number(ID) + Suffix(QFileInfo(Source).fileName());
  // The temporary name never looks like a record's file, so no clean-up of
  // this or another record takes it for one; it keeps the extension, which
  // decides how a check reads it.
  const QString temp = dir.filePath(QStringLiteral("~part-") + name);
  // Clears a copy that an interrupted run may have left.
  QFile::remove(temp);
  try {
    TDialogFactory& factory = DialogFactory();
    // Thrown rather than returned, so that it shares the clean-up and error text of a failed copy.
    if (!factory.CopyFile)
      throw std::runtime_error("no file copy installed");
    factory.CopyFile(Source, temp);
  } catch (const std::exception& e) {
    QFile::remove(temp);
    Error = QString::fromUtf8(e.what());
    return false;
  }
  if (Check) {
    Error = Check(temp);
    if (!Error.isEmpty()) {
      QFile::remove(temp);
      return false;
    }
  }
  // A file already called name is skipped, because the rename takes its place: with a new
  // "12.xls", "12.doc" is removed here and the old "12.xls" stays until then.
  for (const QString& old : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (IsRecordFileName(old, ID) && old != name)
      QFile::remove(dir.filePath(old));
  // rename() replaces an existing file of the same name in one step.
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(dir.filePath(name)).constData()) != 0) {
    QFile::remove(temp);
    Error = QStringLiteral("无法写入文件 \"%1\"").arg(dir.filePath(name));
    return false;
  }
  NewName = name;
  return true;
}

bool OpenRecordFile(const QString& Folder, const QString& FileName, int ID)
{
  if (Folder.isEmpty() || !IsRecordFileName(FileName, ID))
    return false;
  // The suffix of "12.EXE" is ".EXE"; without its dot and in lower case it matches "exe".
  if (RunnableSuffixes().contains(Suffix(FileName).mid(1).toLower()))
    return false;
  const QFileInfo info(QDir(Folder).filePath(FileName));
  // isFile follows links, so links are refused separately.
  if (!info.isFile() || info.isSymLink() || info.isExecutable())
    return false;
  // Both sides are resolved, so a link in the path to Folder itself does not make the comparison
  // fail; an empty result means the folder does not exist.
  const QString folder = QFileInfo(Folder).canonicalFilePath();
  if (folder.isEmpty() || info.canonicalPath() != folder)
    return false;
  TDialogFactory& factory = DialogFactory();
  if (!factory.OpenFile)
    return false;
  factory.OpenFile(info.canonicalFilePath());
  return true;
}
