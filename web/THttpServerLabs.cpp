#include "THttpServerLabs.h"

#include "ESQLite3.h"
#include "GbkCodec.h"
#include "JScript.h"
#include "TLogFile.h"
#include "TWebService.h"
#include "UploadFolder.h"
#include "WebSharedState.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

const QByteArray THttpServerLabs::ServerName = QByteArrayLiteral("T.M.V Veltrano Server");

namespace {

void Log(const QString& text)
{
  if (DataModule::LogFile)
    DataModule::LogFile->Log(text);
}

TWebService* Pages() { return DataModule::PageGenerator; }

const QString NotFoundText = QStringLiteral("您要查看的网页文件“%1”可能已被删除、名称已被更改，或者暂时不可用。");

// The longest catalogue field a keyword is compared with that has a length
// (Name, ExecutionStandardCode, ClassificationCode): a longer keyword is no
// search of the catalogue, and a pattern of a megabyte is too complex for
// SQLite's LIKE.
constexpr qsizetype MaxKeywordChars = 50;

} // namespace

// Page names compare lower-cased.
const THttpServerLabs::TRoute THttpServerLabs::Routes[] = {
    {"default.htm", &THttpServerLabs::HomePage},
    {"default.html", &THttpServerLabs::HomePage},
    {"home.htm", &THttpServerLabs::HomePage},
    {"home.html", &THttpServerLabs::HomePage},
    {"login.htm", &THttpServerLabs::LoginPage},
    {"instrumentinout.htm", &THttpServerLabs::InstrumentPage},
    {"applyexperiment.htm", &THttpServerLabs::ApplyPage, false, true},
    {"about.htm", &THttpServerLabs::AboutPage},
    {"logout", &THttpServerLabs::Logout, false, true},
    {"get_instrumentinout", &THttpServerLabs::GetInstrumentInOut, false, false, true},
    {"authorizeuser", &THttpServerLabs::AuthorizeUser, true, true, true},
    {"get_experiment_keyword", &THttpServerLabs::GetExperimentKeyword, false, true, true},
    {"get_experimentex_keyword", &THttpServerLabs::GetExperimentExKeyword, false, true, true},
    {"get_labs", &THttpServerLabs::GetLabs, false, true, true},
    {"get_class_keyword", &THttpServerLabs::GetClassKeyword, false, true, true},
    {"get_applyexperiment_pageindex", &THttpServerLabs::GetApplyExperimentPageIndex, false, true, true},
    {"get_applyexperiment_id", &THttpServerLabs::GetApplyExperimentID, false, true, true},
    {"get_staff_id", &THttpServerLabs::GetStaffID, false, true, true},
    {"set_applyexperiment", &THttpServerLabs::SetApplyExperiment, true, true, true},
    {"upload", &THttpServerLabs::Upload, true, true},
};

THttpServerLabs::THttpServerLabs(bool CountConnections) : countConnections_(CountConnections)
{
  ConnectionHandlers = CountConnections;
}

THttpServerLabs::~THttpServerLabs()
{
  // The connection threads call this object's handlers: they end first.
  Deactivate();
}

void THttpServerLabs::SetBinding(const QString& IP, int Port, int SessionTimeoutMs)
{
  if (IsActive())
    return;
  Bindings.clear();
  if (!IP.isEmpty())
    Bindings.append({IP, Port});
  else
    DefaultPort = Port;
  SetSessionTimeOut(SessionTimeoutMs);
}

bool THttpServerLabs::Start()
{
  try {
    if (IsActive())
      Stop();
    SaveScriptFile();
    // What uploads cut off by an earlier end of the program left behind.
    UploadFolder::RemoveLeftovers();
    if (!Pages())
      throw std::runtime_error("No page generator");
    Pages()->ResetTemplate();
    Pages()->LoadPages();
    Activate();
    return IsActive();
  } catch (const std::exception& e) {
    Log(ExceptionMessage(e));
    ClearScriptFile();
    return false;
  }
}

