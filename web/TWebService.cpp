/*
 * Turns templates and database rows into HTML text, and keeps finished pages as encoded bytes.
 * LoadPages sets the paths and navigation bars, reads the templates and then writes the titles
 * into them. After that a request goes through one of the Kept methods: it takes a key from the
 * current state, looks in the page cache and builds the page if nothing fits. Answer then picks
 * the anonymous bytes or joins the pieces around a user block. The databases, subject and school
 * type come from the shared DataModule state, and a missing database gives empty parts or a null
 * page.
 */
#include "TWebService.h"

#include "AES.h"
#include "Clock.h"
#include "DatabaseSharedState.h"
#include "DateTime.h"
#include "GbkCodec.h"
#include "Global.h"
#include "TDBMisc.h"
#include "TDBStandard.h"
#include "TDBVeltrano.h"
#include "VeltranoClass.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <charconv>
#include <cmath>

namespace {

const QString LineEnd = QStringLiteral("\r\n");
// This mark and the next must match the template text exactly. Keep cuts the page at this one, so
// its spelling also decides how many pieces a kept page has.
const QString UserInfoMark = QStringLiteral("#用户信息#");
const QString NavBarMark = QStringLiteral("#顶部导航#");

// The caption of the About page, enciphered (128-bit key from the pass phrase).
const QString CaptionHex =
    QStringLiteral("1B00000000000000DB2E3C0BBD8C50BE54EBB07E0DD161766D1BE6E0000705FDB9125980961E4A0F");
const QString CaptionPassPhrase = QStringLiteral("Veltrano");

// The pages are written by appending to one text: no placeholder passes and
// no temporary texts per cell.
void AppendNumber(QString& out, qint64 n)
{
  // A qint64 needs at most 20 characters, 19 digits and a sign, so the buffer always suffices and
  // the error code of to_chars needs no check.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(QLatin1StringView(digits, end - digits));
}

// Copies whole runs of plain characters and writes an entity between them: a<b is appended as a,
// then &lt;, then b. The two arguments must be different strings, since the pointers into Text
// would not survive out growing.
void AppendEscaped(QString& out, const QString& Text)
{
  const QChar* begin = Text.constData();
  const QChar* end = begin + Text.size();
  const QChar* run = begin;
  for (const QChar* p = begin; p != end; ++p) {
    const char16_t c = p->unicode();
    if (c != '&' && c != '<' && c != '>' && c != '"' && c != '\'')
      continue;
    // Flushes the plain text before the special character; the next run starts right after it, so
    // the character itself is never copied.
    out.append(run, p - run);
    run = p + 1;
    switch (c) {
    case '&':
      out += QLatin1StringView("&amp;");
      break;
    case '<':
      out += QLatin1StringView("&lt;");
      break;
    case '>':
      out += QLatin1StringView("&gt;");
      break;
    case '"':
      out += QLatin1StringView("&quot;");
      break;
    default:
      out += QLatin1StringView("&#39;");
    }
  }
  // The tail after the last special character, or the whole text when there was none.
  out.append(run, end - run);
}

// Month and day are not padded: the fifth of March ends in 3月5日.
QString DateCaption(const QDate& d)
{
  QString text;
  AppendNumber(text, d.year());
  text += u'年';
  AppendNumber(text, d.month());
  text += u'月';
  AppendNumber(text, d.day());
  text += u'日';
  return text;
}

// Both arguments go into the attributes unescaped, so pass only fixed names, as LoadPages does.
QString ImageLink(const QString& href, const QString& image)
{
  return QStringLiteral("<a href=\"") + href + QStringLiteral("\"><img src=\"") + image +
         QStringLiteral("\" border=\"0\"></a>");
}

// The user block of the page for a browser logged in as StaffName, or not.
QString UserBlock(bool LoggedIn, const QString& StaffName, const QDate& Day)
{
  QString block = QStringLiteral("<img src=\"");
  block += LoggedIn ? QLatin1StringView("online.gif") : QLatin1StringView("offline.gif");
  block += QLatin1StringView("\" align=\"absmiddle\" border=\"0\"> ");
  if (LoggedIn) {
    // The name is stored text and goes into markup, so it is escaped here; callers pass it raw.
    AppendEscaped(block, StaffName);
    block += u' ';
  }
  block += DateCaption(Day);
  return block;
}

// The day of a stored date: Julian days begin at noon, local midnight is X.5.
qint64 DayNumber(double julian) { return qint64(std::floor(julian + 0.5)); }

// Eight columns: the first four cells of a row come from AppendArrangementRowStart, the last four
// from AppendDayTable. A change to one of the three needs the others changed too.
const QString DayTableHead =
    QStringLiteral("<table class=\"myTable1\"><tr style=\"background-image:url(tbg1.gif);color:#336699\"><td>ID</td>"
                   "<td width=\"54\" align=\"center\">实验进度</td><td width=\"54\" align=\"center\">实验类型</td>"
                   "<td width=\"290\" align=\"center\">实验名称</td><td width=\"28\" align=\"center\">节次</td>"
                   "<td width=\"80\" align=\"center\">实验地点</td><td width=\"70\" align=\"center\">班级</td>"
                   "<td width=\"54\" align=\"center\">科任教师</td></tr>\r\n");

// Takes the half-open range from first to last, so the home page can pass one day's run of the
// week's rows without copying it.
void AppendDayTable(QString& html, const TWebArrangementRow* first, const TWebArrangementRow* last)
{
  // An empty day writes nothing, not even the head. DayArrangementsHtml relies on this to return
  // an empty text.
  if (first == last)
    return;
  html += DayTableHead;
  for (const TWebArrangementRow* r = first; r != last; ++r) {
    AppendArrangementRowStart(html, *r);
    html += QLatin1StringView("<td>");
    AppendNumber(html, r->Session);
    html += QLatin1StringView("</td><td>");
    // An arrangement without a positive laboratory key takes place in a classroom, so the fixed
    // word replaces the laboratory name.
    if (r->LabID > 0)
      AppendEscaped(html, r->LabName);
    else
      html += u"教室";
    html += QLatin1StringView("</td><td>");
    AppendEscaped(html, r->ClassName);
    html += QLatin1StringView("</td><td style=\"cursor:pointer\" onclick=\"GetStaffDetail(");
    AppendNumber(html, r->SubjectTeacherID);
    html += QLatin1StringView(")\">");
    AppendEscaped(html, r->SubjectTeacher);
    html += QLatin1StringView("</td></tr>\r\n");
  }
  html += QLatin1StringView("</table>");
}

// A minimum of 0 gives the word for "as needed", whatever the maximum is. Otherwise 2 and 2 give
// 2, and 2 and 5 give 2~5.
void AppendStandardQuantity(QString& out, int QuantityMin, int QuantityMax)
{
  if (QuantityMin == 0) {
    out += u"适量";
    return;
  }
  AppendNumber(out, QuantityMin);
  if (QuantityMin != QuantityMax) {
    out += u'~';
    AppendNumber(out, QuantityMax);
  }
}

// The eight columns match the cells of AddInstrumentRows and the colspan of its category rows. The
// text has no line end of its own; the caller adds it.
const QString HeaderRow = QStringLiteral(
    "<tr style=\"background-color:#336699;color:#FFFFFF;font-weight:bold\"><td width=\"32\" align=\"center\">编号</td>"
    "<td>名称</td><td>规格 型号 功能</td><td width=\"26\">单位</td><td width=\"54\">标准数量</td><td>执行标准代码</td>"
    "<td width=\"80\">备注</td><td width=\"68\">分类与代码</td></tr>");

// Stock rows, each a line; in search mode a header row names each new category.
void AddInstrumentRows(QString& lines, const std::vector<TWebInstrumentRow>& rows, bool searchMode)
{
  // A header row appears whenever the category differs from the row before, so the rows must come
  // grouped: categories 5, 5, 7, 5 would give three headers. Starting at 0 gives the first row a
  // header unless its category is 0.
  int previous = 0;
  for (const TWebInstrumentRow& r : rows) {
    if (searchMode && r.CategoryID != previous) {
      lines += QLatin1StringView("<tr><td colspan=\"8\" style=\"background-color:#EDEDF3\" align=\"left\">"
                                 "<img src=\"arrow.gif\"> ");
      // Without the standard database the header row still appears, with the arrow but no path, so
      // the grouping stays visible.
      if (DataModule::StandardDB)
        AppendEscaped(lines, DataModule::StandardDB->GetCategoryPath(r.CategoryID));
      lines += QLatin1StringView("</td></tr>\r\n");
    }
    previous = r.CategoryID;
    lines += QLatin1StringView("<tr><td>");
    AppendEscaped(lines, r.NO);
    lines += QLatin1StringView("</td><td width=\"90\" style=\"background-color:#F7FFFF\">");
    AppendEscaped(lines, r.Name);
    lines += QLatin1StringView("</td><td align=\"left\">");
    AppendEscaped(lines, r.Spec);
    lines += QLatin1StringView("</td><td>");
    AppendEscaped(lines, r.Unit);
    lines += QLatin1StringView("</td><td>");
    AppendStandardQuantity(lines, r.QuantityMin, r.QuantityMax);
    lines += QLatin1StringView("</td><td width=\"80\">");
    AppendEscaped(lines, r.ExecutionStandardCode);
    lines += QLatin1StringView("</td><td width=\"80\" align=\"left\">");
    AppendEscaped(lines, r.Remark);
    lines += QLatin1StringView("</td><td>");
    AppendEscaped(lines, r.ClassificationCode);
    lines += QLatin1StringView("</td></tr>\r\n");
  }
}

// The anchor is named after the category's NO, which is what the links in the index point to; both
// sides escape it the same way. The last cell jumps back to the top anchor that
// BuildInstrumentList writes. The empty cells fill the row up to eight columns.
void AddCategoryRow(QString& lines, const TWebCategoryRow& c, QLatin1StringView background)
{
  lines += QLatin1StringView("<tr style=\"background-color:");
  lines += background;
  lines += QLatin1StringView("\"><td><b><a name=\"");
  AppendEscaped(lines, c.NO);
  lines += QLatin1StringView("\">");
  AppendEscaped(lines, c.NO);
  lines += QLatin1StringView("</a></b></td><td width=\"90\">");
  AppendEscaped(lines, c.Name);
  lines += QLatin1StringView("</td><td></td><td></td><td></td><td></td><td></td>"
                             "<td><a href=\"#top\"><img src=\"totop.gif\" border=\"0\"></a></td></tr>\r\n");
}

// The entry with this name in the folder, ignoring letter case (an exact
// match first); empty when there is none. The folder is noted before it is
// read, so a change after the reading shows in its stamp.
QString MatchEntry(const QString& folder, const QString& name, FoundFiles::TFolders& folders)
{
  FoundFiles::Note(folders, folder);
  // The name is appended directly, so the folder must end with a slash. An exact hit spares the
  // listing of the whole folder.
  if (QFileInfo::exists(folder + name))
    return name;
  // Runs only when the exact name is missing. If several entries differ from the name only in
  // letter case, the first one listed wins.
  const QStringList entries =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& entry : entries)
    if (entry.compare(name, Qt::CaseInsensitive) == 0)
      return entry;
  return {};
}

