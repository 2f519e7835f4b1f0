/*
 * Turns one arrangement record into text lines and hands them, with the template's path, to a
 * report object that lives only for that call. Each value passes through NoticeLine and so through
 * NoticeValue. The subject and today's date come from shared state and the clock, not from the
 * record, so DataModule::SubjectID must already fit the arrangement when the lines are built.
 */
#include "NoticeLines.h"

#include "Clock.h"
#include "DateTime.h"
#include "DialogService.h"
#include "SharedState.h"
#include "TSampleReport.h"
#include "VeltranoClass.h"

QString NoticeValue(const QString& Value)
{
  QString text = Value;
  // The pair goes first: after the single replacements "a\r\nb" would already hold two vertical
  // tabs, an extra line break.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\v"));
  text.replace(u'\r', u'\v');
  text.replace(u'\n', u'\v');
  return text;
}

QString NoticeLine(const QString& Placeholder, int Mode, const QString& Value)
{
  return Placeholder + u'`' + QString::number(Mode) + u'`' + NoticeValue(Value);
}

QString NoticeDate(const QDate& Date) { return Date.toString(QStringLiteral("yyyy年M月d日")); }

QStringList ExperimentNoticeLines(const TArrangeExperimentData& Data, TNoticeDateLine DateLine)
{
  QStringList lines;
  lines << NoticeLine(QStringLiteral("#学科#"), 0, SubjectCaption(DataModule::SubjectID))
        << NoticeLine(QStringLiteral("#实验名称#"), 1, Data.Title)
        << NoticeLine(QStringLiteral("#教材#"), 0, QStringLiteral("《") + Data.BookName + QStringLiteral("》"))
        << NoticeLine(QStringLiteral("#内容#"), 1, Data.Content)
        << NoticeLine(QStringLiteral("#仪器用品#"), 0, Data.InstrumentDetail)
        << NoticeLine(QStringLiteral("#药品材料#"), 1, Data.ChemicalDetail)
        << NoticeLine(QStringLiteral("#实验班级#"), 0, Data.ClassName);
  // A date of 0.0 counts as unset: OmitWithoutDate then yields ten lines, while Always still
  // converts the 0.0.
  if (DateLine == TNoticeDateLine::Always || Data.ExperimentDate != 0.0)
    lines << NoticeLine(QStringLiteral("#实验时间#"), 0, NoticeDate(JulianDayToQDate(Data.ExperimentDate)));
  lines << NoticeLine(QStringLiteral("#实验地点#"), 0, Data.PlaceText)
        << NoticeLine(QStringLiteral("#科任教师#"), 0, Data.SubjectTeacher)
        << NoticeLine(QStringLiteral("#通知日期#"), 0, NoticeDate(Clock::Today()));
  return lines;
}

QString ExperimentNoticeTemplate() { return DataModule::AppPath + QStringLiteral("Template/ExperimentNotice.docx"); }

void OutputExperimentNotice(const QStringList& Lines)
{
  TDialogService* dialogs = Dialogs();
  TSampleReport report(ExperimentNoticeTemplate());
  // Without a dialog service the output gets a null progress window.
  report.Output(Lines, dialogs ? &dialogs->Progress() : nullptr, true);
}
