#pragma once
// The system's web server: bindings, start and stop, the connection count,
// the logging of server exceptions, and the request handler, which names
// the server, turns the request's path into a page name and answers by the
// first matching row of its dispatch table, else with a static file of the
// web folder or the not-found page.
#include "LoginThrottle.h"
#include "THttpSeverBase.h"
#include "TWebService.h"

#include <functional>

class THttpServerLabs : public THttpSeverBase {
public:
  explicit THttpServerLabs(bool CountConnections);
  ~THttpServerLabs() override;

  // Ignored while the server is active. An empty IP binds the default port on
  // every address (IPv4, and IPv6 where the machine has it).
  void SetBinding(const QString& IP, int Port, int SessionTimeoutMs);
  // True when the server is active afterwards; a failure is logged and leaves
  // the script file empty.
  bool Start();
  // True when the server is inactive afterwards.
  bool Stop();

  // With connection counting: the number of open connections after each
  // connect and disconnect, called on the connection's thread in order. It
  // must not block (the window queues the value to its own thread).
  std::function<void(int)> OnConnectionCount;

  // The delays of repeated failed logins (tests give it their own clock).
  LoginThrottle& Throttle() { return throttle_; }

  // The Server header of every answer the handler writes.
  static const QByteArray ServerName;

  // Sets the answer to the GBK form of the page; with FillPlaceholders the
  // navigation bar and the user block are filled first.
  void SendHtml(const THttpRequest& request, THttpResponse& response, const QString& Html, bool FillPlaceholders) const;
  // Sets the answer to a kept page in the form for this browser: only a
  // logged-in browser's user block is encoded for the request.
  void SendKept(const THttpRequest& request, THttpResponse& response,
                const std::shared_ptr<const TKeptPage>& Page) const;
  // True when the request has no session or its Status is not "Online".
  static bool NeedsLogin(const THttpRequest& request);
  // When the request needs a login: clears its session, makes a new one for
  // the answer with URL = ReturnURL and Status "Offline" and redirects to
  // "Login.htm". True when it redirected.
  bool RequireLogin(THttpRequest& request, THttpResponse& response, const QString& ReturnURL);
  // Logs the request's session out (its staff values removed, Status "Offline").
  static void ClearSession(const THttpRequest& request);
  // The not-found page for the request's document, status 200.
  void SendNotFound(const THttpRequest& request, THttpResponse& response) const;

  // The document as the not-found page names it: a control character as "?".
  static QString Shown(const QString& Document);
  // The page name of a document: "default.htm" for "", "/" and "\", else the
  // document without its first character, lower-cased.
  static QString PageName(const QString& Document);
  // Whether the request's Origin header (or, without one, its Referer) names
  // another host than its Host header; a request with neither is its own.
  static bool FromOtherSite(const THttpRequest& request);
  // Whether the request's body is form-encoded ("a=1&b=2").
  static bool IsFormBody(const THttpRequest& request);

  // The most a body for one of the site's own pages and endpoints (a form
  // of the browser script) may hold; an upload may hold MaxRequestBody.
  static constexpr qint64 MaxFormBody = 64 * 1024;

protected:
  void CommandGet(THttpRequest& request, THttpResponse& response) override;
  qint64 BodyLimit(const QString& document) const override;
  void ServerException(const std::exception& e) override;
  void ServerConnect(int count) override;
  void ServerDisconnect(int count) override;

private:
  void Counted(int count);
  void SendPrepared(const THttpRequest& request, THttpResponse& response, TWebService::TPreparedPage Page) const;
  void SendStaticFile(const THttpRequest& request, THttpResponse& response);

  // The rows of the dispatch table.
  void HomePage(THttpRequest& request, THttpResponse& response);
  void LoginPage(THttpRequest& request, THttpResponse& response);
  void InstrumentPage(THttpRequest& request, THttpResponse& response);
  void ApplyPage(THttpRequest& request, THttpResponse& response);
  void AboutPage(THttpRequest& request, THttpResponse& response);
  void GetInstrumentInOut(THttpRequest& request, THttpResponse& response);
  void Logout(THttpRequest& request, THttpResponse& response);

  // The logged-in part of the site (THttpServerLabsApply.cpp).
  void AuthorizeUser(THttpRequest& request, THttpResponse& response);
  void GetExperimentKeyword(THttpRequest& request, THttpResponse& response);
  void GetExperimentExKeyword(THttpRequest& request, THttpResponse& response);
  void GetLabs(THttpRequest& request, THttpResponse& response);
  void GetClassKeyword(THttpRequest& request, THttpResponse& response);
  void GetApplyExperimentPageIndex(THttpRequest& request, THttpResponse& response);
  void GetApplyExperimentID(THttpRequest& request, THttpResponse& response);
  void GetStaffID(THttpRequest& request, THttpResponse& response);
  void SetApplyExperiment(THttpRequest& request, THttpResponse& response);
  void Upload(THttpRequest& request, THttpResponse& response);
  // Answers "203" to a request that needs a login; true when it did.
  bool RefuseWithoutLogin(const THttpRequest& request, THttpResponse& response) const;
  // A search of the application form: "203" without a login, "204" for a
  // keyword that is not plain text, nothing for an empty one, else the list.
  void ChoiceSearch(const THttpRequest& request, THttpResponse& response,
                    const std::function<QString(const QString& Keyword)>& List) const;
  // What an application comes to: "success", "205", "206", "fail", or the
  // code of a date or lesson the timetable has no place for ("207" before
  // today, "208" outside every term, "209" beyond that day's lessons, "210"
  // a lesson of today that has ended).
  static QString Apply(const THttpRequest& request);

  using THandler = void (THttpServerLabs::*)(THttpRequest&, THttpResponse&);
  struct TRoute {
    const char* PageName; // lower-case
    THandler Handler;
    bool PostOnly = false;  // it acts for a member: a link or an address typed must not
    bool LoggedIn = false;  // its answers are for one member: never kept by a cache
    bool TakesForm = false; // its parameters may come in a form-encoded body
  };
  static const TRoute Routes[];

  bool countConnections_;
  LoginThrottle throttle_;
};
