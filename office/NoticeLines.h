#pragma once
// The lines of an experiment notice, as the arrangement dialog and the
// arrangement page hand them to the notice output. A line is a placeholder of
// the template, a backquote, the mode (0 every occurrence, 1 the first) and a
// backquote followed by the value:
//
//   QStringList lines = ExperimentNoticeLines(preview, TNoticeDateLine::OmitWithoutDate);
//   OutputExperimentNotice(lines);
//
// Both callers build their lines here, so the eleven lines read the same from
// either place. The lines are split at line breaks as well as at backquotes,
// so a line break inside a value would split its line and make the notice
// fail: NoticeValue turns CR LF, CR and LF into a vertical tab (0x0B), which
// splits nothing and which the document shows as a line break.
#include "ArrangeRecords.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The dialog writes the date line only for an arrangement with a date; the page always.
enum class TNoticeDateLine { OmitWithoutDate, Always };

// The notice's eleven lines for one arrangement, from its display texts: the
// subject's caption of DataModule::SubjectID, title, book name in "《" "》",
// content, detailed instrument and chemical texts, class name, the experiment
// date (a Julian day), place, subject teacher and today's date (Clock::Today).
QStringList ExperimentNoticeLines(const TArrangeExperimentData& Data, TNoticeDateLine DateLine);

// Placeholder, backquote, mode, backquote, NoticeValue of Value.
QString NoticeLine(const QString& Placeholder, int Mode, const QString& Value);

// The value with every line break (CR LF, CR or LF) turned into one vertical tab.
QString NoticeValue(const QString& Value);

// A notice date: "2026年9月1日" (month and day without leading zeros).
QString NoticeDate(const QDate& Date);

// The template under the program folder: DataModule::AppPath + "Template/ExperimentNotice.docx".
QString ExperimentNoticeTemplate();

// Fills and shows the notice of these lines through the one WordReporter, with
// the dialog service's progress window and the lines checked first. Every
// problem is reported to the user and the log by the notice output itself.
void OutputExperimentNotice(const QStringList& Lines);
