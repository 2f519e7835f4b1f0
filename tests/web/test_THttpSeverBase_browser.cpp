// Ten teachers' browsers at once: real Chromium contexts, each with its own
// cookie jar, load the home page, the catalogue and the application page
// together from the server, far more connections than its places; every
// request is answered and every picture and stylesheet arrives.
#include "BrowserFixture.h"

#include <QJsonArray>
#include <QSet>

namespace {

class ManyBrowsersTest : public BrowserTest {};

TEST_F(ManyBrowsersTest, TenContextsLoadEveryPageAtOnceWithNoFailedRequest)
{
  web_seed::WeekRows(*main);
  web_seed::Catalogue(*standard, *main);
  // Chromium shares the machine's cores with the server here. Laying out
  // thirty pages in ten contexts on two cores, it can hold a connection for
  // seconds between its connect and its request; the slow-head rule then
  // closes it as a silent one to make room, and the picture it was for is
  // lost (the rule has its own tests, with clients that really are slow).
  // With the request's whole time for a head, what this shows is the
  // places, the address's share and the idle closes under a real browser.
  StartServerOf<THttpServerLabs>(true, [](THttpServerLabs& s) { s.SlowHeadMs = s.RequestTimeoutMs; });
  const QJsonObject seen = RunBrowser("many_contexts.js", {SiteUrl(), "10"}, 280000);
  ASSERT_FALSE(seen.isEmpty());

  const auto list = [&](const char* key) {
    return QString::fromUtf8(QJsonDocument(seen[QLatin1String(key)].toArray()).toJson()).toStdString();
  };
  EXPECT_TRUE(seen["failed"].toArray().isEmpty()) << list("failed");
  EXPECT_TRUE(seen["brokenImages"].toArray().isEmpty()) << list("brokenImages");
  EXPECT_TRUE(seen["errors"].toArray().isEmpty()) << list("errors");

  const QJsonArray pages = seen["pages"].toArray();
  ASSERT_EQ(pages.size(), 30);
  QMap<QString, int> byPath;
  QSet<QString> sessions;
  for (const QJsonValue& value : pages) {
    const QJsonObject page = value.toObject();
    ++byPath[page["url"].toString()];
    EXPECT_GE(page["sheets"].toInt(), 1) << page["url"].toString().toStdString();
    EXPECT_GT(page["images"].toInt(), 3) << page["url"].toString().toStdString();
    for (const QJsonValue& cookie : page["cookies"].toArray())
      sessions.insert(cookie.toString());
  }
  EXPECT_EQ(byPath.value("/Default.htm"), 10);
  EXPECT_EQ(byPath.value("/InstrumentInOut.htm"), 10);
  EXPECT_EQ(byPath.value("/Login.htm"), 10) << "the application page sends a visitor to the login";
  EXPECT_EQ(sessions.size(), 10) << "each context its own session";
  EXPECT_GT(seen["requests"].toInt(), 200);
  std::cout << "ten contexts loaded the three pages in " << seen["elapsedMs"].toInt() << " ms\n";
}

} // namespace