// The file under root that the pieces name, matched piece by piece, or empty.
// What it resolves to (symbolic links followed) must lie inside webRoot; the
// folders it lies in are noted too, so a link whose target goes is seen.
QString ResolveUnder(const QString& root, const QStringList& pieces, const QString& canonicalWebRoot,
                     FoundFiles::TFolders& folders)
{
  // The root must end with a slash. For the pieces Images and logo.gif the path grows to root +
  // Images, gets a slash, and then logo.gif is looked up inside that folder.
  QString path = root;
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    const QString entry = MatchEntry(path, pieces[i], folders);
    // Giving up here is still safe to remember, because MatchEntry has already noted the folder in
    // which the piece was missing.
    if (entry.isEmpty())
      return {};
    path += entry;
    if (i + 1 < pieces.size())
      path += QLatin1Char('/');
  }
  const QFileInfo info(path);
  // A folder is not an answer, even when every piece matched.
  if (!info.isFile())
    return {};
  const QString canonical = info.canonicalFilePath();
  // The slash added to the web root matters: without it /srv/Web2/x would count as lying inside
  // /srv/Web. An empty canonical path means the target does not exist.
  if (canonical.isEmpty() || canonicalWebRoot.isEmpty() || !canonical.startsWith(canonicalWebRoot + QLatin1Char('/')))
    return {};
  // Starts at the slash right behind the web root. For /srv/Web/a/b.gif under /srv/Web it notes
  // /srv/Web/ and then /srv/Web/a/. Without links these are folders the matching has noted; with
  // links they can be others.
  for (qsizetype slash = canonical.indexOf(QLatin1Char('/'), canonicalWebRoot.size()); slash >= 0;
       slash = canonical.indexOf(QLatin1Char('/'), slash + 1))
    FoundFiles::Note(folders, canonical.left(slash + 1));
  return canonical;
}

} // namespace

