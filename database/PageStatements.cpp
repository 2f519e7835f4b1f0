/*
 * Puts together the SQL text the record pages and the picker run. The page and picker functions
 * fill a TPageStatements from fixed fragments, and SearchStatement joins a select, its conditions
 * and an order into one statement. The condition helpers return fragments with named parameters,
 * which the caller must bind under the same names. Nothing here keeps state or touches a database,
 * so the functions can be called in any order.
 */
#include "PageStatements.h"

#include "TDBVeltrano.h"

namespace PageStatements {

namespace {

struct TStaffRole {
  const char* Kind;
  const char* Role;
};

// Fixed conditions are joined with "and", which binds tighter than "or", so a role that holds an
// "or" carries its own parentheses. Without them "StaffType=4 or StaffType=3 and Name like :x"
// would let through all staff of type 4. Type 3 meets both teacher roles, and Proposer takes types
// 1 to 3 but not 4.
const TStaffRole StaffRoles[] = {
    {"ClassTeacher", "(StaffType=4 or StaffType=3)"},
    {"SubjectTeacher", "(StaffType=2 or StaffType=3)"},
    {"Assistant", "StaffType=1"},
    {"Proposer", "StaffType>0 and StaffType<=3"},
};

// The match is case-sensitive. The result points into the static table, so it stays valid and must
// not be freed; nullptr means the kind is unknown.
const TStaffRole* StaffRole(const QString& kind)
{
  for (const TStaffRole& role : StaffRoles)
    if (kind == QLatin1String(role.Kind))
      return &role;
  return nullptr;
}

} // namespace

TPageStatements Lab()
{
  TPageStatements s;
  // chinese_asc is not a collation built into SQLite, so the connection must have registered it
  // before a statement that names it is prepared. The order here repeats the one in Order below;
  // change both together, or a search would sort differently from the opened page.
  s.SelectSQL = QStringLiteral("select * from Labs order by LabType,Name COLLATE chinese_asc,LabID desc;");
  s.SearchSelect = QStringLiteral("select * from Labs");
  s.SearchColumns = {QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("Misc")};
  s.Order = QStringLiteral("LabType,Name COLLATE chinese_asc,LabID desc");
  return s;
}

TPageStatements Annual()
{
  TPageStatements s;
  s.SelectSQL = QStringLiteral("select * from Annual order by SchoolYear desc;");
  // With no search columns named, this page gives a search text nothing to match; only the select
  // and order serve it.
  s.SearchSelect = QStringLiteral("select * from Annual");
  s.Order = QStringLiteral("SchoolYear desc");
  return s;
}

TPageStatements Staff()
{
  TPageStatements s;
  // StaffId and StaffID are the same column, as SQLite ignores case in column names.
  s.SelectSQL = QStringLiteral("SELECT * FROM Staff Order by KeyWord,Name COLLATE chinese_asc,StaffId Desc;");
  s.SearchSelect = QStringLiteral("select * from Staff");
  s.SearchColumns = {QStringLiteral("KeyWord"), QStringLiteral("Name"), QStringLiteral("Unit"), QStringLiteral("Misc")};
  s.Order = QStringLiteral("KeyWord,Name COLLATE chinese_asc,StaffID desc");
  return s;
}

TPageStatements Class()
{
  TPageStatements s;
  s.SearchSelect = QStringLiteral("select * from Classes");
  s.SearchColumns = {QStringLiteral("NO"), QStringLiteral("KeyWord"), QStringLiteral("Name")};
  s.Order = QStringLiteral("NO desc,Name COLLATE chinese_asc,ClassID desc");
  return s;
}

TPageStatements Book()
{
  TPageStatements s;
  // The condition stands both here and in FixedConditions, so the opened page and its searches
  // draw on the same books; a change to one needs the other.
  s.SelectSQL = QStringLiteral("select * from Book where ") + TDBVeltrano::ListedBooksCondition +
                QStringLiteral(" Order by GradeID,Publisher COLLATE chinese_asc,Name COLLATE chinese_asc;");
  s.SearchSelect = QStringLiteral("select * from Book");
  s.FixedConditions = {TDBVeltrano::ListedBooksCondition};
  s.SearchColumns = {QStringLiteral("Name"), QStringLiteral("Publisher"), QStringLiteral("PublishNo"),
                     QStringLiteral("ISBN")};
  s.Order = QStringLiteral("GradeID,Publisher COLLATE chinese_asc,Name COLLATE chinese_asc");
  return s;
}

TPageStatements Topic()
{
  TPageStatements s;
  s.SelectSQL = QStringLiteral("select * from Topic where Abandon=0 order by BookID,Name COLLATE chinese_asc;");
  s.SearchSelect = QStringLiteral("select * from Topic");
  s.FixedConditions = {NotAbandoned()};
  s.SearchColumns = {QStringLiteral("KeyWord"), QStringLiteral("Name")};
  s.Order = QStringLiteral("BookID,Name COLLATE chinese_asc");
  return s;
}

TPageStatements Experiment()
{
  // Unlike SelectExperiment, this fixes no NotAbandoned() condition, so abandoned experiments are
  // found too unless the caller adds one.
  TPageStatements s;
  s.SearchSelect = QStringLiteral("select * from Experiment");
  s.SearchColumns = {QStringLiteral("KeyWord"), QStringLiteral("Title"), QStringLiteral("Content")};
  s.Order = QStringLiteral("TermID,BookID,TypeID,ExperimentIndex,TopicID,Title COLLATE chinese_asc");
  return s;
}

TPageStatements InstrumentInOut()
{
  TPageStatements s;
  s.SelectSQL = QStringLiteral("select * from InstrumentInOut order by GradeID,NO,KeyWord;");
  s.SearchSelect = QStringLiteral("select * from InstrumentInOut");
  s.SearchColumns = {QStringLiteral("KeyWord"),
                     QStringLiteral("NO"),
                     QStringLiteral("Name"),
                     QStringLiteral("Spec"),
                     QStringLiteral("Remark"),
                     QStringLiteral("ExecutionStandardCode"),
                     QStringLiteral("ClassificationCode"),
                     QStringLiteral("Location")};
  // The key last: rows that tie in the page's order keep one order whichever
  // way the search reads them, from the ordered index or sorted after the
  // full-text index.
  s.Order = QStringLiteral("GradeID,NO,KeyWord,InstrumentInOutID");
  return s;
}

TPageStatements ArrangeExperiment()
{
  TPageStatements s;
  s.SelectSQL = QStringLiteral("select * from ArrangeExperiment Order by ExperimentDate desc,Session desc,GroupID "
                               "desc,StatusID,TermID,TypeID;");
  // Left joins keep an arrangement whose experiment, class or teacher row is missing; inner joins
  // would drop it. Only a.* is selected, so the result has the columns of ArrangeExperiment alone.
  s.SearchSelect = QStringLiteral("select a.* from ArrangeExperiment a left join Experiment b on "
                                  "a.ExperimentID=b.ExperimentID left join Classes c on a.ClassID=c.ClassID left "
                                  "join Staff d on a.SubjectTeacherID=d.StaffID");
  // The prefixes are needed: KeyWord exists in b, c and d, and a bare name would be ambiguous.
  // Conditions added by a caller need them too, for instance a.ClassID.
  s.SearchColumns = {QStringLiteral("b.KeyWord"), QStringLiteral("b.Title"), QStringLiteral("c.KeyWord"),
                     QStringLiteral("c.NO"), QStringLiteral("d.KeyWord")};
  s.Order = QStringLiteral("a.ExperimentDate desc,a.Session desc,a.GroupID desc,a.StatusID,a.TermID,a.TypeID");
  return s;
}

TPageStatements SelectExperiment()
{
  TPageStatements s;
  // Book and topic names come from subqueries, not joins, so the outer query reads one table and
  // conditions can name KeyWord or Title without a prefix. A BookID that matches no book gives a
  // null name and the row stays.
  s.SearchSelect = QStringLiteral("select ExperimentID,ExperimentIndex,TypeID,TermID,(select Book.Name from Book where "
                                  "Book.BookID=Experiment.BookID) as Book,(select Topic.Name from Topic where "
                                  "Topic.TopicID=Experiment.TopicID) as Topic,Title,content from Experiment");
  s.FixedConditions = {NotAbandoned()};
  s.SearchColumns = {QStringLiteral("KeyWord"), QStringLiteral("Title"), QStringLiteral("Content")};
  // A search for 12 therefore also finds the experiments whose ExperimentIndex is 12, whatever
  // their titles say.
  s.IndexSearchColumn = QStringLiteral("ExperimentIndex");
  s.Order = QStringLiteral("TermID,BookID,ExperimentIndex,Title COLLATE chinese_asc");
  return s;
}

TPageStatements SelectClass()
{
  TPageStatements s;
  // Two separate subqueries read staff, one for each teacher key, so a class lacking either
  // teacher is still listed, with a null name.
  s.SearchSelect =
      QStringLiteral("select ClassID,NO,Name,Alias,StudentNumber,(select staff.Name from staff where "
                     "staff.staffID=Classes.ClassTeacherID) as ClassTeacher,(select staff.Name from staff where "
                     "staff.staffID=Classes.SubjectTeacherID) as SubjectTeacher,Seat,Misc from Classes");
  s.SearchColumns = {QStringLiteral("NO"), QStringLiteral("KeyWord"), QStringLiteral("Name")};
  s.Order = QStringLiteral("NO desc,Name COLLATE chinese_asc,ClassID desc");
  return s;
}

TPageStatements SelectLab()
{
  TPageStatements s;
  s.SearchSelect = QStringLiteral("select LabID,Address,Name,Misc from Labs");
  s.SearchColumns = {QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("Misc")};
  s.Order = QStringLiteral("LabType,Name COLLATE chinese_asc,LabID desc");
  return s;
}

TPageStatements SelectStaff(const QString& kind)
{
  TPageStatements s;
  const TStaffRole* role = StaffRole(kind);
  // An unknown kind returns with all fields empty, and SearchStatement would turn those into an
  // empty text, so callers should test SearchSelect before running anything.
  if (!role)
    return s;
  s.SearchSelect = QStringLiteral("select StaffID,Name,Unit,EMail,Phone,QQ,Misc from staff");
  s.FixedConditions = {QString::fromLatin1(role->Role)};
  s.SearchColumns = {QStringLiteral("KeyWord"), QStringLiteral("Name"), QStringLiteral("Unit"), QStringLiteral("Misc")};
  s.Order = QStringLiteral("KeyWord,Name COLLATE chinese_asc,StaffId Desc");
  return s;
}

TPageStatements SelectTopic(bool ofBook)
{
  TPageStatements s;
  s.SearchSelect = QStringLiteral(
      "select TopicID,Name,(select Book.Name from Book where Book.BookID=Topic.BookID) as Book from Topic");
  s.FixedConditions = {NotAbandoned()};
  // The first form reads "BookID=:BookID" and obliges the caller to bind :BookID; the second has
  // no parameter. Its subquery is evaluated for each topic and counts abandoned experiments as
  // well.
  if (ofBook)
    s.FixedConditions << ColumnEquals(QStringLiteral("BookID"), QStringLiteral("BookID"));
  else
    s.FixedConditions << QStringLiteral("(select count(*) from Experiment where Experiment.TopicID=Topic.TopicID)>0");
  s.SearchColumns = {QStringLiteral("KeyWord"), QStringLiteral("Name")};
  s.Order = QStringLiteral("BookID,Name COLLATE chinese_asc");
  return s;
}

QString TopicBookList()
{
  return QStringLiteral("Select BookID,Name From Book where ") + TDBVeltrano::ListedBooksCondition +
         QStringLiteral(" order by GradeID,Name COLLATE chinese_asc");
}

// Needs at least one condition, because "where" is written regardless: an empty list would leave
// "where order by", which is not valid SQL.
QString ExperimentBookList(const QStringList& conditions)
{
  return QStringLiteral("select BookID,Name from Book where ") + conditions.join(QStringLiteral(" and ")) +
         QStringLiteral(" order by GradeID");
}

// Both names go into the text unchanged, so they must be names fixed in the code, not user input.
// ColumnEquals("GradeID", "GradeID") gives "GradeID=:GradeID".
QString ColumnEquals(const QString& column, const QString& param) { return column + QStringLiteral("=:") + param; }

// The two ends need different parameter names, or one bound value would serve for both. A start
// above the end matches no row, nor does a null column.
QString ColumnBetween(const QString& column, const QString& from, const QString& to)
{
  return column + QStringLiteral(">=:") + from + QStringLiteral(" and ") + column + QStringLiteral("<=:") + to;
}

// The parameter stands without quotes, so any % wildcards have to be part of the bound value.
QString ColumnLike(const QString& column, const QString& param) { return column + QStringLiteral(" like :") + param; }

QString NotAbandoned() { return QStringLiteral("Abandon=0"); }

// The parentheses keep the alternatives together when SearchStatement joins them to other
// conditions with "and". The list must not be empty, since "()" is no condition.
QString AnyOf(const QStringList& conditions)
{
  return QLatin1Char('(') + conditions.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

TSearchNarrowing StockSearchListed(const QString& param)
{
  // The array's own order is the order of its rowid, which json_each hands
  // out in that order: the planner reads it as given, with no sort, and
  // CROSS JOIN keeps the array the outer loop.
  TSearchNarrowing n;
  // A listed key without a stock row drops out, and a key listed twice gives its row twice. Only
  // the parameter's name is put in for %1; the JSON array itself is bound by the caller.
  n.Select = QStringLiteral("select InstrumentInOut.* from json_each(:%1) cross join InstrumentInOut on "
                            "InstrumentInOut.InstrumentInOutID=json_each.value")
                 .arg(param);
  n.Order = QStringLiteral("json_each.rowid");
  return n;
}

QString FullTextPhrase(const QString& text)
{
  QString phrase = text;
  // Inner quotes are doubled before the outer pair is added, otherwise the outer ones would be
  // doubled too. The text 5" pipe becomes "5"" pipe".
  phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + phrase + QLatin1Char('"');
}

// The select must have no "where" of its own outside parentheses, as one is appended here.
// Topic()'s select with "Abandon=0" and "Name like :t" becomes "select * from Topic where
// Abandon=0 and Name like :t", then the order. Without conditions or order the keyword is left out
// as well.
QString SearchStatement(const QString& select, const QStringList& conditions, const QString& order)
{
  QString sql = select;
  if (!conditions.isEmpty())
    sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
  if (!order.isEmpty())
    sql += QStringLiteral(" order by ") + order;
  return sql;
}

} // namespace PageStatements
