#include "TWebService.h"

#include "AES.h"
#include "Clock.h"
#include "Global.h"
#include "SQLite3Utils.h"
#include "SharedState.h"
#include "TDBMisc.h"
#include "TDBStandard.h"
#include "TDBVeltrano.h"
#include "VeltranoClass.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace {

const QString LineEnd = QStringLiteral("\r\n");

// The caption of the About page, enciphered (128-bit key from the pass phrase).
const QString CaptionHex =
    QStringLiteral("1B00000000000000DB2E3C0BBD8C50BE54EBB07E0DD161766D1BE6E0000705FDB9125980961E4A0F");
const QString CaptionPassPhrase = QStringLiteral("Veltrano");

QString DateCaption(const QDate& d) { return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day()); }

QString ImageLink(const QString& href, const QString& image)
{
  return QStringLiteral("<a href=\"%1\"><img src=\"%2\" border=\"0\"></a>").arg(href, image);
}

// The day of a stored date: Julian days begin at noon, local midnight is X.5.
qint64 DayNumber(double julian) { return qint64(std::floor(julian + 0.5)); }

QString DayTable(const std::vector<TWebArrangementRow>& rows)
{
  if (rows.empty())
    return {};
  QString html =
      QStringLiteral("<table class=\"myTable1\"><tr style=\"background-image:url(tbg1.gif);color:#336699\"><td>ID</td>"
                     "<td width=\"54\" align=\"center\">实验进度</td><td width=\"54\" align=\"center\">实验类型</td>"
                     "<td width=\"290\" align=\"center\">实验名称</td><td width=\"28\" align=\"center\">节次</td>"
                     "<td width=\"80\" align=\"center\">实验地点</td><td width=\"70\" align=\"center\">班级</td>"
                     "<td width=\"54\" align=\"center\">科任教师</td></tr>");
  html += LineEnd;
  for (const TWebArrangementRow& r : rows) {
    const QString lab = r.LabID > 0 ? HtmlEscape(r.LabName) : QStringLiteral("教室");
    html += ArrangementRowStart(r);
    html += QStringLiteral("<td>%1</td>").arg(r.Session);
    html += QStringLiteral("<td>%1</td>").arg(lab);
    html += QStringLiteral("<td>%1</td>").arg(HtmlEscape(r.ClassName));
    html += QStringLiteral("<td style=\"cursor:pointer\" onclick=\"GetStaffDetail(%1)\">%2</td></tr>")
                .arg(r.SubjectTeacherID)
                .arg(HtmlEscape(r.SubjectTeacher));
    html += LineEnd;
  }
  html += QStringLiteral("</table>");
  return html;
}

QString StandardQuantity(int QuantityMin, int QuantityMax)
{
  if (QuantityMin == 0)
    return QStringLiteral("适量");
  if (QuantityMin == QuantityMax)
    return QString::number(QuantityMin);
  return QStringLiteral("%1~%2").arg(QuantityMin).arg(QuantityMax);
}

const QString HeaderRow = QStringLiteral(
    "<tr style=\"background-color:#336699;color:#FFFFFF;font-weight:bold\"><td width=\"32\" align=\"center\">编号</td>"
    "<td>名称</td><td>规格 型号 功能</td><td width=\"26\">单位</td><td width=\"54\">标准数量</td><td>执行标准代码</td>"
    "<td width=\"80\">备注</td><td width=\"68\">分类与代码</td></tr>");

// Stock rows; in search mode a header row names each new category.
void AddInstrumentRows(QStringList& lines, const std::vector<TWebInstrumentRow>& rows, bool searchMode)
{
  int previous = 0;
  for (const TWebInstrumentRow& r : rows) {
    if (searchMode && r.CategoryID != previous) {
      const QString path = DataModule::StandardDB ? DataModule::StandardDB->GetCategoryPath(r.CategoryID) : QString();
      lines << QStringLiteral("<tr><td colspan=\"8\" style=\"background-color:#EDEDF3\" align=\"left\">"
                              "<img src=\"arrow.gif\"> %1</td></tr>")
                   .arg(HtmlEscape(path));
    }
    previous = r.CategoryID;
    lines << QStringLiteral("<tr><td>%1</td><td width=\"90\" style=\"background-color:#F7FFFF\">%2</td>"
                            "<td align=\"left\">%3</td><td>%4</td><td>%5</td><td width=\"80\">%6</td>"
                            "<td width=\"80\" align=\"left\">%7</td><td>%8</td></tr>")
                 .arg(HtmlEscape(r.NO), HtmlEscape(r.Name), HtmlEscape(r.Spec), HtmlEscape(r.Unit),
                      StandardQuantity(r.QuantityMin, r.QuantityMax), HtmlEscape(r.ExecutionStandardCode),
                      HtmlEscape(r.Remark), HtmlEscape(r.ClassificationCode));
  }
}

