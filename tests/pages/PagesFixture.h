#pragma once
// What the page tests share: a fresh main database in a temporary program
// folder (with its log and scripted dialogs), the dialog factory put back after
// each test, a file copy that a test can make fail, and the files of a folder.
#include "../database/MainDbFixture.h"

#include "CaseName.h"
#include "RecordTableModel.h"
#include "ShowModal.h"
#include "TDialogFactory.h"
#include "TfrmDBAdmin.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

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

  // The factory's record picker, attachment and photo dialogs record what
  // they are asked and answer what the test set.
  void RecordDialogs()
  {
    DialogFactory().Select = [this](const TSelectRequest& request) {
      requests << request;
      return picked;
    };
    const auto file = [this](const TAttachmentRequest& request) {
      fileRequests << request;
      return fileAnswer;
    };
    DialogFactory().Attachment = file;
    DialogFactory().Capture = file;
  }
  // Empty files of those names in dir (made when missing).
  static void MakeFiles(const QString& dir, const QStringList& names)
  {
    QDir().mkpath(dir);
    for (const QString& name : names) {
      QFile file(dir + name);
      file.open(QIODevice::WriteOnly);
    }
  }
  // The row of the page's cache whose first column holds the key; -1 when none.
  static int RowOf(TfrmDBAdmin& page, int key)
  {
    for (int r = 0; r < page.DataSet().RecordCount(); ++r)
      if (page.DataSet().RowValue(r, 0).toInt() == key)
        return r;
    return -1;
  }
  static void Select(TfrmDBAdmin& page, int row, int column)
  {
    page.DBGrid->setCurrentIndex(page.Model()->index(row, column));
  }
  // A field's value in every cached row, in order.
  static QStringList ColumnValues(TfrmDBAdmin& page, const QString& field)
  {
    QStringList values;
    const int f = page.DataSet().FieldNo(field);
    for (int r = 0; r < page.DataSet().RecordCount(); ++r)
      values << page.DataSet().RowValue(r, f).toString();
    return values;
  }
  // Deletes the row of the key through 删除, answering its question.
  void DeleteRow(TfrmDBAdmin& page, int key, TModalResult answer = TModalResult::mrYes)
  {
    Select(page, RowOf(page, key), 1);
    dialogs.answers.push_back(answer);
    page.acDBadminDelete->trigger();
  }

  QMenu menu; // the main window's record-page popup
  QStringList opened;
  bool failCopy = false;
  // What RecordDialogs records and answers.
  QList<TSelectRequest> requests;
  TSelectResult picked;
  QList<TAttachmentRequest> fileRequests;
  TAttachmentResult fileAnswer;
};

// A record page of one kind over the test's database, opened as the main window opens it.
template <class Page>
class PageTest : public PagesTest {
protected:
  void TearDown() override
  {
    page.reset();
    PagesTest::TearDown();
  }
  void Open()
  {
    page = std::make_unique<Page>();
    page->OpenData(false);
  }
  // Shows the page at 1280 x 900 on its first row, laid out and drawn; false
  // when its window never showed.
  [[nodiscard]] bool ShowAt1280By900()
  {
    page->resize(1280, 900);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
      return false;
    page->DataSet().First();
    QApplication::processEvents();
    return true;
  }
  // A column's values over the page's rows, in their order.
  QStringList Values(const char* field)
  {
    QStringList values;
    const int f = page->DataSet().FieldNo(QLatin1String(field));
    for (int r = 0; r < page->DataSet().RecordCount(); ++r)
      values << page->DataSet().RowValue(r, f).toString();
    return values;
  }
  std::unique_ptr<Page> page;
};
