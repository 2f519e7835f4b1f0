#pragma once
// The statements of the record pages and the record picker. A page holds no
// SQL of its own: it asks here for what it opens with, what its searches read
// and in which order, the conditions that always hold and those of its
// filters, and binds the values itself. Every condition names its parameters
// (":GradeID"); no value is ever written into the text.
#include <QString>
#include <QStringList>

// What a page's rows and searches are made of.
struct TPageStatements {
  // The statement the page opens with; empty when the first search sets it.
  QString SelectSQL;
  // The search statement's columns and tables ("select * from Labs").
  QString SearchSelect;
  QStringList FixedConditions;
  QStringList SearchColumns;
  // A column that also matches when the search text is a whole number equal to it.
  QString IndexSearchColumn;
  QString Order;
};

// A search narrowed to the rows a full-text table found for its text: the
// statement's columns and tables and its order take the place of the page's,
// and the page's conditions still decide. Empty: the search is not narrowed.
struct TSearchNarrowing {
  QString Select;
  QString Order;
  bool IsEmpty() const { return Select.isEmpty(); }
};

namespace PageStatements {

// The record pages.
TPageStatements Lab();
TPageStatements Annual();
TPageStatements Staff();
TPageStatements Class();
TPageStatements Book();
TPageStatements Topic();
TPageStatements Experiment();
TPageStatements InstrumentInOut();
TPageStatements ArrangeExperiment();

// The record picker's kinds.
TPageStatements SelectExperiment();
TPageStatements SelectClass();
TPageStatements SelectLab();
// The staff of a picker's role ("ClassTeacher", "SubjectTeacher",
// "Assistant", "Proposer"); nothing for another kind.
TPageStatements SelectStaff(const QString& kind);
// The topics of the textbook :BookID, or (ofBook false) the topics that have experiments.
TPageStatements SelectTopic(bool ofBook);

// The textbooks of the topic page's in-cell list.
QString TopicBookList();
// The textbooks of the experiment page's in-cell list, under the conditions given.
QString ExperimentBookList(const QStringList& conditions);

// Conditions.
// "Column=:Param".
QString ColumnEquals(const QString& column, const QString& param);
// "Column>=:From and Column<=:To": both ends included.
QString ColumnBetween(const QString& column, const QString& from, const QString& to);
// "Column like :Param", before its escape clause.
QString ColumnLike(const QString& column, const QString& param);
// The rows not abandoned.
QString NotAbandoned();
// Any one of the conditions holds: "(a or b)".
QString AnyOf(const QStringList& conditions);
// The stock rows whose keys the JSON array :param lists (the keys a
// full-text search table found), read in the order the array lists them (the
// stock page's order, as the database lists them): no sort of every
// candidate, and the first packet reads only the candidates it takes to fill
// it.
TSearchNarrowing StockSearchListed(const QString& param);
// The text as one full-text phrase: in double quotes, a double quote in it
// doubled, so no character of it is read as query syntax.
QString FullTextPhrase(const QString& text);
// A search: the select with every condition and the order (either may be empty).
QString SearchStatement(const QString& select, const QStringList& conditions, const QString& order);

} // namespace PageStatements
