#pragma once
// What the category and instrument pickers read: the instrument category tree
// of a subject (always from the standard database) and the items of either the
// subject's built-in catalogue (standard database, keys InstrumentID) or the
// school's stock (main database, keys InstrumentInOutID). The subject names a
// table only when it is one of the fixed table words; every other value is bound.
#include <QList>
#include <QString>
#include <optional>

class TSqliteDataBase;

struct TCategoryRow {
  int CategoryID = 0;
  QString NO;
  QString Name;
};

struct TCatalogueItem {
  int ID = 0;
  QString NO;
  QString Name;
  int CategoryID = 0;
  QString Unit;
  QString Spec;
  QString ClassificationCode;
  QString ExecutionStandardCode;
  QString Remark;
  int QuantityMin = 0;
  int QuantityMax = 0;
};

class TInstrumentCatalogue {
public:
  // Items from the standard catalogue of Subject (UseStandard) or from the stock.
  TInstrumentCatalogue(const QString& Subject, bool UseStandard);

  // "Physics", "Chemistry" or "Biology"; nothing else may complete a table name.
  static bool IsSubjectTable(const QString& subject);

  // The categories under a parent (0: the top level), by NO and then key; empty
  // on failure or for a subject outside the fixed set.
  static QList<TCategoryRow> Categories(const QString& Subject, int ParentID);
  // A category's name; empty when there is none.
  static QString CategoryName(const QString& Subject, int CategoryID);

  // Items of one grade in a category, by NO and KeyWord.
  QList<TCatalogueItem> CategoryItems(int GradeID, int CategoryID) const;
  // Items of one grade whose KeyWord, NO, Name, Spec, Remark, ExecutionStandardCode
  // or ClassificationCode matches the LIKE pattern (escape character "\"), by
  // NO and KeyWord; empty for an empty pattern.
  QList<TCatalogueItem> SearchItems(int GradeID, const QString& Pattern) const;
  // One item with all its fields; none when it is not there.
  std::optional<TCatalogueItem> Item(int ID) const;

private:
  TSqliteDataBase* Database() const;
  QString ItemSelect() const;
  QList<TCatalogueItem> Items(const QString& sql, const QVariantList& values) const;

  QString subject_;
  bool useStandard_;
};