QString CategoryRow(const TWebCategoryRow& c, const QString& background)
{
  const QString no = HtmlEscape(c.NO);
  return QStringLiteral("<tr style=\"background-color:%1\"><td><b><a name=\"%2\">%2</a></b></td>"
                        "<td width=\"90\">%3</td><td></td><td></td><td></td><td></td><td></td>"
                        "<td><a href=\"#top\"><img src=\"totop.gif\" border=\"0\"></a></td></tr>")
      .arg(background, no, HtmlEscape(c.Name));
}

// The entry with this name in the folder, ignoring letter case (an exact
// match first); empty when there is none.
QString MatchEntry(const QString& folder, const QString& name)
{
  if (QFileInfo::exists(folder + name))
    return name;
  const QStringList entries =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& entry : entries)
    if (entry.compare(name, Qt::CaseInsensitive) == 0)
      return entry;
  return {};
}

// The file under root that the pieces name, matched piece by piece, or empty.
// What it resolves to (symbolic links followed) must lie inside webRoot.
QString ResolveUnder(const QString& root, const QStringList& pieces, const QString& canonicalWebRoot)
{
  QString path = root;
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    const QString entry = MatchEntry(path, pieces[i]);
    if (entry.isEmpty())
      return {};
    path += entry;
    if (i + 1 < pieces.size())
      path += QLatin1Char('/');
  }
  const QFileInfo info(path);
  if (!info.isFile())
    return {};
  const QString canonical = info.canonicalFilePath();
  if (canonical.isEmpty() || canonicalWebRoot.isEmpty() || !canonical.startsWith(canonicalWebRoot + QLatin1Char('/')))
    return {};
  return canonical;
}

} // namespace

QString HtmlEscape(const QString& Text)
{
  QString out;
  out.reserve(Text.size());
  for (const QChar c : Text) {
    switch (c.unicode()) {
    case '&':
      out += QStringLiteral("&amp;");
      break;
    case '<':
      out += QStringLiteral("&lt;");
      break;
    case '>':
      out += QStringLiteral("&gt;");
      break;
    case '"':
      out += QStringLiteral("&quot;");
      break;
    case '\'':
      out += QStringLiteral("&#39;");
      break;
    default:
      out += c;
    }
  }
  return out;
}

TWebService::TWebService(const QString& TemplateName) : FTemplateName(TemplateName)
{
  FWebRoot = DataModule::AppPath + QStringLiteral("Web/");
  QString caption;
  try {
    DecryptHexText(CaptionHex, CaptionPassPhrase, 0, caption);
  } catch (const std::exception&) {
    caption.clear();
  }
  FVersionCaption = QStringLiteral("【") + TrimBlanks(caption) + QStringLiteral("】 v1.0");
}

QString TWebService::SiteName()
{
  return QStringLiteral("澜栖") + SubjectCaption(DataModule::SubjectID) + QStringLiteral("实验室管理系统");
}

void TWebService::ResetTemplate()
{
  FTemplateName = QStringLiteral("Default");
  FTemplatePath = QStringLiteral("Template/Default/");
  FTemplateDir = FWebRoot + FTemplatePath;
}

void TWebService::LoadPages()
{
  FTemplatePath = QStringLiteral("Template/") + FTemplateName + QLatin1Char('/');
  FTemplateDir = FWebRoot + FTemplatePath;
  FFullNavBar = ImageLink(QStringLiteral("/"), QStringLiteral("Home.gif")) +
                ImageLink(QStringLiteral("InstrumentInOut.htm"), QStringLiteral("InstrumentInOut.gif")) +
                ImageLink(QStringLiteral("ApplyExperiment.htm"), QStringLiteral("ApplyExperiment.gif")) +
                ImageLink(QStringLiteral("Login.htm"), QStringLiteral("Login.gif")) +
                ImageLink(QStringLiteral("About.htm"), QStringLiteral("About.gif"));
  FShortNavBar = ImageLink(QStringLiteral("/"), QStringLiteral("Home.gif")) +
                 ImageLink(QStringLiteral("About.htm"), QStringLiteral("About-Share.gif"));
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
  return DataModule::MiscDB ? DataModule::MiscDB->LoadTemplate(FileName) : QString();
}

void TWebService::PrepareTitles()
{
  const QString T = SiteName() + QStringLiteral(" - ");
  const QString title = QStringLiteral("#标题#");
  FAboutPage = ReplacePlaceholders(FAboutTemplate, {title, QStringLiteral("#版本#")},
                                   {T + QStringLiteral("澜栖软件"), FVersionCaption});
  FLoginPage = ReplacePlaceholders(FLoginTemplate, {title}, {T + QStringLiteral("用户登录")});
  FHomePage = ReplacePlaceholders(FHomePage, {title}, {T + QStringLiteral("首页")});
  FInstrumentPage = ReplacePlaceholders(FInstrumentPage, {title}, {T + QStringLiteral("教学仪器配备管理")});
  FApplyPage = ReplacePlaceholders(FApplyPage, {title}, {T + QStringLiteral("实验申请")});
}