QString HtmlEscape(const QString& Text)
{
  QString out;
  out.reserve(Text.size());
  AppendEscaped(out, Text);
  return out;
}

// Sets only the web root and the version caption. The page texts and the template folder stay
// empty until LoadPages runs. AppPath must already be set and end with a slash, because the folder
// name is appended directly.
TWebService::TWebService(const QString& TemplateName) : FTemplateName(TemplateName)
{
  FWebRoot = DataModule::AppPath + QStringLiteral("Web/");
  QString caption;
  try {
    // A failure here must not stop the service from being created: the caption is emptied and the
    // brackets below then enclose nothing.
    DecryptHexText(CaptionHex, CaptionPassPhrase, 0, caption);
  } catch (const std::exception&) {
    caption.clear();
  }
  FVersionCaption = QStringLiteral("【") + TrimBlanks(caption) + QStringLiteral("】 v1.0");
}

// Reads the subject at the time of the call. PrepareTitles writes the result into the pages, so a
// changed subject reaches their titles with the next LoadPages.
QString TWebService::SiteName()
{
  return QStringLiteral("澜栖") + SubjectCaption(DataModule::SubjectID) + QStringLiteral("实验室管理系统");
}

void TWebService::ResetTemplate()
{
  // The caches go first, since their entries were built from the template being left. The page
  // texts already loaded stay as they are until LoadPages replaces them.
  kept_.Clear();
  found_.Clear();
  attachments_.Clear();
  FTemplateName = QStringLiteral("Default");
  FTemplatePath = QStringLiteral("Template/Default/");
  FTemplateDir = FWebRoot + FTemplatePath;
}

