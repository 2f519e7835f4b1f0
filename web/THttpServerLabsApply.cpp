// The logged-in part of the site: the login, the application form's searches
// and submission, the lists and details for logged-in staff, and uploads.
// Whoever is logged in comes from the session alone, never from a browser's
// field; every value a browser sends is bound or read as a whole number.
#include "THttpServerLabs.h"

#include "ApplyPages.h"
#include "Clock.h"
#include "DatabaseSharedState.h"
#include "DateTime.h"
#include "GbkCodec.h"
#include "Global.h"
#include "MultipartDecoder.h"
#include "PasswordHash.h"
#include "TDBVeltrano.h"
#include "TLogFile.h"
#include "TWebService.h"
#include "UploadFolder.h"

namespace {

TDBVeltrano* MainDB() { return DataModule::MainDB; }

void Log(const QString& text)
{
  if (DataModule::LogFile)
    DataModule::LogFile->Log(text);
}

// The staff table's Username field, in GBK bytes.
constexpr qsizetype UsernameBytes = 20;

// The most parts an upload may have; a body of more is refused whole.
constexpr int MaxUploadParts = 100;

int SessionInt(const THttpRequest& request, const char* name)
{
  return request.Session ? request.Session->Value(QString::fromLatin1(name)).toInt() : 0;
}

} // namespace

bool THttpServerLabs::RefuseWithoutLogin(const THttpRequest& request, THttpResponse& response) const
{
  if (!NeedsLogin(request))
    return false;
  SendHtml(request, response, QStringLiteral("203"), false);
  return true;
}

void THttpServerLabs::AuthorizeUser(THttpRequest& request, THttpResponse& response)
{
  const QString user = request.Params.Value(QStringLiteral("Username"));
  const QString password = request.Params.Value(QStringLiteral("Password"));
  // A name longer than the staff table's field belongs to nobody: it is
  // refused before any look-up and kept nowhere, the throttle's memory and
  // the log included.
  const bool fits = user.size() <= UsernameBytes && Gbk::Length(user) <= UsernameBytes;
  // Repeated failures for the name or from the address hold back the answer,
  // whatever it is; the try itself is judged as any other.
  response.DelayMs = throttle_.DelayMs(fits ? user : QString(), request.PeerAddress);
  const auto answer = [&](const QString& text) { SendHtml(request, response, text, false); };
  // A failed login leaves the sessions as they were: it makes none (a flood
  // of them would push logged-in staff out of the store), and the session a
  // browser came with keeps the page it asked for.
  const auto failed = [&](const QString& code) {
    if (fits)
      throttle_.Failed(user, request.PeerAddress);
    else
      throttle_.FailedFrom(request.PeerAddress);
    if (DataModule::LogFile)
      DataModule::LogFile->LogRepeated(
          QStringLiteral("login ") + request.PeerAddress,
          QStringLiteral("网站登录失败：用户名“%1”，地址 %2").arg(TLogFile::Outside(user), request.PeerAddress));
    answer(code);
  };
  if (!fits)
    return failed(QStringLiteral("201"));
  if (!ApplyPages::IsPlainText(user) || !ApplyPages::IsPlainText(password))
    return answer(QStringLiteral("204"));
  const TWebLoginRow staff = user.isEmpty() || !MainDB() ? TWebLoginRow() : MainDB()->WebLogin(user);
  if (staff.StaffID <= 0)
    return failed(QStringLiteral("201"));
  if (!VerifyPassword(staff.Password, password))
    return failed(QStringLiteral("202"));
  throttle_.Succeeded(user);

  // A fresh id, so an id handed out before the login (or planted) never
  // becomes a logged-in one.
  const QString url = request.Session ? request.Session->Value(QStringLiteral("URL")) : QString();
  if (request.Session)
    Sessions().Remove(request.Session->ID());
  request.Session = Sessions().Create();
  request.Session->Locked([&](QMap<QString, QString>& values) {
    values.insert(QStringLiteral("StaffID"), QString::number(staff.StaffID));
    values.insert(QStringLiteral("StaffType"), QString::number(staff.StaffType));
    values.insert(QStringLiteral("StaffName"), staff.Name);
    values.insert(QStringLiteral("UserName"), user);
    if (!url.isEmpty())
      values.insert(QStringLiteral("URL"), url);
    values.insert(QStringLiteral("Status"), QStringLiteral("Online"));
  });
  response.NewSession = request.Session;
  answer(url.isEmpty() ? QStringLiteral("Default.htm") : url);
}