bool THttpServerLabs::Stop()
{
  try {
    Deactivate();
    Bindings.clear();
    ClearScriptFile();
    return !IsActive();
  } catch (const std::exception& e) {
    Log(ExceptionMessage(e));
    return false;
  }
}

void THttpServerLabs::ServerException(const std::exception& e) { Log(ExceptionMessage(e)); }

void THttpServerLabs::Counted(int count)
{
  DataModule::ConnectionCount = count;
  if (OnConnectionCount)
    OnConnectionCount(count);
}

void THttpServerLabs::ServerConnect(int count)
{
  if (countConnections_)
    Counted(count);
}

void THttpServerLabs::ServerDisconnect(int count)
{
  if (countConnections_)
    Counted(count);
}

QString THttpServerLabs::PageName(const QString& Document)
{
  if (Document.isEmpty() || Document == QLatin1String("/") || Document == QLatin1String("\\"))
    return QStringLiteral("default.htm");
  return Document.mid(1).toLower();
}

bool THttpServerLabs::FromOtherSite(const THttpRequest& request)
{
  QByteArray source = request.Header("Origin");
  if (source.isEmpty())
    source = request.Header("Referer");
  if (source.isEmpty())
    return false;
  // "null" and anything without a host of its own is another site.
  const QUrl from(QString::fromLatin1(source.trimmed()), QUrl::StrictMode);
  const QUrl own(QStringLiteral("http://") + QString::fromLatin1(request.Header("Host").trimmed()), QUrl::StrictMode);
  if (!from.isValid() || from.host().isEmpty() || !own.isValid() || own.host().isEmpty())
    return true;
  const auto port = [](const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); };
  return from.host().compare(own.host(), Qt::CaseInsensitive) != 0 || port(from) != port(own);
}

void THttpServerLabs::CommandGet(THttpRequest& request, THttpResponse& response)
{
  response.SetHeader("Server", ServerName);
  const QString page = PageName(request.Document);
  // A form of another site posting here in a member's name does nothing.
  if (request.Method == "POST" && FromOtherSite(request)) {
    response.Status = 403;
    response.SetHeader("Cache-Control", "no-store");
    SendHtml(request, response, QStringLiteral("403"), false);
    return;
  }
  // A path with a control character ("%00" decoded) names no file: a NUL
  // would cut the name short where the system reads it.
  if (EscapeDecoder::HasControlCharacter(request.Document)) {
    SendNotFound(request, response);
    response.SetHeader("Cache-Control", "no-store");
    return;
  }
  for (const TRoute& route : Routes) {
    if (page != QLatin1String(route.PageName))
      continue;
    if (route.PostOnly && request.Method != "POST") {
      response.Status = 405;
      response.SetHeader("Allow", "POST");
      response.SetHeader("Cache-Control", "no-store");
      SendHtml(request, response, QStringLiteral("405"), false);
      return;
    }
    // Only the script's endpoints read a form: a body posted to any other
    // document is never decoded, whatever it holds.
    if (route.TakesForm && IsFormBody(request))
      request.Params.AddEncoded(request.Body);
    const bool wasLoggedIn = !NeedsLogin(request);
    (this->*route.Handler)(request, response);
    // A page that shows a member (the user block names them) or an answer
    // for one is never kept, so Back after the logout asks the server again;
    // the public pages are asked after each time.
    const bool personal = route.LoggedIn || wasLoggedIn || !NeedsLogin(request);
    response.SetHeader("Cache-Control", personal ? "no-store" : "no-cache");
    return;
  }
  SendStaticFile(request, response);
  if (response.FileName.isEmpty()) // the not-found page, which shows the user block
    response.SetHeader("Cache-Control", NeedsLogin(request) ? "no-cache" : "no-store");
}

bool THttpServerLabs::IsFormBody(const THttpRequest& request)
{
  return request.Header("Content-Type").trimmed().toLower().startsWith("application/x-www-form-urlencoded");
}

bool THttpServerLabs::NeedsLogin(const THttpRequest& request)
{
  return !request.Session || request.Session->Value(QStringLiteral("Status")) != QLatin1String("Online");
}