void TWebService::LoadPages()
{
  kept_.Clear();
  found_.Clear();
  attachments_.Clear();
  FTemplatePath = QStringLiteral("Template/") + FTemplateName + QLatin1Char('/');
  FTemplateDir = FWebRoot + FTemplatePath;
  // The full bar is for browsers that are not logged in, the short one for those that are;
  // FillUserInfo and Keep make that choice.
  FFullNavBar = ImageLink(QStringLiteral("/"), QStringLiteral("Home.gif")) +
                ImageLink(QStringLiteral("InstrumentInOut.htm"), QStringLiteral("InstrumentInOut.gif")) +
                ImageLink(QStringLiteral("ApplyExperiment.htm"), QStringLiteral("ApplyExperiment.gif")) +
                ImageLink(QStringLiteral("Login.htm"), QStringLiteral("Login.gif")) +
                ImageLink(QStringLiteral("About.htm"), QStringLiteral("About.gif"));
  FShortNavBar = ImageLink(QStringLiteral("/"), QStringLiteral("Home.gif")) +
                 ImageLink(QStringLiteral("About.htm"), QStringLiteral("About-Share.gif"));
  // The order matters: PrepareTitles rewrites the home, instrument and apply texts in place, so it
  // needs freshly loaded ones to find the title mark in.
  LoadTemplates();
  PrepareTitles();
}

void TWebService::LoadTemplates()
{
  FHomePage = LoadTemplate(QStringLiteral("Default.htm"));
  FLoginTemplate = LoadTemplate(QStringLiteral("Login.htm"));
  FInstrumentPage = LoadTemplate(QStringLiteral("InstrumentInOut.htm"));
  FApplyPage = LoadTemplate(QStringLiteral("ApplyExperiment.htm"));
  FAboutTemplate = LoadTemplate(QStringLiteral("About.htm"));
}

QString TWebService::LoadTemplate(const QString& FileName) const
{
  // Without the template database every page text is empty; the later steps then find no marks and
  // leave it so.
  return DataModule::MiscDB ? DataModule::MiscDB->LoadTemplate(FileName) : QString();
}

void TWebService::PrepareTitles()
{
  // The login and about templates are kept apart from their finished pages. The other three pages
  // lose their title mark here, so running this again without LoadTemplates would not change their
  // titles.
  const QString T = SiteName() + QStringLiteral(" - ");
  const QString title = QStringLiteral("#标题#");
  FAboutPage = ReplacePlaceholders(FAboutTemplate, {title, QStringLiteral("#版本#")},
                                   {T + QStringLiteral("澜栖软件"), FVersionCaption});
  FLoginPage = ReplacePlaceholders(FLoginTemplate, {title}, {T + QStringLiteral("用户登录")});
  FHomePage = ReplacePlaceholders(FHomePage, {title}, {T + QStringLiteral("首页")});
  FInstrumentPage = ReplacePlaceholders(FInstrumentPage, {title}, {T + QStringLiteral("教学仪器配备管理")});
  FApplyPage = ReplacePlaceholders(FApplyPage, {title}, {T + QStringLiteral("实验申请")});
}

// Names and values pair up by position, and surplus entries of the longer list are ignored. The
// pairs are applied one after another to the same text, so a value that contains a later name is
// itself replaced in that later step.
QString TWebService::ReplacePlaceholders(const QString& Source, const QStringList& Names, const QStringList& Values)
{
  QString text = Source;
  for (qsizetype i = 0; i < Names.size() && i < Values.size(); ++i)
    StringReplaceAll(text, Names[i], Values[i]);
  return text;
}

QString TWebService::FillUserInfo(const QString& Html, bool LoggedIn, const QString& StaffName) const
{
  return FillUserInfo(Html, LoggedIn, StaffName, Clock::Today());
}

QString TWebService::FillUserInfo(const QString& Html, bool LoggedIn, const QString& StaffName, const QDate& Day) const
{
  QString text = Html;
  // The bar goes in before the user block, so a staff name that happens to contain the bar's mark
  // stays plain text.
  StringReplaceAll(text, NavBarMark, LoggedIn ? FShortNavBar : FFullNavBar);
  StringReplaceAll(text, UserInfoMark, UserBlock(LoggedIn, StaffName, Day));
  return text;
}

QString TWebService::BuildHomePage() const { return BuildHomePage(Clock::Today()); }

