#pragma once
// What the page tests share: a fresh main database in a temporary program
// folder (with its log and scripted dialogs), the dialog factory put back after
// each test, a file copy that a test can make fail, and the files of a folder.
#include "../database/MainDbFixture.h"

#include "CaseName.h"
#include "ShowModal.h"
#include "TDialogFactory.h"
#include "TfrmDBAdmin.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <QDir>
#include <QFile>
#include <QImage>

class PagesTest : public MainDbTest {
protected:
  void SetUp() override
  {
    MainDbTest::SetUp();
    DataModule::AppPath = folder.Path();
    DialogFactory() = DefaultDialogFactory();
    for (const char* name : {"mnuDBadminPriorPage", "mnuDBadminNextPage", "mnuDBadminInsert", "mnuDBadminDelete",
                             "mnuDBadminEdit", "mnuDBadminPost", "mnuDBadminCancel", "mnuDBadminRefresh"})
      menu.addAction(QString())->setObjectName(QLatin1String(name));
    TfrmDBAdmin::SetShared(&menu, nullptr);
    DialogFactory().OpenFile = [this](const QString& path) { opened << path; };
    DialogFactory().CopyFile = [this](const QString& source, const QString& dest) {
      if (failCopy)
        throw std::runtime_error("copy refused");
      QFile::remove(dest);
      if (!QFile::copy(source, dest))
        throw std::runtime_error("copy failed");
    };
  }
  void TearDown() override
  {
    Modal::SetHook({});
    TfrmDBAdmin::SetShared(nullptr, nullptr);
    DialogFactory() = DefaultDialogFactory();
    MainDbTest::TearDown();
  }

  // A file in the test's own folder of chosen files.
  QString Source(const QString& name, const QByteArray& content = "content")
  {
    QDir(folder.Path()).mkpath(QStringLiteral("chosen"));
    const QString path = folder.File(QStringLiteral("chosen/") + name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    return path;
  }
  QString Picture(const QString& name, const char* format, QColor colour = Qt::red)
  {
    QDir(folder.Path()).mkpath(QStringLiteral("chosen"));
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder.File(QStringLiteral("chosen/") + name);
    image.save(path, format);
    return path;
  }
  static QStringList Files(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
  static QByteArray Content(const QString& path)
  {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The shared menu item of that name is visible.
  bool ItemShown(const char* name) const
  {
    const QAction* item = menu.findChild<QAction*>(QLatin1String(name));
    return item && item->isVisible();
  }
  static bool Enabled(TfrmDBAdmin& page, TfrmDBAdmin::TNavButton button) { return page.NavButton(button)->isEnabled(); }

  QMenu menu; // the main window's record-page popup
  QStringList opened;
  bool failCopy = false;
};
