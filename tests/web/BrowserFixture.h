#pragma once
// The web fixture with the web folder the build lays out, for the checks that
// drive Debian's Chromium through the node scripts in browser/ (playwright-core
// from npm). A machine without node, Chromium or playwright-core skips them.
#include "WebFixture.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

class BrowserTest : public WebTest {
protected:
  static inline const QString BrowserDir = QStringLiteral(VELTRANO_SOURCE_DIR "/tests/web/browser");

  void SetUp() override
  {
    WebTest::SetUp();
    node_ = QStandardPaths::findExecutable("node");
    if (node_.isEmpty() || !QFileInfo::exists("/usr/bin/chromium"))
      GTEST_SKIP() << "node or Debian's chromium is not installed";
    if (!QFileInfo::exists(BrowserDir + "/node_modules/playwright-core/package.json"))
      GTEST_SKIP() << "playwright-core is not installed (npm ci in tests/web/browser)";
    const QString from = QStringLiteral(VELTRANO_PROGRAM_DIR "/Web");
    for (QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
      const QString file = it.next();
      const QString target = folder.File("Web/" + QDir(from).relativeFilePath(file));
      QDir().mkpath(QFileInfo(target).absolutePath());
      QFile::copy(file, target);
    }
  }

  QString SiteUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(probe.Port); }

  // Runs browser/<script> with the arguments and answers the JSON line it
  // prints; a failed run fails the test and answers an empty object.
  QJsonObject RunBrowser(const QString& script, const QStringList& arguments, int timeoutMs = 90000)
  {
    QProcess browser;
    browser.setWorkingDirectory(BrowserDir);
    browser.start(node_, QStringList{BrowserDir + "/" + script} + arguments);
    if (!browser.waitForFinished(timeoutMs)) {
      browser.kill();
      browser.waitForFinished();
      ADD_FAILURE() << "the browser did not finish";
      return {};
    }
    if (browser.exitCode() != 0) {
      ADD_FAILURE() << browser.readAllStandardError().toStdString();
      return {};
    }
    const QJsonObject info = QJsonDocument::fromJson(browser.readAllStandardOutput().trimmed()).object();
    EXPECT_FALSE(info.isEmpty()) << "the browser printed no result";
    return info;
  }

private:
  QString node_;
};