QString TWebService::BuildHomePage(const QDate& today) const
{
  // Qt counts Monday as 1 and Sunday as 7. Wednesday gives 3 % 7 + 1 = 4, so the week starts 3
  // days earlier; Sunday gives 7 % 7 + 1 = 1 and starts its own week.
  const int d = today.dayOfWeek() % 7 + 1; // 1 Sunday .. 7 Saturday
  const QDate sunday = today.addDays(-(d - 1));
  const double first = QDateToJulianDay(sunday);

  const QString placeholder = QStringLiteral("#本周实验列表#");
  // A template without the week's mark is returned as it is, which also saves the database read.
  if (!FHomePage.contains(placeholder))
    return FHomePage;
  // One read for the whole week, in day order: each day is a run of it.
  std::vector<TWebArrangementRow> week;
  if (DataModule::MainDB)
    week = DataModule::MainDB->WebArrangements(first, first + 7);
  // Whole day numbers are compared below, so the time of day in a stored date does not move a row
  // to another tab.
  const qint64 firstDay = DayNumber(first);

  QString html;
  // A rough estimate per row that only saves reallocations; a longer page still grows as needed.
  html.reserve(2048 + qsizetype(week.size()) * 640);
  html += QLatin1StringView("<div id=\"TabWeekList\"><div class=\"Menubox\"><ul>\r\n");
  for (int n = 0; n < 7; ++n) {
    const QDate day = sunday.addDays(n);
    html += QLatin1StringView("<li id=\"one");
    AppendNumber(html, n);
    html += QLatin1StringView("\" onclick=\"setTab('one',");
    AppendNumber(html, n);
    html += QLatin1StringView(",7)\"");
    // n counts from 0 for Sunday while d counts from 1, hence the + 1. The tab of today is the one
    // highlighted.
    if (n + 1 == d)
      html += QLatin1StringView(" class=\"hover\"><b>");
    else
      html += u'>';
    html += WeekdayName(n);
    html += QLatin1StringView("<br>");
    AppendNumber(html, day.month());
    html += u'月';
    AppendNumber(html, day.day());
    html += u'日';
    if (n + 1 == d)
      html += QLatin1StringView("</b>");
    html += QLatin1StringView("</li>\r\n");
  }
  html += QLatin1StringView("</ul></div><div class=\"Contentbox\">\r\n");
  // One position moves through the week's rows for all seven days, so the rows must be ordered by
  // date. With rows on days 0, 0 and 2, day 0 takes the first two, day 1 gets an empty run and day
  // 2 takes the third.
  size_t next = 0;
  for (int n = 0; n < 7; ++n) {
    html += QLatin1StringView("<div id=\"con_one_");
    AppendNumber(html, n);
    // The panel of today is shown and the other six start hidden, in step with the highlighted
    // tab. Each panel is written even without rows, so every tab has its counterpart.
    html += n + 1 == d ? QLatin1StringView("\" class=\"hover\">") : QLatin1StringView("\" style=\"display:none\">");
    // Skips rows dated before this day, such as any from before the Sunday; otherwise one of them
    // would block the run of every later day.
    while (next < week.size() && DayNumber(week[next].ExperimentDate) - firstDay < n)
      ++next;
    const size_t from = next;
    while (next < week.size() && DayNumber(week[next].ExperimentDate) - firstDay == n)
      ++next;
    AppendDayTable(html, week.data() + from, week.data() + next);
    html += QLatin1StringView("</div>\r\n");
  }
  html += QLatin1StringView("</div></div>");
  QString page = FHomePage;
  StringReplaceAll(page, placeholder, html);
  return page;
}

// Leaves the table row open after four cells: the caller must add its own cells and the closing
// tag, as AppendDayTable does.
void AppendArrangementRowStart(QString& html, const TWebArrangementRow& Row)
{
  html += QLatin1StringView("<tr style=\"background-color:");
  html += StatusBackColor(Row.StatusID);
  html += QLatin1StringView(";color:");
  html += StatusTextColor(Row.StatusID);
  html += QLatin1StringView("\"><td class=\"tdhover\" onclick=\"GetApplyExperimentDetail(");
  AppendNumber(html, Row.ArrangeExperimentID);
  html += QLatin1StringView(")\">");
  AppendNumber(html, Row.ArrangeExperimentID);
  html += QLatin1StringView("</td><td><img src=\"status");
  AppendNumber(html, Row.StatusID);
  html += QLatin1StringView(".gif\" align=\"absmiddle\">&nbsp;");
  html += StatusName(Row.StatusID);
  html += QLatin1StringView("</td><td>");
  html += ExperimentTypeName(Row.TypeID);
  html += QLatin1StringView("</td><td align=\"left\">");
  // The title is stored text and is escaped; the cells with keys before it hold numbers and need
  // no escaping.
  AppendEscaped(html, Row.ExperimentTitle);
  html += QLatin1StringView("</td>");
}

QString ArrangementRowStart(const TWebArrangementRow& Row)
{
  QString html;
  AppendArrangementRowStart(html, Row);
  return html;
}

QString DayArrangementsHtml(double Date)
{
  if (!DataModule::MainDB)
    return {};
  // Brings any time of the day back to its local midnight: 2460000.75 gives day number 2460001 and
  // so 2460000.5, while 2460000.2 falls in the day before and gives 2459999.5.
  const double day = double(DayNumber(Date)) - 0.5;
  const std::vector<TWebArrangementRow> rows = DataModule::MainDB->WebArrangements(day, day + 1);
  QString html;
  AppendDayTable(html, rows.data(), rows.data() + rows.size());
  return html;
}

