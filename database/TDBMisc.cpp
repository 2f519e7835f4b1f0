/*
 * Fills a small SQLite database with web page templates embedded in the program as Qt resources,
 * and hands them back by file name. CreateTables first has BuildDataList turn the pages into
 * insert statements and runs the schema only when none is missing, so a missing template leaves
 * the database untouched. LoadTemplate later reads the stored copies, not the embedded ones.
 */
#include "TDBMisc.h"

#include "Clock.h"
#include "DBData.h"
#include "DateTime.h"
#include "SQLite3Utils.h"

#include <QFile>

namespace {

// The date the template set was made.
const QString TemplateDate = QStringLiteral("julianday('2016-03-09')");

} // namespace

QStringList TDBMisc::PageFileNames()
{
  return {"Default.htm", "Login.htm", "InstrumentInOut.htm", "ApplyExperiment.htm", "About.htm"};
}

QString TDBMisc::BuiltInTemplate(const QString& fileName)
{
  // The match is exact and case-sensitive, so only a listed name becomes part of a resource path;
  // "default.htm" gives an empty text.
  if (!PageFileNames().contains(fileName))
    return QString();
  QFile file(QStringLiteral(":/database/templates/") + fileName);
  if (!file.open(QIODevice::ReadOnly))
    return QString();
  // The pages go out with CR LF line ends whatever the checkout did to the files.
  QString text = QString::fromUtf8(file.readAll());
  // Existing CR LF pairs are folded to LF first; otherwise the next step would turn each of them
  // into CR CR LF.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return text;
}

QStringList TDBMisc::SchemaList()
{
  return {QStringLiteral("drop table if exists DBVersion;"),
          QStringLiteral("CREATE TABLE [DBVersion] ([DBVersionID] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,"
                         "[Name] VARCHAR(20) NOT NULL,[MainVersion] INTEGER NOT NULL,[SubVersion] INTEGER NOT NULL,"
                         "[UpdateDate] REAL NOT NULL);"),
          QStringLiteral("drop table if exists WebPage;"),
          QStringLiteral("CREATE TABLE [WebPage] ([WebPageID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,"
                         "[TemplateName] NVARCHAR(20) NOT NULL,[Filename] NVARCHAR(50) NOT NULL,"
                         "[Content] TEXT NULL,[CreateDate] REAL NOT NULL);")};
}

QString TDBMisc::VersionRowSQL()
{
  const double julian = DateTimeToJulianDay(DateTime::FromQDateTime(Clock::Now()));
  return QStringLiteral("insert into DBVersion(Name,MainVersion,SubVersion,UpdateDate) values('Misc',1,0,%1);")
      .arg(QString::number(julian, 'f', 8));
}

bool TDBMisc::BuildDataList(QStringList& statements, QStringList& problems)
{
  // The caller's list may already hold entries, so only growth counts as failure: 2 before and 2
  // after is success.
  const qsizetype before = problems.size();
  statements << VersionRowSQL();
  for (const QString& page : PageFileNames()) {
    const QString content = BuiltInTemplate(page);
    if (content.isEmpty()) {
      problems << page;
      continue;
    }
    // TemplateDate goes in unquoted because it is an SQL expression, which SQLite evaluates on
    // insertion to 2457456.5.
    statements << QStringLiteral("insert into WebPage(TemplateName,Filename,Content,CreateDate) values(") +
                      DBData::SqlText(QStringLiteral("Default")) + QLatin1Char(',') + DBData::SqlText(page) +
                      QLatin1Char(',') + DBData::SqlText(content) + QLatin1Char(',') + TemplateDate +
                      QStringLiteral(");");
  }
  return problems.size() == before;
}

bool TDBMisc::CreateTables()
{
  QStringList data;
  QStringList problems;
  if (!BuildDataList(data, problems)) {
    // A page without its template would go out empty; the file must be made anew.
    Log(QStringLiteral("网页模板缺失：") + problems.join(QStringLiteral(", ")));
    return false;
  }
  return CreateTables(data);
}

bool TDBMisc::CreateTables(const QStringList& dataList) { return ExecSchemaAndData(SchemaList(), dataList); }

QString TDBMisc::LoadTemplate(const QString& fileName)
{
  // SQLite ignores case in column names, so FileName finds Filename, but the compared value must
  // match in case.
  return GetString(QStringLiteral("select Content from WebPage where TemplateName='Default' and FileName=? limit 1;"),
                   true, {fileName});
}