void THttpServerLabs::ClearSession(const THttpRequest& request)
{
  if (!request.Session)
    return;
  request.Session->Locked([](QMap<QString, QString>& values) {
    for (const char* name : {"StaffID", "StaffType", "StaffName", "UserName", "URL"})
      values.remove(QLatin1String(name));
    values.insert(QStringLiteral("Status"), QStringLiteral("Offline"));
  });
}

bool THttpServerLabs::RequireLogin(THttpRequest& request, THttpResponse& response, const QString& ReturnURL)
{
  if (!NeedsLogin(request))
    return false;
  if (request.Session) {
    ClearSession(request);
    Sessions().Remove(request.Session->ID());
  }
  request.Session = Sessions().Create();
  request.Session->Locked([&](QMap<QString, QString>& values) {
    values.insert(QStringLiteral("URL"), ReturnURL);
    values.insert(QStringLiteral("Status"), QStringLiteral("Offline"));
  });
  response.NewSession = request.Session;
  response.Redirect(QStringLiteral("Login.htm"));
  return true;
}

void THttpServerLabs::SendHtml(const THttpRequest& request, THttpResponse& response, const QString& Html,
                               bool FillPlaceholders) const
{
  response.ContentType = QByteArrayLiteral("text/html;charset=GB2312");
  if (FillPlaceholders && Pages()) {
    const bool online = !NeedsLogin(request);
    response.Body = Gbk::Encode(
        Pages()->FillUserInfo(Html, online, online ? request.Session->Value(QStringLiteral("StaffName")) : QString()));
    return;
  }
  response.Body = Gbk::Encode(Html);
}

void THttpServerLabs::SendKept(const THttpRequest& request, THttpResponse& response,
                               const std::shared_ptr<const TKeptPage>& Page) const
{
  response.ContentType = QByteArrayLiteral("text/html;charset=GB2312");
  const bool online = !NeedsLogin(request);
  response.Body =
      TWebService::Answer(*Page, online, online ? request.Session->Value(QStringLiteral("StaffName")) : QString());
}

// The document as the not-found page names it: a control character shows
// as "?", never as itself.
QString THttpServerLabs::Shown(const QString& Document)
{
  QString shown = Document;
  std::replace_if(shown.begin(), shown.end(), EscapeDecoder::IsControlCharacter, QLatin1Char('?'));
  return shown;
}

void THttpServerLabs::SendNotFound(const THttpRequest& request, THttpResponse& response) const
{
  const QString body =
      QStringLiteral("<table width=\"100%\" height=\"100%\"><tr><td align=\"center\" valign=\"middle\">"
                     "<table><tr><td><h1>HTTP 404 - 未找到文件</h1>") +
      NotFoundText.arg(HtmlEscape(Shown(request.Document))) +
      QStringLiteral("<br><br><br><br></td></tr></table></td></tr></table>");
  response.Status = 200;
  SendHtml(request, response, WrapHtmlPage(TWebService::SiteName(), body), true);
}

void THttpServerLabs::SendStaticFile(const THttpRequest& request, THttpResponse& response)
{
  const QString file = Pages() ? Pages()->FindFile(request.Document.mid(1)) : QString();
  if (file.isEmpty()) {
    SendNotFound(request, response);
    return;
  }
  // Seat plans and staff photos are for logged-in staff only, and go out as
  // downloads so a browser never runs an uploaded page in the site's name.
  const QString attachments = Pages()->AttachmentFolder();
  if (!attachments.isEmpty() && file.startsWith(attachments + QLatin1Char('/'))) {
    if (NeedsLogin(request)) {
      SendNotFound(request, response);
      return;
    }
    response.SetHeader("Content-Disposition", "attachment");
    response.SetHeader("X-Content-Type-Options", "nosniff");
    response.SetHeader("Cache-Control", "no-store");
  } else {
    response.SetHeader("Content-Disposition", "inline");
    // Pictures and the stylesheet change only with a new version of the site,
    // so a page view need not ask for them again for a while; everything else
    // is asked again each time, answered 304 while it is unchanged.
    const QByteArray type = ContentTypeOf(file);
    response.SetHeader("Cache-Control", type.startsWith("image/") || type == "text/css" ? "max-age=300" : "no-cache");
  }
  if (file.endsWith(QLatin1String("/inc")))
    response.ContentType = QByteArrayLiteral("application/javascript; charset=GB2312");
  response.FileName = file;
}