QString TWebService::BuildInstrumentList(int Grade, const QString& Keyword) const
{
  // The refusal comes back as the bare text 204 in place of markup, before any query sees the
  // keyword.
  if (!IsSafeSqlText(Keyword))
    return QStringLiteral("204");
  using namespace DataModule;
  const int schoolType = SchoolTypeID;
  const bool combined = schoolType == CombinedSchoolTypeID;
  // In a combined school a grade of 0 means 3 and other values are taken as given. In any other
  // school the requested grade is ignored and the school's own type counts.
  const int g = combined ? (Grade == 0 ? 3 : Grade) : schoolType;
  // A grade outside the school types has no stage word in the caption.
  const QString stage = g >= 1 ? SchoolTypeName(g) : QString();

  QString list;
  list += u"<a name=\"top\"></a>\r\n<div style=\"line-height:32px\"><b>【";
  list += stage;
  list += SubjectCaption(SubjectID);
  list += u"教学仪器配备】</b>";
  if (combined) {
    list += QLatin1StringView("<select id=\"selGrade\" name=\"selGrade\" style=\"width:60px;vertical-align:middle\">"
                              "<option value=\"2\"");
    if (g == 2)
      list += QLatin1StringView(" selected");
    list += u">初中</option><option value=\"3\"";
    // Every grade other than 2 shows the second option as selected, so the box has a choice even
    // for a grade it does not offer.
    if (g != 2)
      list += QLatin1StringView(" selected");
    list += u">高中</option></select>";
  }
  list += QLatin1StringView("<input type=\"text\" id=\"txtKeyword\" name=\"txtKeyword\" "
                            "style=\"width:120px;vertical-align:middle\" value=\"");
  // The keyword is echoed into an attribute, so its quotes must be escaped or they would end the
  // value early.
  AppendEscaped(list, Keyword);
  list +=
      QLatin1StringView("\"><img id=\"btnSearch\" name=\"btnSearch\" src=\"search.gif\" width=\"60\" height=\"20\" "
                        "style=\"vertical-align:middle;cursor:pointer\" "
                        "onmouseover=\"MM_swapImage('btnSearch','','search-over.gif',1)\" "
                        "onmouseout=\"MM_swapImgRestore()\" onclick=\"SearchInstrumentInOut();return false;\"></div>"
                        "\r\n<table class=\"myTable\" width=\"960\">\r\n");
  // A keyword gives a flat list of hits with category headers. Without one, the whole category
  // tree is written with an index of links above it.
  if (!Keyword.isEmpty()) {
    list += HeaderRow;
    list += LineEnd;
    if (MainDB)
      AddInstrumentRows(list, MainDB->WebInstrumentSearch(combined, g, Keyword), true);
  } else {
    // One walk through the tree fills both texts. They are kept apart because the complete index
    // has to stand before the header row and the rows after it.
    QString body;
    QString index;
    const std::vector<TWebCategoryRow> top =
        StandardDB ? StandardDB->InstrumentCategories(0) : std::vector<TWebCategoryRow>();
    bool firstEntry = true;
    for (const TWebCategoryRow& c : top) {
      if (!firstEntry)
        index += QLatin1StringView("<br>");
      // The break goes between top categories, not before the first one.
      firstEntry = false;
      index += QLatin1StringView("<a href=\"#");
      AppendEscaped(index, c.NO);
      index += QLatin1StringView("\"><b style=\"color:#006666\">");
      AppendEscaped(index, c.NO);
      index += u'.';
      AppendEscaped(index, c.Name);
      index += QLatin1StringView("</b></a>");
      AddCategoryRow(body, c, QLatin1StringView("#E2E2ED"));
      // Continues with the children of this category, adding their links to the same index line
      // and their rows below its own.
      AddCategoryRows(body, index, c.CategoryID, combined, g);
    }
    list += QLatin1StringView("<tr><td colspan=\"8\" style=\"background-color:#C8E3E3\"><div style=\"padding:6px\">");
    list += TrimBlanks(index);
    list += QLatin1StringView("</div></td></tr>\r\n");
    list += HeaderRow;
    list += LineEnd;
    list += body;
  }
  list += QLatin1StringView("</table>");
  return list;
}

// Walks the tree depth first and appends to both texts as it goes, so the index links and the
// category rows keep the same order.
void TWebService::AddCategoryRows(QString& lines, QString& index, int ParentID, bool ByGrade, int Grade) const
{
  using namespace DataModule;
  if (!StandardDB)
    return;
  for (const TWebCategoryRow& c : StandardDB->InstrumentCategories(ParentID)) {
    if (c.CategoryID == ParentID)
      continue; // a category that names itself as its parent would never end
    index += QLatin1StringView(" &nbsp;<a href=\"#");
    AppendEscaped(index, c.NO);
    index += QLatin1StringView("\" style=\"color:#008888\">");
    AppendEscaped(index, c.NO);
    index += u'.';
    AppendEscaped(index, c.Name);
    index += QLatin1StringView("</a>");
    AddCategoryRow(lines, c, QLatin1StringView("#EDEDF3"));
    // The subcategories come before the category's own instruments, so those instruments stand
    // below everything nested in it.
    AddCategoryRows(lines, index, c.CategoryID, ByGrade, Grade);
    if (MainDB)
      AddInstrumentRows(lines, MainDB->WebCategoryInstruments(c.CategoryID, ByGrade, Grade), false);
  }
}

// A page that does not read the main database leaves the database and generation at their
// defaults, so writes there do not make it stale. The day, subject and school type count for every
// page.
TPageKey TWebService::KeyOfNow(bool ReadsMainDatabase)
{
  TPageKey key;
  // The generation first: a write after it makes the next request build again,
  // whatever this one's page already shows of it.
  if (ReadsMainDatabase && DataModule::MainDB) {
    key.Database = DataModule::MainDB;
    key.Generation = DataModule::MainDB->Generation();
  }
  key.Day = Clock::Today();
  key.SubjectID = DataModule::SubjectID;
  key.SchoolTypeID = DataModule::SchoolTypeID;
  return key;
}

