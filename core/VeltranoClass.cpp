/*
 * Holds the texts behind the stored codes, the lookups from a code to its text, and two functions
 * that tie terms to school types. An entry's place in its table is its code, so moving an entry,
 * or putting a new one before others, changes what the values already stored mean.
 */
#include "VeltranoClass.h"

using namespace Qt::Literals::StringLiterals;

const QStringList SchoolTypeNames{u"学校类别"_s, u"小学"_s, u"初中"_s, u"高中"_s, u"大学"_s, u"职业学校"_s};

const QStringList SubjectNames{u"Subject"_s, u"Physics"_s, u"Chemistry"_s, u"Biology"_s};

const QStringList SubjectCaptions{u"学科"_s, u"物理"_s, u"化学"_s, u"生物"_s};

const QStringList LabTypeNames{u"实验室类型"_s, u"实验室"_s, u"培养室"_s, u"生物园地"_s,   u"实验员室"_s,
                               u"准备室"_s,     u"仪器室"_s, u"药品室"_s, u"危险药品柜"_s, u"危险药品室"_s};

const QStringList StaffTypeNames{u"职员"_s, u"实验员"_s, u"科任教师"_s, u"兼任"_s, u"班主任"_s};

const QStringList TermNames{u"学期"_s,         u"初一第一学期"_s, u"初一第二学期"_s, u"初二第一学期"_s,
                            u"初二第二学期"_s, u"初三第一学期"_s, u"初三第二学期"_s, u"高一第一学期"_s,
                            u"高一第二学期"_s, u"高二第一学期"_s, u"高二第二学期"_s, u"高三第一学期"_s,
                            u"高三第二学期"_s};

const QStringList ExperimentTypeNames{u"实验类型"_s, u"演示实验"_s, u"分组实验"_s};

const QStringList StatusNames{u"申请中"_s, u"已申请"_s, u"准备中"_s, u"已准备"_s, u"已结束"_s};

// Indexed by the same status as StatusNames, so a new status needs an entry in all three lists.
const QStringList StatusTextColors{u"#000000"_s, u"#000000"_s, u"#CC6600"_s, u"green"_s, u"gray"_s};

const QStringList StatusBackColors{u"#FFFFFF"_s, u"#FAFFFF"_s, u"#FFFDF7"_s, u"#FAFFF4"_s, u"#FAFAFA"_s};

const QStringList WeekdayNames{u"星期日"_s, u"星期一"_s, u"星期二"_s, u"星期三"_s,
                               u"星期四"_s, u"星期五"_s, u"星期六"_s};

const QStringList WeekdayShortNames{u"周日"_s, u"周一"_s, u"周二"_s, u"周三"_s, u"周四"_s, u"周五"_s, u"周六"_s};

const QString CombinedSchoolTypeCaption = u"完全中学"_s;

// QStringList::value answers an empty text for an index outside the list.
QString SchoolTypeName(int id) { return SchoolTypeNames.value(id); }
QString SubjectName(int id) { return SubjectNames.value(id); }
QString SubjectCaption(int id) { return SubjectCaptions.value(id); }
QString StaffTypeName(int id) { return StaffTypeNames.value(id); }
QString TermName(int id) { return TermNames.value(id); }
QString ExperimentTypeName(int id) { return ExperimentTypeNames.value(id); }
QString StatusName(int status) { return StatusNames.value(status); }
QString StatusTextColor(int status) { return StatusTextColors.value(status); }
QString StatusBackColor(int status) { return StatusBackColors.value(status); }
QString WeekdayName(int weekday) { return WeekdayNames.value(weekday); }
QString WeekdayShortName(int weekday) { return WeekdayShortNames.value(weekday); }

// LabTypeNames has ten entries and gives nine here: the one at position 0 has the code 1. A table
// with only its caption gives an empty list.
QStringList CodedEntries(const QStringList& table) { return table.mid(1); }

// Never answers CombinedSchoolTypeID: a term belongs to one half of a combined school, so term 9
// gives 3.
int TermToSchoolType(int Term)
{
  if (Term >= 1 && Term <= 6)
    return 2;
  if (Term >= 7 && Term <= 12)
    return 3;
  return 0;
}

QList<int> SchoolTypeTerms(int SchoolTypeID)
{
  // With last below first the range is empty, so a type without a case of its own gets no terms.
  int first = 0, last = -1;
  switch (SchoolTypeID) {
  case 2:
    first = 1, last = 6;
    break;
  case 3:
    first = 7, last = 12;
    break;
  case CombinedSchoolTypeID:
    first = 1, last = 12;
    break;
  default:
    break;
  }
  QList<int> terms;
  for (int t = first; t <= last; ++t)
    terms << t;
  return terms;
}
