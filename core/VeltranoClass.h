#pragma once
// The vocabularies behind the small codes stored in the databases: school
// types, subjects, laboratory and staff types, terms, experiment types,
// arrangement statuses and weekdays. The first seven tables hold the caption of
// the whole list at index 0 and the codes from 1; the status tables are indexed
// by the status (0..4) and the weekday tables by the weekday, Sunday 0.
//
// The accessors check the index: a code that a damaged database holds gives an
// empty text, never a read past the table.
#include <QList>
#include <QString>
#include <QStringList>

extern const QStringList SchoolTypeNames;     // 0 caption, 1..5
extern const QStringList SubjectNames;        // 0 "Subject", 1..3: suffixes of the catalogue's table names
extern const QStringList SubjectCaptions;     // 0 caption, 1..3
extern const QStringList LabTypeNames;        // 0 caption, 1..9
extern const QStringList StaffTypeNames;      // 0 caption, 1..4
extern const QStringList TermNames;           // 0 caption, 1..12
extern const QStringList ExperimentTypeNames; // 0 caption, 1..2
extern const QStringList StatusNames;         // 0..4
extern const QStringList StatusTextColors;    // 0..4, HTML colours
extern const QStringList StatusBackColors;    // 0..4, HTML colours
extern const QStringList WeekdayNames;        // Sunday 0 .. Saturday 6
extern const QStringList WeekdayShortNames;   // Sunday 0 .. Saturday 6

// The combined junior and senior secondary school lies outside SchoolTypeNames.
constexpr int CombinedSchoolTypeID = 100;
extern const QString CombinedSchoolTypeCaption; // "完全中学"

QString SchoolTypeName(int id);
QString SubjectName(int id);
QString SubjectCaption(int id);
QString StaffTypeName(int id);
QString TermName(int id);
QString ExperimentTypeName(int id);
QString StatusName(int status);
QString StatusTextColor(int status);
QString StatusBackColor(int status);
// weekday: Sunday 0 .. Saturday 6 (Qt's dayOfWeek() % 7).
QString WeekdayName(int weekday);
QString WeekdayShortName(int weekday);

// The entries a list offers for choosing: the codes 1 and up, without the
// caption at index 0 (the entry at position i has the code i + 1).
QStringList CodedEntries(const QStringList& table);

// School type of a term's grade: 1..6 junior secondary (2), 7..12 senior
// secondary (3), anything else 0.
int TermToSchoolType(int Term);
// The terms of a school type's grades, in order: 1..6 for a junior secondary
// school (2), 7..12 for a senior one (3), 1..12 for a combined school; none
// for any other type.
QList<int> SchoolTypeTerms(int SchoolTypeID);