TKeptPage TWebService::Keep(const QString& Html, const QDate& Day) const
{
  TKeptPage page;
  // Uses the day handed in, not the clock, so the date on the page agrees with the key it is
  // stored under.
  page.Anonymous = Gbk::Encode(FillUserInfo(Html, false, QString(), Day));
  // The logged-in form is filled the same way, the navigation bar first and
  // then every user block, so what a staff name holds is never filled again.
  QString text = Html;
  StringReplaceAll(text, NavBarMark, FShortNavBar);
  // A page with n marks gives n + 1 pieces. Empty pieces are kept, so a mark at the very start or
  // end still gets its block in Answer. Encoding the pieces separately is possible because GBK
  // carries no state from one character to the next.
  for (const QString& part : text.split(UserInfoMark, Qt::KeepEmptyParts, Qt::CaseSensitive))
    page.UserParts.push_back(Gbk::Encode(part));
  return page;
}

QByteArray TWebService::Answer(const TKeptPage& Page, bool LoggedIn, const QString& StaffName)
{
  // A page kept without pieces, like the catalogue, is the same for everyone, so a logged-in
  // browser gets the anonymous bytes too.
  if (!LoggedIn || Page.UserParts.empty())
    return Page.Anonymous;
  // A single piece means the page has no user block, so there is nothing to join or to store per
  // staff member.
  if (Page.UserParts.size() == 1)
    return Page.UserParts.front();
  // The joined answer is stored with the page under the staff name, so repeated requests by one
  // person do not join it again.
  return Page.Members->Get(StaffName, [&] {
    const QByteArray block = Gbk::Encode(UserBlock(true, StaffName, Page.Key.Day));
    // The blocks stand between the pieces: three pieces take two blocks. The sum is the exact
    // final size, so the answer is allocated once.
    qsizetype size = block.size() * qsizetype(Page.UserParts.size() - 1);
    for (const QByteArray& part : Page.UserParts)
      size += part.size();
    QByteArray answer;
    answer.reserve(size);
    for (size_t i = 0; i < Page.UserParts.size(); ++i) {
      if (i > 0)
        answer += block;
      answer += Page.UserParts[i];
    }
    return answer;
  });
}

namespace {
// The slots of the kept pages; the catalogue keeps one per grade.
enum : int { HomeSlot = 1, LoginSlot, InstrumentSlot, ApplySlot, AboutSlot, CatalogueSlot = 100 };
// Grades 0 to 99 take the slots 100 to 199, clear of the small numbers of the other pages.
constexpr int KeptGrades = 100;
} // namespace

std::shared_ptr<const TKeptPage> TWebService::KeptHomePage()
{
  if (!DataModule::MainDB)
    return nullptr;
  // The key is taken before the build and its day is used for the week and the user block alike,
  // so a build running across midnight does not mix two days.
  const TPageKey key = KeyOfNow(true);
  return kept_.Get(HomeSlot, key, [&] { return Keep(BuildHomePage(key.Day), key.Day); });
}

std::shared_ptr<const TKeptPage> TWebService::KeptPreparedPage(TPreparedPage Page)
{
  // Stays null for a value outside the enumeration, which then gives a null page.
  const QString* html = nullptr;
  int slot = 0;
  switch (Page) {
  case TPreparedPage::Login:
    html = &FLoginPage;
    slot = LoginSlot;
    break;
  case TPreparedPage::Instrument:
    html = &FInstrumentPage;
    slot = InstrumentSlot;
    break;
  case TPreparedPage::Apply:
    html = &FApplyPage;
    slot = ApplySlot;
    break;
  case TPreparedPage::About:
    html = &FAboutPage;
    slot = AboutSlot;
    break;
  }
  if (!html)
    return nullptr;
  // These texts come from the loaded templates, so the key leaves the main database out and they
  // work without one.
  const TPageKey key = KeyOfNow(false);
  return kept_.Get(slot, key, [&] { return Keep(*html, key.Day); });
}

QByteArray TWebService::KeptInstrumentList(int Grade)
{
  const int schoolType = DataModule::SchoolTypeID;
  const bool combined = schoolType == CombinedSchoolTypeID;
  // Only the school's own stage counts outside a combined school, so all
  // grades share one page there.
  const int g = combined ? (Grade == 0 ? 3 : Grade) : schoolType;
  // A grade outside the slot range, such as 150 in a combined school, or a missing main database
  // still gets a list, but it is built for each request and not kept.
  if (!DataModule::MainDB || g < 0 || g >= KeptGrades)
    return Gbk::Encode(BuildInstrumentList(Grade, QString()));
  const TPageKey key = KeyOfNow(true);
  // Grades 0 and 3 share slot 103 in a combined school. Passing the requested grade on is right,
  // since BuildInstrumentList maps it by the same rule. The user pieces stay empty, as the list
  // has no user block.
  const auto page = kept_.Get(CatalogueSlot + g, key, [&] {
    TKeptPage kept;
    kept.Anonymous = Gbk::Encode(BuildInstrumentList(Grade, QString()));
    return kept;
  });
  return page->Anonymous;
}

