/*
 * Turns records that are already loaded into HTML fragments, and checks the texts a browser sends
 * back. The four choice lists each build their rows with ChoiceEntry and wrap them with
 * ChoiceTable, while both details go through DetailBox. Escaping happens once, in these shared
 * helpers or at the cell that takes a stored text, so callers hand over plain text. Rows are
 * rendered as given: limits and paging must be applied before the call, with PageCount and PageOf
 * giving the numbers ApplicationList expects. ReadApplyForm takes its date through CheckDate, so
 * both accept the same dates.
 */
#include "ApplyPages.h"

#include "DateTime.h"
#include "EscapeDecoder.h"
#include "Global.h"
#include "TDBVeltrano.h"
#include "TWebService.h"
#include "VeltranoClass.h"

#include <QRegularExpression>

namespace ApplyPages {

namespace {

const QString LineEnd = QStringLiteral("\r\n");

// A list of entries, or the text for none.
QString ChoiceTable(const QStringList& entries, const QString& none)
{
  // The text for none goes in unescaped, as do the entries, which are finished table rows. Pass
  // only fixed text here.
  if (entries.isEmpty())
    return QStringLiteral("<div>&nbsp;<font color='red'>") + none + QStringLiteral("</font></div>");
  return QStringLiteral("<table width=\"100%\" border=\"0\" cellpadding=\"2\" cellspacing=\"0\">") + LineEnd +
         entries.join(LineEnd) + LineEnd + QStringLiteral("</table>");
}

// One entry: a link that runs Call, around the text in an element of its own,
// then an optional grey note.
QString ChoiceEntry(const QString& Call, const QString& SpanID, const QString& Text, const QString& Note)
{
  // The three values are filled in by one arg call, so a stored title that itself contains "%1" is
  // not taken for a placeholder. Call and SpanID land in attributes unescaped; the callers build
  // them from whole numbers only.
  QString entry = QStringLiteral("<tr><td align=\"left\"><a href=\"javascript:void(0)\" onclick=\"%1;return false;\">"
                                 "<span id=\"%2\">%3</span></a>")
                      .arg(Call, SpanID, HtmlEscape(Text));
  if (!Note.isEmpty())
    entry += QStringLiteral("&nbsp;<font color=\"#999999\">") + HtmlEscape(Note) + QStringLiteral("</font>");
  return entry + QStringLiteral("</td></tr>");
}

// Empty parts are dropped first so that they leave no doubled gap: "a", "" and "b" give "a  b",
// and nothing but empty parts gives an empty note, which ChoiceEntry leaves out.
QString Joined(const QStringList& parts)
{
  QStringList kept;
  for (const QString& p : parts)
    if (!p.isEmpty())
      kept << p;
  return kept.join(QStringLiteral("  "));
}

// Month and day carry no leading zero, as in 2026-9-10, a form CheckDate also accepts. A day
// number without a valid date gives an empty text.
QString DateOf(double JulianDay)
{
  const QDate d = JulianDayToQDate(JulianDay);
  return d.isValid() ? QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day()) : QString();
}

// The lines of a detail, escaped, in the overlay's box; a click closes it.
QString DetailBox(const QStringList& lines)
{
  QStringList escaped;
  for (const QString& line : lines)
    escaped << HtmlEscape(line);
  return QStringLiteral("<table class=\"myTable\" width=\"600\" style=\"background-color:#ffffff\"><tr>"
                        "<td align=\"left\" style=\"padding:8px\">") +
         escaped.join(QStringLiteral("<br>")) + QStringLiteral("</td></tr></table>");
}

// The caption is inserted as it stands, so it must be fixed text. Returning false keeps the click
// from following the link.
QString PageLink(int page, const QString& caption)
{
  return QStringLiteral("<a href=\"javascript:void(0)\" onclick=\"GetApplyExperiment(%1);return false;\">%2</a>")
      .arg(page)
      .arg(caption);
}

} // namespace

QString ExperimentChoices(const std::vector<TWebChoiceRow>& Rows)
{
  QStringList entries;
  for (const TWebChoiceRow& r : Rows)
    entries << ChoiceEntry(QStringLiteral("SelectExperiment(%1,%2,%3)").arg(r.ID).arg(r.TypeID).arg(r.TermID),
                           QStringLiteral("spanExperiment%1").arg(r.ID), r.Text,
                           Joined({ExperimentTypeName(r.TypeID), TermName(r.TermID), r.Extra}));
  return ChoiceTable(entries, QStringLiteral("没有找到实验。"));
}

