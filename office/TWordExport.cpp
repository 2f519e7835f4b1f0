#include "TWordExport.h"

#include "DocxDocument.h"
#include "SharedState.h"
#include "TLogFile.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>

namespace {

const QString DocxMimeType = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");

// A desktop query is waited for until it ends: on a slow or busy desktop it
// may take seconds, and its late answer is still the answer (taking it as
// "none" would tell the user the desktop cannot open the notice). Only one
// still running after this long is taken as hung: the window waits with it.
constexpr int ToolHangMs = 10000;

// The output of a short desktop tool, empty when it cannot be run, fails or hangs.
QString ToolAnswer(const QString& program, const QStringList& arguments)
{
  if (program.isEmpty())
    return {};
  QProcess tool;
  tool.start(program, arguments);
  if (!tool.waitForFinished(ToolHangMs)) {
    tool.kill();
    tool.waitForFinished(1000);
    return {};
  }
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
    return {};
  return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

void LogLine(const QString& text)
{
  if (DataModule::LogFile)
    DataModule::LogFile->Log(text);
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

QString DefaultDocxApplication(const QStringList& SearchPath)
{
  const QString answer = ToolAnswer(QStandardPaths::findExecutable(QStringLiteral("xdg-mime"), SearchPath),
                                    {QStringLiteral("query"), QStringLiteral("default"), DocxMimeType});
  // Only the first line names the program; anything else is no answer.
  const QString first = answer.section(u'\n', 0, 0).trimmed();
  return first.endsWith(QStringLiteral(".desktop")) ? first : QString();
}

TDesktopWordKeys::TDesktopWordKeys(QStringList SearchPath, std::function<bool()> HasDefaultApplication)
    : searchPath_(std::move(SearchPath)), hasDefaultApplication_(std::move(HasDefaultApplication))
{
  if (!hasDefaultApplication_)
    hasDefaultApplication_ = [] { return !DefaultDocxApplication().isEmpty(); };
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

TDesktopLauncher::TDesktopLauncher(QStringList SearchPath, int AnswerWait)
    : searchPath_(std::move(SearchPath)), answerWaitMs_(AnswerWait)
{
}

bool TDesktopLauncher::Launch(const QString& FileName)
{
  if (DefaultDocxApplication(searchPath_).isEmpty())
    return false;
  const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"), searchPath_);
  if (program.isEmpty())
    return false;
  auto opener = std::make_unique<QProcess>();
  opener->setProgram(program);
  opener->setArguments({FileName});
  opener->setStandardInputFile(QProcess::nullDevice());
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  opener->start();
  // Its start always ends, in the program running or failing to: a slow one
  // is no failure.
  if (!opener->waitForStarted(ToolHangMs))
    return false;
  if (opener->waitForFinished(answerWaitMs_))
    return opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
  // Still running: let go of it without ending it (a process object that is
  // destroyed kills what it runs); it frees itself once it ends.
  QProcess* running = opener.release();
  QObject::connect(running, &QProcess::finished, running, [running, FileName](int code, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || code != 0)
      LogLine(QStringLiteral("文档 %1 的打开程序以错误结束（%2）").arg(FileName).arg(code));
    running->deleteLater();
  });
  return true;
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

QStringList TWordExport::TempFolderCandidates() const
{
  if (!tempFolder_.isEmpty())
    return {tempFolder_};
  QStringList folders;
  const QString system = qEnvironmentVariable("TMPDIR");
  if (!system.isEmpty())
    folders << system;
  if (!folders.contains(QStringLiteral("/tmp")))
    folders << QStringLiteral("/tmp");
  return folders;
}

QString TWordExport::TempFolder() const { return WritableFolder(TempFolderCandidates()); }

QString TWordExport::WritableFolder(const QStringList& Folders, QStringList* Problems)
{
  for (const QString& folder : Folders) {
    const QString shown = QDir::toNativeSeparators(folder);
    QString problem;
    if (!QDir::isAbsolutePath(folder)) {
      problem = QStringLiteral("临时文件夹 \"%1\" 不是绝对路径").arg(shown);
    } else if (!QFileInfo(folder).isDir()) {
      problem = QStringLiteral("临时文件夹 \"%1\" 不存在").arg(shown);
    } else {
      // Only a file made there tells: rights, a read-only mount and a full
      // disk all show as a folder that cannot be written.
      QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".Temp.XXXXXX")));
      if (probe.open())
        return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
      problem = QStringLiteral("临时文件夹 \"%1\" 无法写入").arg(shown);
    }
    if (Problems)
      *Problems << problem;
  }
  return {};
}

void TWordExport::OpenTemplate(const QString& FileName)
{
  if (opened_)
    return;
  if (!QFileInfo(FileName).isFile())
    throw EFileNotExists(FileName);
  QByteArray bytes;
  {
    QFile source(FileName);
    if (!source.open(QIODevice::ReadOnly))
      throw EWordExport(QStringLiteral("模板文件 \"%1\" 无法读取。").arg(FileName));
    bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
      throw EWordExport(QStringLiteral("模板文件 \"%1\" 无法读取。").arg(FileName));
  }
  QStringList problems;
  const QString folderPath = WritableFolder(TempFolderCandidates(), &problems);
  if (folderPath.isEmpty())
    throw EWordExport(QStringLiteral("通知单无法生成：%1。").arg(problems.join(QStringLiteral("；"))));
  const QDir folder(folderPath);
  QString target;
  for (int number = 0; number <= MaxCopyNumber && target.isEmpty(); ++number) {
    const QString name = CopyName(number);
    const QFileInfo existing(folder.filePath(name));
    // A folder or the like under the name can never be replaced by a file.
    if (HeldOpen(folder, name) || (existing.exists() && !existing.isFile()))
      continue;
    target = existing.filePath();
  }
  if (target.isEmpty())
    throw EWordExport(QStringLiteral("模板文件 \"%1\" 无法复制到临时文件夹 %2：Temp.docx 至 Temp(%3).docx 都在使用中。")
                          .arg(FileName, QDir::toNativeSeparators(folder.path()))
                          .arg(MaxCopyNumber));

  // Filled under a name of its own, so the earlier notice under the target's
  // name is kept until the new one is complete. The copy is the user's to
  // edit and ours to fill, whatever the template's mode, and no one else's to
  // read in a temporary folder that others share (made owner-only).
  QTemporaryFile work(folder.filePath(QStringLiteral(".Temp.docx.XXXXXX")));
  work.setAutoRemove(false);
  const bool written = work.open() && work.write(bytes) == bytes.size() && work.flush();
  const QString workName = work.fileName();
  work.close();
  if (!written) {
    if (!workName.isEmpty())
      QFile::remove(workName);
    throw EWordExport(
        QStringLiteral("通知单无法生成：临时文件夹 \"%1\" 无法写入。").arg(QDir::toNativeSeparators(folder.path())));
  }
  QFile::setPermissions(workName, QFile::ReadOwner | QFile::WriteOwner);
  try {
    document_ = std::make_unique<DocxDocument>(workName);
  } catch (const EWordExport&) {
    QFile::remove(workName);
    throw EWordExport(QStringLiteral("模板文件 \"%1\" 已损坏，不是可以填写的 Word 文档。").arg(FileName));
  }
  templateFile_ = FileName;
  workFile_ = workName;
  documentFile_ = target;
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
    throw EWordExport(
        QStringLiteral("通知单已保存为 %1，但无法打开：桌面没有设置打开 .docx 文档的默认程序。请手动打开该文件。")
            .arg(QDir::toNativeSeparators(documentFile_)));
}

void TWordExport::DiscardWorkFile()
{
  if (!workFile_.isEmpty())
    QFile::remove(workFile_);
  workFile_.clear();
}

void TWordExport::Complete()
{
  DocxDocument& document = Document();
  const QString shownFolder = QDir::toNativeSeparators(QFileInfo(documentFile_).absolutePath());
  try {
    document.Save();
  } catch (const EWordExport&) {
    if (workFile_.isEmpty())
      throw EWordExport(QStringLiteral("通知单 %1 无法写入临时文件夹 \"%2\"。")
                            .arg(QDir::toNativeSeparators(documentFile_), shownFolder));
    DiscardWorkFile();
    document_.reset();
    opened_ = false;
    throw EWordExport(QStringLiteral("通知单无法写入临时文件夹 \"%1\"。").arg(shownFolder));
  }
  if (workFile_.isEmpty())
    return; // in place already: a later save rewrites the copy there
  // rename replaces the earlier notice in one step; QFile::rename would not replace it.
  if (std::rename(QFile::encodeName(workFile_).constData(), QFile::encodeName(documentFile_).constData()) != 0) {
    DiscardWorkFile();
    document_.reset();
    opened_ = false;
    throw EWordExport(QStringLiteral("通知单无法保存为 %1。").arg(QDir::toNativeSeparators(documentFile_)));
  }
  document.MovedTo(documentFile_);
  workFile_.clear();
}

void TWordExport::ShowDocument()
{
  WaitCursor wait;
  Complete();
  if (WordVisible)
    Launch();
}

void TWordExport::CloseWord(bool Quit, bool SaveChanges)
{
  // Letting go never fails: a document that cannot be saved now is simply dropped.
  if (opened_ && document_ && SaveChanges) {
    try {
      Complete();
    } catch (const EWordExport&) {
    }
  }
  // A copy never completed is no notice: the earlier one under its name stays.
  DiscardWorkFile();
  document_.reset();
  opened_ = false;
}

void TWordExport::ActivateWord()
{
  Document();
  WordVisible = true;
  Complete();
  Launch();
}