QString TWebService::FindFile(const QString& Document) const
{
  // Only a name that passed the checks below is ever kept.
  if (const std::optional<QString> kept = found_.Find(Document))
    return *kept;
  QString name = Document;
  // Backslashes count as separators, so the checks on the pieces below see every part of the path.
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // A zero character could end the name early in system calls and make them open something other
  // than what was checked.
  if (name.isEmpty() || name.contains(QChar(0)))
    return {};
  const QStringList pieces = name.split(QLatin1Char('/'));
  for (const QString& piece : pieces) {
    // An empty piece is an absolute path or a doubled slash; a colon a drive.
    if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String("..") ||
        piece.contains(QLatin1Char(':')))
      return {};
  }
  // The web folder, the folders down to the template folder and every folder
  // the search reads: what the answer rests on.
  FoundFiles::TFolders folders;
  // Noted before anything is looked up, so a folder that changes during the search differs from
  // its noted stamp.
  FoundFiles::Note(folders, FWebRoot);
  // For Template/Default/ this notes Template/ and then Template/Default/. A template folder
  // created or removed later can change which file wins.
  for (qsizetype slash = FTemplatePath.indexOf(QLatin1Char('/')); slash >= 0;
       slash = FTemplatePath.indexOf(QLatin1Char('/'), slash + 1))
    FoundFiles::Note(folders, FWebRoot + FTemplatePath.left(slash + 1));
  const QString canonicalRoot = QFileInfo(FWebRoot).canonicalFilePath();
  QString found;
  // Empty until LoadPages or ResetTemplate has run; then only the web folder is searched.
  if (!FTemplateDir.isEmpty())
    found = ResolveUnder(FTemplateDir, pieces, canonicalRoot, folders);
  if (found.isEmpty())
    found = ResolveUnder(FWebRoot, pieces, canonicalRoot, folders);
  // Stored under the name as requested, not the one with its slashes changed, because the lookup
  // at the top uses that. A miss is stored too, as an empty path, and holds until one of the noted
  // folders changes.
  found_.Keep(Document, found, std::move(folders));
  return found;
}

QString TWebService::AttachmentFolder() const
{
  // There is a single answer, so the empty text serves as its key. A remembered empty path is also
  // a hit and is returned without a new look at the disk.
  if (const std::optional<QString> kept = attachments_.Find(QString()))
    return *kept;
  FoundFiles::TFolders folders;
  // The stamp is taken before the path is resolved, so a folder created in between makes this
  // answer out of date instead of going unnoticed.
  FoundFiles::Note(folders, FWebRoot);
  const QString folder = QFileInfo(FWebRoot + QStringLiteral("Attachment")).canonicalFilePath();
  // While there is none, the web folder's stamp shows one coming.
  if (!folder.isEmpty())
    FoundFiles::Note(folders, FWebRoot + QStringLiteral("Attachment"));
  attachments_.Keep(QString(), folder, std::move(folders));
  return folder;
}

// The title is escaped but the body goes in as markup, so callers must escape any stored text in
// it first. The head declares gb2312, so the page has to be sent in a matching encoding.
QString WrapHtmlPage(const QString& Title, const QString& Body)
{
  const QStringList lines = {
      QStringLiteral("<html>"),
      QStringLiteral("<head>"),
      QStringLiteral("<meta http-equiv=\"Content-Language\" content=\"zh-cn\">"),
      QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"),
      QStringLiteral("<title>") + HtmlEscape(Title) + QStringLiteral("</title>"),
      QStringLiteral("<style type=\"text/css\">"),
      QStringLiteral("body {font-family: 宋体;font-size: 9pt;LINE-HEIGHT:22px;}"),
      QStringLiteral("body {scrollbar-face-color: #f6f6f6; scrollbar-highlight-color: #fff; scrollbar-shadow-color: "
                     "#eeeeee; scrollbar-3dlight-color: #eeeeee; scrollbar-arrow-color: #000; scrollbar-track-color: "
                     "#fafafa; scrollbar-darkshadow-color: #fff;}"),
      QStringLiteral("a {color: navy; text-decoration: none;}"),
      QStringLiteral("a:hover {color: red;}"),
      QStringLiteral("INPUT {font-family: 宋体; font-size: 9pt; height: 15px;}"),
      QStringLiteral("SELECT {font-family: 宋体; font-size: 9pt;}"),
      QStringLiteral("TD {font-family: 宋体; font-size: 9pt; line-height: 18px;}"),
      QStringLiteral("textarea {font-family: 宋体; font-size: 9pt;}"),
      QStringLiteral("table {empty-cells: show; border-collapse: collapse; margin: 0 auto;}"),
      QStringLiteral("table.myTable{border:1px solid #cad9ea;}"),
      QStringLiteral("table.myTable td{border:1px solid #cad9ea; padding:0 1em 0; height:26px; text-align:center;}"),
      QStringLiteral("</style>"),
      QStringLiteral("</head>"),
      QStringLiteral("<body topmargin=5>"),
      Body,
      QStringLiteral("</body>"),
      QStringLiteral("</html>"),
  };
  // The line ends stand between the lines, so the page has none after the closing tag.
  return lines.join(LineEnd);
}