void THttpServerLabs::ChoiceSearch(const THttpRequest& request, THttpResponse& response,
                                   const std::function<QString(const QString& Keyword)>& List) const
{
  if (RefuseWithoutLogin(request, response))
    return;
  const QString keyword = TrimBlanks(request.Params.Value(QStringLiteral("Keyword")));
  QString html;
  if (!ApplyPages::IsPlainText(keyword))
    html = QStringLiteral("204");
  else if (!keyword.isEmpty() && MainDB())
    html = List(keyword);
  SendHtml(request, response, html, false);
}

void THttpServerLabs::GetExperimentKeyword(THttpRequest& request, THttpResponse& response)
{
  ChoiceSearch(request, response, [](const QString& keyword) {
    return ApplyPages::ExperimentChoices(MainDB()->WebExperimentChoices(keyword, ApplyPages::ChoiceLimit));
  });
}

void THttpServerLabs::GetExperimentExKeyword(THttpRequest& request, THttpResponse& response)
{
  ChoiceSearch(request, response, [](const QString& keyword) {
    return ApplyPages::TopicChoices(MainDB()->WebTopicChoices(keyword, ApplyPages::ChoiceLimit));
  });
}

void THttpServerLabs::GetClassKeyword(THttpRequest& request, THttpResponse& response)
{
  ChoiceSearch(request, response, [](const QString& keyword) {
    return ApplyPages::ClassChoices(MainDB()->WebClassChoices(keyword, ApplyPages::ChoiceLimit));
  });
}

void THttpServerLabs::GetLabs(THttpRequest& request, THttpResponse& response)
{
  if (RefuseWithoutLogin(request, response))
    return;
  SendHtml(request, response, MainDB() ? ApplyPages::LabChoices(MainDB()->WebLabChoices()) : QString(), false);
}

void THttpServerLabs::GetApplyExperimentPageIndex(THttpRequest& request, THttpResponse& response)
{
  // The list is part of the application page: a browser that is not logged
  // in gets nothing (the page itself sends it to the login).
  QString html;
  if (!NeedsLogin(request) && MainDB()) {
    const int proposer = SessionInt(request, "StaffID");
    const qint64 total = MainDB()->WebApplicationCount(proposer);
    const int pages = ApplyPages::PageCount(total);
    const int page = ApplyPages::PageOf(request.Params.IntValue(QStringLiteral("PageIndex"), 1), pages);
    html = ApplyPages::ApplicationList(MainDB()->WebApplications(proposer, (page - 1) * ApplyPages::ApplicationsPerPage,
                                                                 ApplyPages::ApplicationsPerPage),
                                       page, pages, total);
  }
  SendHtml(request, response, html, false);
}

void THttpServerLabs::GetApplyExperimentID(THttpRequest& request, THttpResponse& response)
{
  if (RefuseWithoutLogin(request, response))
    return;
  TArrangeExperimentData data;
  if (MainDB())
    MainDB()->LoadArrangement(request.Params.IntValue(QStringLiteral("ID")), data);
  SendHtml(request, response, ApplyPages::ArrangementDetail(data), false);
}

void THttpServerLabs::GetStaffID(THttpRequest& request, THttpResponse& response)
{
  if (RefuseWithoutLogin(request, response))
    return;
  const TWebStaffRow staff =
      MainDB() ? MainDB()->WebStaff(request.Params.IntValue(QStringLiteral("ID"))) : TWebStaffRow();
  SendHtml(request, response, ApplyPages::StaffDetail(staff), false);
}

