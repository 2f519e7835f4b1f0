// The home page in a real browser: Debian's Chromium, driven headless by
// playwright-core, loads the page from the server with its stylesheet,
// pictures and script; the week's tabs lie in one row, today's content is the
// one shown, Chinese text is drawn with a Chinese font, a click on a tab
// switches the content and a row's detail asks a visitor to log in. One
// screenshot is checked for its colours.
#include "BrowserFixture.h"
#include "VeltranoClass.h"

#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {

class HomePageBrowserTest : public BrowserTest {};

TEST_F(HomePageBrowserTest, LaysOutTheWeekWithChineseTextInChromium)
{
  web_seed::WeekRows(*main);
  StartServer();
  QTemporaryDir shots;
  const QString dir = qEnvironmentVariable("VELTRANO_SHOT_DIR", shots.path());
  const QString shot = dir + "/web_home.png";
  const QJsonObject info = RunBrowser("home_page.js", {SiteUrl(), shot});
  ASSERT_FALSE(info.isEmpty());

  EXPECT_EQ(info["title"].toString(), QStringLiteral("澜栖物理实验室管理系统 - 首页"));
  EXPECT_TRUE(info["chineseDrawn"].toBool()) << "Chinese text drawn with a Chinese font";
  EXPECT_TRUE(info["errors"].toArray().isEmpty()) << QJsonDocument(info["errors"].toArray()).toJson().toStdString();
  for (const QJsonValue& image : info["images"].toArray())
    EXPECT_TRUE(image["ok"].toBool()) << image["src"].toString().toStdString();

  const QJsonArray tabs = info["tabs"].toArray();
  ASSERT_EQ(tabs.size(), 7);
  for (int n = 0; n < 7; ++n) {
    const QJsonObject tab = tabs[n].toObject();
    EXPECT_DOUBLE_EQ(tab["y"].toDouble(), tabs[0]["y"].toDouble()) << "one row of tabs, tab " << n;
    EXPECT_NEAR(tab["w"].toDouble(), 102, 4) << n;
    if (n > 0) {
      EXPECT_GT(tab["x"].toDouble(), tabs[n - 1]["x"].toDouble());
    }
    EXPECT_TRUE(tab["text"].toString().startsWith(WeekdayName(n))) << n;
  }
  EXPECT_EQ(tabs[3]["className"].toString(), "hover");
  EXPECT_TRUE(tabs[3]["text"].toString().contains(QStringLiteral("9月2日")));
  const QJsonArray contents = info["contents"].toArray();
  for (int n = 0; n < 7; ++n)
    EXPECT_EQ(contents[n]["shown"].toBool(), n == 3) << n;
  const QJsonObject table = info["table"].toObject();
  EXPECT_EQ(table["rows"].toInt(), 3);
  EXPECT_GT(table["y"].toDouble(), tabs[0]["y"].toDouble() + tabs[0]["h"].toDouble());
  EXPECT_GT(table["w"].toDouble(), 700);

  const QJsonObject clicked = info["afterClick"].toObject();
  EXPECT_EQ(clicked["tab"].toString(), "hover");
  EXPECT_EQ(clicked["shown"].toString(), "block");
  EXPECT_EQ(clicked["hidden"].toString(), "none");
  EXPECT_EQ(info["detailMessage"].toString(), QStringLiteral("<font color=\"red\">请登录用户后查看。</font>"));
  EXPECT_EQ(info["detailShown"].toString(), "none");

  // The screenshot: the blue top bar, today's tab on its green picture, the
  // other tabs on their blue one.
  const QImage image(shot);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(1024, 700));
  const QColor bar = image.pixelColor(3, 12);
  EXPECT_GT(bar.blue(), bar.red() + 40) << bar.name().toStdString();
  auto inside = [&](int n) {
    const QJsonObject tab = tabs[n].toObject();
    return image.pixelColor(int(tab["x"].toDouble() + 4), int(tab["y"].toDouble() + tab["h"].toDouble() - 3));
  };
  const QColor today = inside(3);
  const QColor other = inside(0);
  EXPECT_GT(today.green(), today.blue()) << today.name().toStdString();
  EXPECT_GT(other.blue(), other.green()) << other.name().toStdString();
}

} // namespace
