#include "TWordExport.h"

#include "DocxDocument.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString DocxMimeType = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");

bool XdgNamesDefaultApplication()
{
  const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (program.isEmpty())
    return false;
  QProcess query;
  query.start(program, {QStringLiteral("query"), QStringLiteral("default"), DocxMimeType});
  if (!query.waitForFinished(3000)) {
    query.kill();
    query.waitForFinished(1000);
    return false;
  }
  return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
         QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed().endsWith(QStringLiteral(".desktop"));
}

// The hourglass for the duration of a call, where there is a screen at all.
class WaitCursor {
public:
  WaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
  {
    if (shown_)
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor()
  {
    if (shown_)
      QGuiApplication::restoreOverrideCursor();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

private:
  bool shown_;
};

QString CopyName(int number)
{
  return number == 0 ? QStringLiteral("Temp.docx") : QStringLiteral("Temp(%1).docx").arg(number);
}

// The lock files LibreOffice and Word leave beside a document they hold open.
bool HeldOpen(const QDir& folder, const QString& name)
{
  return QFileInfo::exists(folder.filePath(QStringLiteral(".~lock.") + name + u'#')) ||
         QFileInfo::exists(folder.filePath(QStringLiteral("~$") + name));
}

} // namespace

const QStringList TDesktopWordKeys::WordProcessors = {
    QStringLiteral("soffice"), QStringLiteral("libreoffice"), QStringLiteral("lowriter"),
    QStringLiteral("abiword"), QStringLiteral("wps"),         QStringLiteral("onlyoffice-desktopeditors")};

TDesktopWordKeys::TDesktopWordKeys(QStringList SearchPath, std::function<bool()> HasDefaultApplication)
    : searchPath_(std::move(SearchPath)), hasDefaultApplication_(std::move(HasDefaultApplication))
{
  if (!hasDefaultApplication_)
    hasDefaultApplication_ = XdgNamesDefaultApplication;
}

bool TDesktopWordKeys::CanOpenDocuments() const
{
  for (const QString& name : WordProcessors)
    if (!QStandardPaths::findExecutable(name, searchPath_).isEmpty())
      return true;
  return hasDefaultApplication_();
}

bool TDesktopWordKeys::OpenKey(const QString& Key) const
{
  return Key == QLatin1String(WordVersionKeys[0].Key) && CanOpenDocuments();
}

bool TDesktopLauncher::Launch(const QString& FileName)
{
  return QDesktopServices::openUrl(QUrl::fromLocalFile(FileName));
}

const TWordVersionKey WordVersionKeys[6] = {
    {"\\Software\\Microsoft\\Office\\14.0\\Word", 14}, {"\\Software\\Microsoft\\Office\\12.0\\Word", 12},
    {"\\Software\\Microsoft\\Office\\11.0\\Word", 11}, {"\\Software\\Microsoft\\Office\\10.0\\Word", 10},
    {"\\Software\\Microsoft\\Office\\9.0\\Word", 9},   {"\\Software\\Microsoft\\Office\\8.0\\Word", 8}};

int GetWordVersion(const TWordKeys& Keys)
{
  for (const TWordVersionKey& key : WordVersionKeys)
    if (Keys.OpenKey(QLatin1String(key.Key)))
      return key.Version;
  return 0;
}

TWordExport::TWordExport() = default;

TWordExport::~TWordExport() = default;

void TWordExport::Reset(bool Full)
{
  if (!Full)
    return;
  WordVisible = true;
  ConnectTo = TConnectTo::ctNewWord;
  Filename.clear();
}

int TWordExport::DetectWordVersion()
{
  wordVersion_ = GetWordVersion(*keys_);
  return wordVersion_;
}

void TWordExport::SetKeys(const TWordKeys* keys) { keys_ = keys ? keys : &desktopKeys_; }

void TWordExport::SetLauncher(TDocumentLauncher* launcher) { launcher_ = launcher ? launcher : &desktopLauncher_; }

QString TWordExport::TempFolder() const { return tempFolder_.isEmpty() ? QDir::tempPath() : tempFolder_; }

void TWordExport::OpenTemplate(const QString& FileName)
{
  if (opened_)
    return;
  if (!QFileInfo(FileName).isFile())
    throw EFileNotExists(FileName);
  {
    QFile source(FileName);
    if (!source.open(QIODevice::ReadOnly))
      throw EWordExport(QStringLiteral("模板文件 \"%1\" 无法读取。").arg(FileName));
  }
  const QDir folder(TempFolder());
  QString copy;
  for (int number = 0; number <= MaxCopyNumber && copy.isEmpty(); ++number) {
    const QString name = CopyName(number);
    if (HeldOpen(folder, name))
      continue;
    const QString target = folder.filePath(name);
    if (QFileInfo::exists(target) && !QFile::remove(target))
      continue;
    if (!QFile::copy(FileName, target))
      continue;
    // The copy is the user's to edit and ours to fill, whatever the template's
    // mode, and no one else's to read in a temporary folder that others share.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    copy = target;
  }
  if (copy.isEmpty())
    throw EWordExport(QStringLiteral("模板文件 \"%1\" 无法复制到临时文件夹 %2：Temp.docx 至 Temp(%3).docx 都在使用中。")
                          .arg(FileName, QDir::toNativeSeparators(folder.path()))
                          .arg(MaxCopyNumber));
  document_ = std::make_unique<DocxDocument>(copy);
  documentFile_ = copy;
  opened_ = true;
}

DocxDocument& TWordExport::Document()
{
  if (!opened_ || !document_)
    throw ENoActiveDocument();
  return *document_;
}

void TWordExport::ReplaceFirst(const QString& FindText, const QString& Value)
{
  Document().Replace(FindText, Value, false);
}

void TWordExport::ReplaceAll(const QString& FindText, const QString& Value)
{
  Document().Replace(FindText, Value, true);
}

void TWordExport::Launch()
{
  if (!launcher_->Launch(documentFile_))
    throw EWordExport(QStringLiteral("文档 %1 无法打开：桌面没有能打开 .docx 文档的程序。").arg(documentFile_));
}

void TWordExport::ShowDocument()
{
  WaitCursor wait;
  Document().Save();
  if (WordVisible)
    Launch();
}

void TWordExport::CloseWord(bool Quit, bool SaveChanges)
{
  // Letting go never fails: a document that cannot be saved now is simply dropped.
  if (opened_ && document_ && SaveChanges) {
    try {
      document_->Save();
    } catch (const EWordExport&) {
    }
  }
  document_.reset();
  opened_ = false;
}

void TWordExport::ActivateWord()
{
  DocxDocument& document = Document();
  WordVisible = true;
  document.Save();
  Launch();
}
