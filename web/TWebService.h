#pragma once
// The page generator: fills the page templates of the web-template database
// with titles, navigation bars, the user block and the version caption, builds
// the home page's week of arrangements and the instrument catalogue, wraps
// fragments into whole pages and finds the static files of the web folder.
// The fields are written only while the server is stopped (ResetTemplate,
// LoadPages); the connection threads only read them.
#include "FoundFiles.h"
#include "PageCache.h"
#include "WebRecords.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

class TWebService {
public:
  explicit TWebService(const QString& TemplateName);

  void ResetTemplate();
  void LoadPages();
  void LoadTemplates();
  QString LoadTemplate(const QString& FileName) const;
  void PrepareTitles();
  static QString ReplacePlaceholders(const QString& Source, const QStringList& Names, const QStringList& Values);

  // The home page with today's week of arrangements (the week of Today).
  QString BuildHomePage() const;
  QString BuildHomePage(const QDate& Today) const;
  // The catalogue fragment, or "204" for a keyword the search-text screen refuses.
  QString BuildInstrumentList(int Grade, const QString& Keyword) const;
  // The full path of the static file a document names, or empty: the template
  // folder first, then the web folder; never outside the web folder.
  QString FindFile(const QString& Document) const;
  // The canonical path of the web folder's "Attachment" folder, empty while
  // there is none.
  QString AttachmentFolder() const;

  // The page's "#顶部导航#" and "#用户信息#" filled for a browser that is
  // logged in as StaffName or is not logged in.
  QString FillUserInfo(const QString& Html, bool LoggedIn, const QString& StaffName) const;
  QString FillUserInfo(const QString& Html, bool LoggedIn, const QString& StaffName, const QDate& Day) const;

  // The pages every visitor gets alike, finished and kept for today and the
  // main database's state (PageCache): built again only after a write, a
  // reopening of the database or midnight. Null without a main database for
  // the pages that read it.
  enum class TPreparedPage { Login, Instrument, Apply, About };
  std::shared_ptr<const TKeptPage> KeptHomePage();
  std::shared_ptr<const TKeptPage> KeptPreparedPage(TPreparedPage Page);
  // The catalogue without a keyword for the requested grade, as it goes out.
  QByteArray KeptInstrumentList(int Grade);
  // What a kept page answers a browser: the anonymous bytes, or the logged-in
  // pieces around the staff member's encoded user block.
  static QByteArray Answer(const TKeptPage& Page, bool LoggedIn, const QString& StaffName);

  QString TemplateName() const { return FTemplateName; }
  QString TemplateDir() const { return FTemplateDir; }
  QString HomePage() const { return FHomePage; }
  QString LoginPage() const { return FLoginPage; }
  QString InstrumentPage() const { return FInstrumentPage; }
  QString ApplyPage() const { return FApplyPage; }
  QString AboutPage() const { return FAboutPage; }

  // "澜栖" + the subject's caption + "实验室管理系统", the site's own name.
  static QString SiteName();

private:
  void AddCategoryRows(QString& lines, QString& index, int ParentID, bool ByGrade, int Grade) const;
  // The kept form of a page of the day: anonymous and cut for logged-in browsers.
  TKeptPage Keep(const QString& Html, const QDate& Day) const;
  static TPageKey KeyOfNow(bool ReadsMainDatabase);

  QString FTemplateName;
  QString FWebRoot;
  QString FTemplatePath;
  QString FTemplateDir;
  QString FShortNavBar;
  QString FFullNavBar;
  QString FVersionCaption;
  QString FHomePage;
  QString FLoginTemplate;
  QString FInstrumentPage;
  QString FApplyPage;
  QString FAboutTemplate;
  QString FAboutPage;
  QString FLoginPage;
  PageCache kept_;
  // FindFile's answers while the folders they rest on are unchanged.
  mutable FoundFiles found_;
  // AttachmentFolder's answer, kept the same way.
  mutable FoundFiles attachments_;
};

// The arrangement table of one day (a Julian day number); empty when the day
// has none.
QString DayArrangementsHtml(double Date);

// The opening of an arrangement's row in a list: the row in its status's
// colours, then the key (a click shows the detail), the status, the type and
// the title.
QString ArrangementRowStart(const TWebArrangementRow& Row);
void AppendArrangementRowStart(QString& Html, const TWebArrangementRow& Row);

// A complete page around a fragment.
QString WrapHtmlPage(const QString& Title, const QString& Body);

// The text with & < > " and ' written as entities, for any stored or
// requested text that goes into a page.
QString HtmlEscape(const QString& Text);
