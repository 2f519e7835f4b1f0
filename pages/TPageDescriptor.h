#pragma once
// A record page as data: its table and statements, its grid columns and
// in-cell editors, field sizes and types, search columns, tool-bar filters,
// fixed conditions and order, its checks in order, the keyword rule, new-row
// defaults, pickers per column, detail lines and after-hooks. The common page
// TfrmDBAdmin does the rest, so each page is mostly one of these.
#include "PageStatements.h"
#include "TFieldDef.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <utility>

class TfrmDBAdmin;
struct TSQLite3Column;

// A column's field as the page wants it: a longer text, another type.
struct TPageField {
  QString Name;
  int Size = 0;                    // 0 keeps the query's size
  TFieldType DataType = ftUnknown; // ftUnknown keeps the query's type
};

// A map list control of the in-cell editor list: lines "text\tvalue".
struct TPageMapList {
  QString Name;
  QStringList Items;
  bool ReadOnly = false; // shows names only; the value is written by the page
};

// A tool-bar filter: a combo box whose first item means "no condition"; any
// other item adds Condition with the item's value bound to its parameter.
struct TPageFilter {
  QString LabelName;
  QString Label;
  QString Name;
  int Width = 74;
  QList<std::pair<QString, QVariant>> Items; // the first is "不限"
  QString Condition;                         // e.g. "StaffType=:StaffType"; empty: the page's own
  QString Param;                             // e.g. "StaffType"
};

// One check before a row is stored: answers the message of its failure, or an
// empty text when the row passes (it may fill in values, as the keyword rule).
using TPageRule = std::function<QString(TfrmDBAdmin& page)>;

struct TPageDescriptor {
  QString Name;    // the page's object name, e.g. "frmAdminLab"
  QString Caption; // the form's caption

  // Where the rows come from: the main database unless Standard.
  bool Standard = false;
  // The page gets neither connection nor columns, and opens nothing, without the main database.
  bool NeedsMainDB = true;
  // The statement texts below come from the database layer's PageStatements
  // (SetStatements); conditions a page adds itself are built there too.
  // The statement the page opens with; empty when the first search sets it.
  QString SelectSQL;
  // The search statement's columns and tables, the conditions that always
  // hold, the search columns and the order.
  QString SearchSelect;
  QStringList FixedConditions;
  // Values of parameters in the fixed conditions, bound on every search.
  QMap<QString, QVariant> FixedParams;
  QStringList SearchColumns;
  // A column that also matches when the search text is a whole number equal to it.
  QString IndexSearchColumn;
  // What narrows a search for the trimmed text to the rows a full-text index
  // over the search columns finds (with the values of its parameters), or
  // nothing where the index would not be faster; the LIKE conditions still
  // decide, so the rows found and their order are the same with it as
  // without it. The database builds it.
  std::function<TSearchNarrowing(const QString& text, QMap<QString, QVariant>& params)> SearchIndexCondition;
  // Before a narrowed search is read again (a refresh after a write): the
  // values its parameters are to be bound with now, given those bound.
  std::function<void(QMap<QString, QVariant>& params)> SearchIndexRebind;
  QString Order;
  QList<TPageFilter> Filters;
  // Conditions the page builds itself (from the trimmed search text or its
  // filters), each with the values of its parameters.
  std::function<void(const TfrmDBAdmin&, const QString& text, QStringList& conditions, QMap<QString, QVariant>& params)>
      SearchConditions;
  // Runs the first search while the page is made, which opens the data at once.
  bool SearchOnCreate = false;

  // Takes the statement, search and order fields from the database's text for the page.
  void SetStatements(const TPageStatements& statements);

  QStringList Columns; // grid column list
  QStringList Editors; // in-cell editor list
  QList<TPageMapList> MapLists;
  QList<TPageField> Fields;
  // Fields whose stored value never enters the page (a password).
  QStringList SecretFields;

  // Checks before a row is stored, in order; the first failure is shown and stops the post.
  QList<TPageRule> Rules;
  // After the temporary key is set: defaults of a new row.
  std::function<void(TfrmDBAdmin&)> NewRecord;
  // Before the current row is deleted (its files, say).
  std::function<void(TfrmDBAdmin&)> BeforeDelete;
  // After a row's deletion is stored in the database, with the row's key: a
  // record's files go only once the record itself is gone.
  std::function<void(TfrmDBAdmin&, const QVariant& key)> AfterDeleteStored;
  // Double-click pickers by data column index.
  QMap<int, std::function<void(TfrmDBAdmin&)>> Pickers;
  // Hint of a data cell at a mouse press (column index); empty clears the hint.
  std::function<QString(TfrmDBAdmin&, int column)> CellHint;

  // The detail box: shown with this height when above 0, filled for the key of
  // the first grid column when that key is above 0.
  int DetailHeight = 0;
  std::function<void(TfrmDBAdmin&, int key)> ShowDetail;
  // Caption and memo are cleared on every row, keyed or not.
  bool DetailClearAlways = false;
};

// Common checks.
// The field's text without surrounding blanks is empty.
TPageRule NotEmpty(const QString& field, const QString& message);
// The field read as an integer is 0 (empty counts as 0).
TPageRule NotZero(const QString& field, const QString& message);
// Fills KeyWord from the source column's pinyin initials (at most maxLength)
// when the trimmed keyword is empty; never fails.
TPageRule KeywordFrom(const QString& source, int maxLength);

// The map list lines "name\tcode" of a vocabulary's codes 1 and up (its caption at 0 left out).
QStringList MapListLines(const QStringList& table);