void THttpServerLabs::HomePage(THttpRequest& request, THttpResponse& response)
{
  if (const auto kept = Pages() ? Pages()->KeptHomePage() : nullptr)
    SendKept(request, response, kept);
  else
    SendHtml(request, response, Pages() ? Pages()->BuildHomePage() : QString(), true);
}

void THttpServerLabs::LoginPage(THttpRequest& request, THttpResponse& response)
{
  SendPrepared(request, response, TWebService::TPreparedPage::Login);
}

void THttpServerLabs::InstrumentPage(THttpRequest& request, THttpResponse& response)
{
  SendPrepared(request, response, TWebService::TPreparedPage::Instrument);
}

void THttpServerLabs::ApplyPage(THttpRequest& request, THttpResponse& response)
{
  if (RequireLogin(request, response, QStringLiteral("ApplyExperiment.htm")))
    return;
  SendPrepared(request, response, TWebService::TPreparedPage::Apply);
}

void THttpServerLabs::AboutPage(THttpRequest& request, THttpResponse& response)
{
  SendPrepared(request, response, TWebService::TPreparedPage::About);
}

void THttpServerLabs::SendPrepared(const THttpRequest& request, THttpResponse& response,
                                   TWebService::TPreparedPage Page) const
{
  if (const auto kept = Pages() ? Pages()->KeptPreparedPage(Page) : nullptr)
    SendKept(request, response, kept);
  else
    SendHtml(request, response, QString(), true);
}

void THttpServerLabs::GetInstrumentInOut(THttpRequest& request, THttpResponse& response)
{
  // A text without a GBK form cannot be a keyword of the catalogue.
  const QString keyword = request.Params.Value(QStringLiteral("Keyword"));
  // A keyword longer than any field it could match is answered as an
  // unsafe one, with no query and without being echoed back.
  if (keyword.size() > MaxKeywordChars) {
    SendHtml(request, response, QStringLiteral("204"), false);
    return;
  }
  // Browsing the catalogue reads the kept page; only a search builds afresh.
  if (keyword.isEmpty() && request.Params.IsLegal(QStringLiteral("Keyword")) && Pages()) {
    response.ContentType = QByteArrayLiteral("text/html;charset=GB2312");
    response.Body = Pages()->KeptInstrumentList(request.Params.IntValue(QStringLiteral("Grade")));
    return;
  }
  const QString html =
      !request.Params.IsLegal(QStringLiteral("Keyword"))
          ? QStringLiteral("204")
          : (Pages() ? Pages()->BuildInstrumentList(request.Params.IntValue(QStringLiteral("Grade")), keyword)
                     : QString());
  SendHtml(request, response, html, false);
}

void THttpServerLabs::Logout(THttpRequest& request, THttpResponse& response)
{
  // A link or an image of another site must not log the teacher out: such a
  // request only goes to the home page.
  if (request.Header("Sec-Fetch-Site").trimmed().toLower() != "cross-site" && !FromOtherSite(request))
    ClearSession(request);
  response.Redirect(QStringLiteral("Default.htm"));
}

// ---- the body a request may bring

// The pages and endpoints of the table take at most a form: a bigger body is
// refused before it is read (and before any of it is decoded). Other
// documents keep the component's limit, as the uploads do.
qint64 THttpServerLabs::BodyLimit(const QString& document) const
{
  const QString name = PageName(document);
  if (name == QLatin1String("upload"))
    return MaxRequestBody;
  for (const TRoute& route : Routes)
    if (name == QLatin1String(route.PageName))
      return MaxFormBody;
  return MaxRequestBody;
}