QString TWebService::ReplacePlaceholders(const QString& Source, const QStringList& Names, const QStringList& Values)
{
  QString text = Source;
  for (qsizetype i = 0; i < Names.size() && i < Values.size(); ++i)
    StringReplaceAll(text, Names[i], Values[i]);
  return text;
}

QString TWebService::FillUserInfo(const QString& Html, bool LoggedIn, const QString& StaffName) const
{
  const QString today = DateCaption(Clock::Today());
  const QString image = QStringLiteral("<img src=\"%1\" align=\"absmiddle\" border=\"0\">");
  const QString user = LoggedIn ? image.arg(QStringLiteral("online.gif")) + QLatin1Char(' ') + HtmlEscape(StaffName) +
                                      QLatin1Char(' ') + today
                                : image.arg(QStringLiteral("offline.gif")) + QLatin1Char(' ') + today;
  return ReplacePlaceholders(Html, {QStringLiteral("#顶部导航#"), QStringLiteral("#用户信息#")},
                             {LoggedIn ? FShortNavBar : FFullNavBar, user});
}

QString TWebService::BuildHomePage() const
{
  const QDate today = Clock::Today();
  const int d = today.dayOfWeek() % 7 + 1; // 1 Sunday .. 7 Saturday
  const QDate sunday = today.addDays(-(d - 1));
  const double first = QDateToJulianDay(sunday);

  // One read for the whole week, split by day.
  std::vector<std::vector<TWebArrangementRow>> days(7);
  if (DataModule::MainDB) {
    for (TWebArrangementRow& r : DataModule::MainDB->WebArrangements(first, first + 7)) {
      const qint64 n = DayNumber(r.ExperimentDate) - DayNumber(first);
      if (n >= 0 && n < 7)
        days[size_t(n)].push_back(std::move(r));
    }
  }

  QString html = QStringLiteral("<div id=\"TabWeekList\"><div class=\"Menubox\"><ul>") + LineEnd;
  for (int n = 0; n < 7; ++n) {
    const QDate day = sunday.addDays(n);
    const QString caption =
        WeekdayName(n) + QStringLiteral("<br>") + QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
    if (n + 1 == d)
      html += QStringLiteral("<li id=\"one%1\" onclick=\"setTab('one',%1,7)\" class=\"hover\"><b>%2</b></li>")
                  .arg(n)
                  .arg(caption);
    else
      html += QStringLiteral("<li id=\"one%1\" onclick=\"setTab('one',%1,7)\">%2</li>").arg(n).arg(caption);
    html += LineEnd;
  }
  html += QStringLiteral("</ul></div><div class=\"Contentbox\">") + LineEnd;
  for (int n = 0; n < 7; ++n) {
    const QString attributes =
        n + 1 == d ? QStringLiteral("class=\"hover\"") : QStringLiteral("style=\"display:none\"");
    html += QStringLiteral("<div id=\"con_one_%1\" %2>").arg(n).arg(attributes) + DayTable(days[size_t(n)]) +
            QStringLiteral("</div>") + LineEnd;
  }
  html += QStringLiteral("</div></div>");
  QString page = FHomePage;
  StringReplaceAll(page, QStringLiteral("#本周实验列表#"), html);
  return page;
}

QString ArrangementRowStart(const TWebArrangementRow& Row)
{
  return QStringLiteral("<tr style=\"background-color:%1;color:%2\">")
             .arg(StatusBackColor(Row.StatusID), StatusTextColor(Row.StatusID)) +
         QStringLiteral("<td class=\"tdhover\" onclick=\"GetApplyExperimentDetail(%1)\">%1</td>")
             .arg(Row.ArrangeExperimentID) +
         QStringLiteral("<td><img src=\"status%1.gif\" align=\"absmiddle\">&nbsp;%2</td>")
             .arg(Row.StatusID)
             .arg(StatusName(Row.StatusID)) +
         QStringLiteral("<td>%1</td>").arg(ExperimentTypeName(Row.TypeID)) +
         QStringLiteral("<td align=\"left\">%1</td>").arg(HtmlEscape(Row.ExperimentTitle));
}

QString DayArrangementsHtml(double Date)
{
  if (!DataModule::MainDB)
    return {};
  const double day = double(DayNumber(Date)) - 0.5;
  return DayTable(DataModule::MainDB->WebArrangements(day, day + 1));
}