QString TopicChoices(const std::vector<TWebChoiceRow>& Rows)
{
  QStringList entries;
  for (const TWebChoiceRow& r : Rows)
    entries << ChoiceEntry(QStringLiteral("SelectTopic(%1,0,0)").arg(r.ID), QStringLiteral("spanTopic%1").arg(r.ID),
                           r.Text, r.Extra);
  return ChoiceTable(entries, QStringLiteral("没有找到课题。"));
}

QString LabChoices(const std::vector<TWebChoiceRow>& Rows)
{
  QStringList entries;
  for (const TWebChoiceRow& r : Rows)
    entries << ChoiceEntry(QStringLiteral("SelectLab(%1)").arg(r.ID), QStringLiteral("spanLab%1").arg(r.ID), r.Text,
                           r.Extra);
  return ChoiceTable(entries, QStringLiteral("没有实验室。"));
}

QString ClassChoices(const std::vector<TWebChoiceRow>& Rows)
{
  QStringList entries;
  for (const TWebChoiceRow& r : Rows)
    entries << ChoiceEntry(QStringLiteral("SelectClass(%1,%2)").arg(r.ID).arg(r.SubjectTeacherID),
                           QStringLiteral("spanClass%1").arg(r.ID), r.Text, r.Extra);
  return ChoiceTable(entries, QStringLiteral("没有找到班级。"));
}

// Rounds up: 20 applications give 39 / 20 = 1 page, 21 give 40 / 20 = 2. No applications still
// count as one page, so a page number always has a valid range.
int PageCount(qint64 Total) { return Total <= 0 ? 1 : int((Total + ApplicationsPerPage - 1) / ApplicationsPerPage); }

// The inner max keeps the upper bound from falling below 1, which std::clamp does not allow. With
// 3 pages, a request for 0 gives 1 and one for 9 gives 3.
int PageOf(int Requested, int Pages) { return std::clamp(Requested, 1, std::max(Pages, 1)); }

QString ApplicationList(const std::vector<TWebArrangementRow>& Rows, int Page, int Pages, qint64 Total)
{
  // Total decides, not Rows: an empty page of a non-empty list still gets its header and page
  // select.
  if (Total <= 0)
    return QStringLiteral("<div>&nbsp;还没有实验申请。</div>");
  QString html = QStringLiteral("<table class=\"myTable\" width=\"100%\">") + LineEnd +
                 QStringLiteral("<tr style=\"background-color:#336699;color:#ffffff;font-weight:bold\"><td>ID</td>"
                                "<td width=\"54\">实验进度</td><td width=\"54\">实验类型</td><td>实验名称</td>"
                                "<td width=\"70\">实验日期</td><td width=\"28\">节次</td><td width=\"80\">实验地点</td>"
                                "<td width=\"70\">班级</td></tr>") +
                 LineEnd;
  for (const TWebArrangementRow& r : Rows) {
    // The header has eight columns and this loop adds only the last four cells and the row's end,
    // so ArrangementRowStart has to open the row and supply the first four. A change to the
    // columns must keep both in step.
    html += ArrangementRowStart(r);
    html += QStringLiteral("<td>%1</td>").arg(DateOf(r.ExperimentDate));
    html += QStringLiteral("<td>%1</td>").arg(r.Session);
    // Without a laboratory the lesson is held in the classroom, so LabName is not used.
    html += QStringLiteral("<td>%1</td>").arg(r.LabID > 0 ? HtmlEscape(r.LabName) : QStringLiteral("教室"));
    html += QStringLiteral("<td>%1</td></tr>").arg(HtmlEscape(r.ClassName)) + LineEnd;
  }
  html += QStringLiteral("</table>") + LineEnd;

  html += QStringLiteral("<div style=\"text-align:right\">共 %1 条申请&nbsp;&nbsp;").arg(Total);
  if (Page > 1)
    html += PageLink(Page - 1, QStringLiteral("上一页")) + QStringLiteral("&nbsp;");
  html += QStringLiteral("第 <select id=\"selPage\" onchange=\"GetApplyExperiment(this.value)\">");
  // The first arg fills both places of %1, the value and the caption; the second marks the current
  // page. If Page lies outside 1 to Pages, no option is marked.
  for (int p = 1; p <= Pages; ++p)
    html += QStringLiteral("<option value=\"%1\"%2>%1</option>")
                .arg(p)
                .arg(p == Page ? QStringLiteral(" selected") : QString());
  html += QStringLiteral("</select> 页 / 共 %1 页").arg(Pages);
  if (Page < Pages)
    html += QStringLiteral("&nbsp;") + PageLink(Page + 1, QStringLiteral("下一页"));
  return html + QStringLiteral("</div>");
}

