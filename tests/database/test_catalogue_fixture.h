#pragma once
// One freshly created standard database per test program, shared by its tests:
// the catalogue blocks of every data file that is there, in build order. A
// missing or malformed data file fails the tests that need it, naming the file.
#include "DBData.h"
#include "SharedState.h"
#include "TDBStandard.h"
#include "TempProgramFolder.h"
#include "TestLog.h"
#include "TextChecks.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

// Texts in failure messages as text, not as code units.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace catalogue {

class CatalogueFile {
public:
  static CatalogueFile*& Instance()
  {
    static CatalogueFile* instance = nullptr;
    return instance;
  }

  CatalogueFile()
  {
    QStringList list{TDBStandard::VersionRowSQL()};
    for (const DBData::TBuildStep& step : DBData::BuildOrder())
      for (const DBData::TDataFile& file : step.Files) {
        if (!DBData::DataFileExists(file.Name)) {
          missing_ << file.Name;
          continue;
        }
        QStringList problems;
        list += DBData::SeedFile(file.Name, &problems);
        if (!problems.isEmpty())
          problems_ << problems;
      }
    statements_ = list;
    db_ = std::make_unique<TDBStandard>(folder_.File("Database/Standard.db"), folder_.Key(), "MutexStandard", 1000);
    created_ = db_->CreateTables(list);
  }

  TDBStandard& DB() { return *db_; }
  bool Created() const { return created_; }
  const QStringList& Statements() const { return statements_; }

  // The data files of a subject ("chemistry", "biology", "physics") or of the
  // textbooks ("books") that are not there.
  QStringList Missing(const QString& part) const { return missing_.filter(part); }
  // What the builders found wrong in the present files of a subject.
  QStringList Problems(const QString& part) const { return problems_.filter(part); }
  QString LogText() const { return folder_.LogLines().join("\r\n"); }

private:
  TempProgramFolder folder_;
  TestLog log_{folder_};
  std::unique_ptr<TDBStandard> db_;
  QStringList statements_;
  QStringList missing_;
  QStringList problems_;
  bool created_ = false;
};

// Made once before the tests of the source that registers the environment,
// when that program runs any of them: the folder's other tests share the
// program and need no catalogue.
class CatalogueEnvironment : public ::testing::Environment {
public:
  explicit CatalogueEnvironment(const char* source = __builtin_FILE()) : source_(source) {}
  void SetUp() override
  {
    if (!CatalogueFile::Instance() && RunsTestsOf(source_))
      CatalogueFile::Instance() = new CatalogueFile;
  }
  void TearDown() override
  {
    delete CatalogueFile::Instance();
    CatalogueFile::Instance() = nullptr;
  }

private:
  static bool RunsTestsOf(const std::string& source)
  {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
      const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
      for (int j = 0; j < suite.total_test_count(); ++j)
        if (suite.GetTestInfo(j)->should_run() && source == suite.GetTestInfo(j)->file())
          return true;
    }
    return false;
  }

  std::string source_;
};

inline CatalogueFile& Catalogue() { return *CatalogueFile::Instance(); }
inline TDBStandard& DB() { return Catalogue().DB(); }

// The subjects: table-name word, SubjectID, data-file word.
struct Subject {
  const char* Table; // "Chemistry"
  int SubjectID;
  const char* Files; // "chemistry"
};
inline void PrintTo(const Subject& s, std::ostream* os) { *os << s.Table; }
inline const Subject Chemistry{"Chemistry", 2, "chemistry"};
inline const Subject Biology{"Biology", 3, "biology"};
inline const Subject Physics{"Physics", 1, "physics"};

// The elective columns of a subject's instrument table joined by the separator:
// chemistry has six, the other subjects three.
inline QString ElectiveColumns(const Subject& s, const QString& separator)
{
  QStringList columns;
  for (int i = 1; i <= (QLatin1String(s.Table) == QLatin1String("Chemistry") ? 6 : 3); ++i)
    columns << QStringLiteral("Elective%1").arg(i);
  return columns.join(separator);
}

// Names a case after its table word: the parameter's own (a Subject or a case
// with a Table) or that of its subject S.
struct TableName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const
  {
    if constexpr (requires { info.param.S.Table; })
      return info.param.S.Table;
    else
      return info.param.Table;
  }
};

// Fails the test when a data file of its subject is missing or refused by the
// builders, naming the files.
#define REQUIRE_CATALOGUE(part)                                                                                        \
  do {                                                                                                                 \
    ASSERT_TRUE(::catalogue::Catalogue().Created()) << ::catalogue::Catalogue().LogText().toStdString();               \
    const QString part_ = QString::fromLatin1(part);                                                                   \
    const QStringList missing_ = ::catalogue::Catalogue().Missing(part_);                                              \
    ASSERT_TRUE(missing_.isEmpty()) << "catalogue data missing: " << missing_.join(", ").toStdString();                \
    const QStringList problems_ = ::catalogue::Catalogue().Problems(part_);                                            \
    ASSERT_TRUE(problems_.isEmpty()) << problems_.join("\n").toStdString();                                            \
  } while (false)

// Every row of a query as texts, for field-by-field comparisons.
inline std::vector<QStringList> Rows(const QString& sql, const QVariantList& values = {})
{
  std::vector<QStringList> rows;
  auto t = DB().GetTable(sql, values);
  if (!t)
    return rows;
  for (; !t->Eof(); t->Next()) {
    QStringList row;
    for (int c = 0; c < t->ColumnCount(); ++c)
      row << (t->FieldIsNull(c) ? QStringLiteral("<NULL>") : t->FieldAsString(c));
    rows.push_back(row);
  }
  return rows;
}

inline qint64 Scalar(const QString& sql, const QVariantList& values = {}) { return DB().GetInt64(sql, values); }

// One item of an item list: key, quantity, unit, extra text (which may hold blanks).
struct Item {
  qint64 Key = 0;
  std::optional<qint64> Quantity; // none: the item names a key and a unit only
  QString Unit;
  QString Extra;
};

// Splits an item list; false when an item is not "key quantity unit [extra]" or
// "key unit".
inline bool ParseItems(const QString& list, std::vector<Item>& items)
{
  items.clear();
  if (list.isEmpty())
    return true;
  static const QRegularExpression full(QStringLiteral("^([1-9][0-9]*) ([0-9]+) ([^ ]+)(?: (.+))?$"));
  static const QRegularExpression unitOnly(QStringLiteral("^([1-9][0-9]*) ([^ 0-9][^ ]*)$"));
  for (const QString& text : list.split(QLatin1Char('`'))) {
    Item item;
    if (const auto m = full.match(text); m.hasMatch()) {
      item.Key = m.captured(1).toLongLong();
      item.Quantity = m.captured(2).toLongLong();
      item.Unit = m.captured(3);
      item.Extra = m.captured(4);
    } else if (const auto u = unitOnly.match(text); u.hasMatch()) {
      item.Key = u.captured(1).toLongLong();
      item.Unit = u.captured(2);
    } else {
      return false;
    }
    items.push_back(item);
  }
  return true;
}

} // namespace catalogue