QString THttpServerLabs::Apply(const THttpRequest& request)
{
  // Laboratory assistants, subject teachers and staff who are both.
  const int staffType = SessionInt(request, "StaffType");
  if (staffType < 1 || staffType > 3)
    return QStringLiteral("206");
  const int proposer = SessionInt(request, "StaffID");
  ApplyPages::TApplyForm form;
  TDBVeltrano* db = MainDB();
  if (proposer <= 0 || !db || !ApplyPages::ReadApplyForm(request.Params, form))
    return QStringLiteral("fail");
  // Not a day gone by; the rest (the timetable's lesson, today's lessons
  // that have ended, the records the form names, the conflict test) the
  // database checks in the transaction that stores the application.
  const QDateTime now = Clock::Now();
  if (form.ExperimentDate < now.date())
    return QStringLiteral("207");
  TWebApplication application;
  application.ProposerID = proposer;
  application.ClassID = form.ClassID;
  application.LabID = form.LabID;
  application.ExperimentID = form.ExperimentID;
  application.TopicID = form.TopicID;
  application.ExperimentDate = form.ExperimentDate;
  application.Session = form.Session;
  application.Now = now;
  switch (db->WebApply(application)) {
  case TWebApplyOutcome::waStored:
    return QStringLiteral("success");
  case TWebApplyOutcome::waTaken:
    return QStringLiteral("205");
  case TWebApplyOutcome::waOutsideTerms:
    return QStringLiteral("208");
  case TWebApplyOutcome::waBeyondDay:
    return QStringLiteral("209");
  case TWebApplyOutcome::waLessonOver:
    return QStringLiteral("210");
  case TWebApplyOutcome::waUnknown:
  case TWebApplyOutcome::waFailed:
    break;
  }
  return QStringLiteral("fail");
}

void THttpServerLabs::SetApplyExperiment(THttpRequest& request, THttpResponse& response)
{
  if (RefuseWithoutLogin(request, response))
    return;
  SendHtml(request, response, Apply(request), false);
}

void THttpServerLabs::Upload(THttpRequest& request, THttpResponse& response)
{
  if (RefuseWithoutLogin(request, response))
    return;
  const QByteArray boundary = MultipartDecoder::BoundaryOf(request.Header("Content-Type"));
  if (boundary.size() > MultipartDecoder::MaxBoundary) {
    response.Status = 400;
    SendHtml(
        request, response,
        WrapHtmlPage(
            TWebService::SiteName(),
            QStringLiteral("上传的内容的分界线超过 %1 个字符，没有保存任何文件。").arg(MultipartDecoder::MaxBoundary)),
        true);
    return;
  }
  const TMultipartBody body = MultipartDecoder::Decode(request.Body, boundary, MaxUploadParts);
  if (body.TooManyParts) {
    response.Status = 413;
    SendHtml(request, response,
             WrapHtmlPage(TWebService::SiteName(),
                          QStringLiteral("上传的内容超过 %1 个部分，没有保存任何文件。").arg(MaxUploadParts)),
             true);
    return;
  }
  // A body cut off before its closing delimiter stores nothing at all; the
  // request ends as a failed one.
  if (!body.Complete) {
    Log(QStringLiteral("Upload: the posted body ends before its closing boundary"));
    response.Status = 500;
    SendHtml(request, response,
             WrapHtmlPage(TWebService::SiteName(), QStringLiteral("上传的内容不完整，没有保存任何文件。")), true);
    return;
  }
  QString stored;
  for (const TMultipartPart& part : body.Parts) {
    if (!part.HasFileName)
      continue;
    const QString name = UploadFolder::StoredName(part.FileName);
    // A name that is taken keeps its file: the new part is dropped.
    switch (UploadFolder::StoreNew(name, part.Body)) {
    case UploadFolder::TStore::Stored:
      stored = QStringLiteral("Upload/") + name;
      break;
    case UploadFolder::TStore::Taken:
      break;
    case UploadFolder::TStore::Failed:
      // A file that is not on disk is never reported as uploaded.
      Log(QStringLiteral("上传文件 Upload/%1 写入失败").arg(TLogFile::Outside(name)));
      SendHtml(request, response,
               QStringLiteral("文件 ") + HtmlEscape(QStringLiteral("Upload/") + name) +
                   QStringLiteral(" 上传失败，没有保存。"),
               true);
      return;
    }
  }
  // The file relative to the program folder: the server's own paths stay
  // its own.
  SendHtml(request, response, QStringLiteral("文件 ") + HtmlEscape(stored) + QStringLiteral(" 上传完成"), true);
}