QString TWebService::BuildInstrumentList(int Grade, const QString& Keyword) const
{
  if (!IsSafeSqlText(Keyword))
    return QStringLiteral("204");
  using namespace DataModule;
  const bool combined = SchoolTypeID == CombinedSchoolTypeID;
  const int g = combined ? (Grade == 0 ? 3 : Grade) : SchoolTypeID;
  QString select;
  if (combined)
    select =
        QStringLiteral("<select id=\"selGrade\" name=\"selGrade\" style=\"width:60px;vertical-align:middle\">"
                       "<option value=\"2\"%1>初中</option><option value=\"3\"%2>高中</option></select>")
            .arg(g == 2 ? QStringLiteral(" selected") : QString(), g == 2 ? QString() : QStringLiteral(" selected"));
  // A grade outside the school types has no stage word in the caption.
  const QString stage = g >= 1 ? SchoolTypeName(g) : QString();
  const QString caption = stage + SubjectCaption(SubjectID) + QStringLiteral("教学仪器配备");

  QStringList lines;
  lines << QStringLiteral("<a name=\"top\"></a>");
  lines << QStringLiteral("<div style=\"line-height:32px\"><b>【%1】</b>%2"
                          "<input type=\"text\" id=\"txtKeyword\" name=\"txtKeyword\" "
                          "style=\"width:120px;vertical-align:middle\" value=\"%3\">"
                          "<img id=\"btnSearch\" name=\"btnSearch\" src=\"search.gif\" width=\"60\" height=\"20\" "
                          "style=\"vertical-align:middle;cursor:pointer\" "
                          "onmouseover=\"MM_swapImage('btnSearch','','search-over.gif',1)\" "
                          "onmouseout=\"MM_swapImgRestore()\" onclick=\"SearchInstrumentInOut();return false;\"></div>")
               .arg(caption, select, HtmlEscape(Keyword));
  lines << QStringLiteral("<table class=\"myTable\" width=\"960\">");
  if (!Keyword.isEmpty()) {
    lines << HeaderRow;
    if (MainDB)
      AddInstrumentRows(lines, MainDB->WebInstrumentSearch(combined, g, Keyword), true);
  } else {
    QStringList body;
    QString index;
    const std::vector<TWebCategoryRow> top =
        StandardDB ? StandardDB->InstrumentCategories(0) : std::vector<TWebCategoryRow>();
    bool firstEntry = true;
    for (const TWebCategoryRow& c : top) {
      if (!firstEntry)
        index += QStringLiteral("<br>");
      firstEntry = false;
      index += QStringLiteral("<a href=\"#%1\"><b style=\"color:#006666\">%1.%2</b></a>")
                   .arg(HtmlEscape(c.NO), HtmlEscape(c.Name));
      body << CategoryRow(c, QStringLiteral("#E2E2ED"));
      AddCategoryRows(body, index, c.CategoryID, combined, g);
    }
    lines << QStringLiteral("<tr><td colspan=\"8\" style=\"background-color:#C8E3E3\"><div style=\"padding:6px\">%1"
                            "</div></td></tr>")
                 .arg(TrimBlanks(index));
    lines << HeaderRow;
    lines << body;
  }
  lines << QStringLiteral("</table>");
  return lines.join(LineEnd);
}

void TWebService::AddCategoryRows(QStringList& lines, QString& index, int ParentID, bool ByGrade, int Grade) const
{
  using namespace DataModule;
  if (!StandardDB)
    return;
  for (const TWebCategoryRow& c : StandardDB->InstrumentCategories(ParentID)) {
    if (c.CategoryID == ParentID)
      continue; // a category that names itself as its parent would never end
    index += QStringLiteral(" &nbsp;<a href=\"#%1\" style=\"color:#008888\">%1.%2</a>")
                 .arg(HtmlEscape(c.NO), HtmlEscape(c.Name));
    lines << CategoryRow(c, QStringLiteral("#EDEDF3"));
    AddCategoryRows(lines, index, c.CategoryID, ByGrade, Grade);
    if (MainDB)
      AddInstrumentRows(lines, MainDB->WebCategoryInstruments(c.CategoryID, ByGrade, Grade), false);
  }
}

QString TWebService::FindFile(const QString& Document) const
{
  QString name = Document;
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (name.isEmpty() || name.contains(QChar(0)))
    return {};
  const QStringList pieces = name.split(QLatin1Char('/'));
  for (const QString& piece : pieces) {
    // An empty piece is an absolute path or a doubled slash; a colon a drive.
    if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String("..") ||
        piece.contains(QLatin1Char(':')))
      return {};
  }
  const QString canonicalRoot = QFileInfo(FWebRoot).canonicalFilePath();
  if (!FTemplateDir.isEmpty()) {
    const QString inTemplate = ResolveUnder(FTemplateDir, pieces, canonicalRoot);
    if (!inTemplate.isEmpty())
      return inTemplate;
  }
  return ResolveUnder(FWebRoot, pieces, canonicalRoot);
}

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
  return lines.join(LineEnd);
}