QString ArrangementDetail(const TArrangeExperimentData& Data)
{
  // A record without a positive key stands for an arrangement that was not found.
  if (Data.ArrangeExperimentID <= 0)
    return DetailBox({QStringLiteral("没有找到这项实验安排。")});
  return DetailBox(TDBVeltrano::ArrangementInfoLines(Data));
}

QString StaffDetail(const TWebStaffRow& Staff)
{
  if (Staff.StaffID <= 0)
    return DetailBox({QStringLiteral("没有找到这位教师。")});
  QStringList lines{QStringLiteral("【姓名】") + Staff.Name,
                    QStringLiteral("【职务】") + StaffTypeName(Staff.StaffType)};
  // Holds pointers to the strings of Staff, which outlives the loop. Contacts left empty get no
  // line, while name and role are always shown.
  const std::pair<const char*, const QString*> optional[] = {
      {"【岗位】", &Staff.Unit}, {"【电话】", &Staff.Phone}, {"【即时通讯号】", &Staff.QQ}, {"【邮件】", &Staff.EMail}};
  for (const auto& [label, value] : optional)
    if (!value->isEmpty())
      lines << QString::fromUtf8(label) + *value;
  return DetailBox(lines);
}

bool CheckDate(const QString& Text, QDate* Date)
{
  // The pattern limits month and day only by range, so 2027-2-30 passes it and is refused by QDate
  // below. The $ also matches before a final line feed, which the character loop then refuses.
  static const QRegularExpression form(QStringLiteral("^(\\d{4})-(0?[1-9]|1[0-2])-(0?[1-9]|[12]\\d|3[01])$"));
  const QRegularExpressionMatch m = form.match(Text);
  if (!m.hasMatch())
    return false;
  // \d must not take digits of other scripts: only 0-9 read as numbers below.
  for (const QChar c : Text)
    if (c != QLatin1Char('-') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
      return false;
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!d.isValid())
    return false;
  // Written only after every check has passed, so a refused text leaves the caller's date as it
  // was. A null Date asks for the check alone.
  if (Date)
    *Date = d;
  return true;
}

bool IsPlainText(const QString& Text)
{
  return !EscapeDecoder::HasControlCharacter(Text) && EscapeDecoder::HasGbkForm(Text);
}

// Values are written into Form as they are read, so after a false answer it may be partly filled
// and must not be used.
bool ReadApplyForm(const TRequestParams& Params, TApplyForm& Form)
{
  // A missing parameter, an empty one and a number too large for an int all fail here, so none of
  // them passes as 0, which has a meaning of its own for some keys.
  const auto whole = [&](const char* name, int& value) {
    const QString name16 = QString::fromLatin1(name);
    if (!Params.Has(name16))
      return false;
    bool ok = false;
    value = Params.Value(name16).toInt(&ok);
    return ok;
  };
  // These three must be present and numeric, but their values are dropped and do not reach Form.
  int type = 0, term = 0, teacher = 0;
  if (!whole("ExperimentID", Form.ExperimentID) || !whole("TopicID", Form.TopicID) || !whole("TypeID", type) ||
      !whole("TermID", term) || !whole("Session", Form.Session) || !whole("LabID", Form.LabID) ||
      !whole("ClassID", Form.ClassID) || !whole("SubjectTeacherID", teacher))
    return false;
  if (!CheckDate(TrimBlanks(Params.Value(QStringLiteral("ExperimentDate"))), &Form.ExperimentDate))
    return false;
  // Only the fixed range is checked here, not the timetable: lesson 7 passes even for a day with
  // six lessons. LabID may be 0, but ClassID may not.
  if (Form.Session < 1 || Form.Session > 8 || Form.LabID < 0 || Form.ClassID <= 0 || Form.ExperimentID < 0 ||
      Form.TopicID < 0)
    return false;
  return Form.ExperimentID > 0 || Form.TopicID > 0;
}

} // namespace ApplyPages
