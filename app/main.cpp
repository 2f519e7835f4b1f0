// The program block: one running copy per user session, then the data module,
// the main window (whose creation runs the whole start-up) and its pages, then
// the message loop.
#include "DataModule.h"
#include "DialogService.h"
#include "MultInst.h"
#include "QtDialogService.h"
#include "TMainStyle.h"
#include "TSQLite3DB.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QImageReader>

#include <thread>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);

  // Before any setting, log or database is touched: a second start only asks
  // the running copy to bring its window back and ends.
  TSingleInstance guard;
  if (guard.SecondInstance()) {
    guard.AskFirstToRestore();
    return 0;
  }

  // The first window's first text reads the system's font configuration, the
  // first picture read from a file loads every image format plugin, and the first
  // database opened sets up the cipher. They are done here on threads of
  // their own while the start-up goes on, so each is ready (or nearly) when
  // it is first needed: the window wants the fonts and pictures first, the
  // databases later. All are thread-safe.
  std::jthread warmUp([] {
    QFontDatabase::families();
    QImageReader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-16.png")).format();
  });
  std::jthread cipherWarmUp(&TSQLite3DB::WarmUpCipher);

  // Before the first widget: every widget takes the application's style.
  QApplication::setStyle(new TMainStyle);
  QApplication::setApplicationName(QStringLiteral("veltrano"));
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                    font.family()});
  font.setPixelSize(12);
  QApplication::setFont(font);

  QtDialogService dialogs;
  SetDialogs(&dialogs);

  int exitCode = 0;
  {
    TdmMain dm;
    // The files' quick check runs while the window is made.
    dm.CheckFilesAhead();
    TfrmMain window(&dm);
    dialogs.SetOwner(&window);
    QObject::connect(&guard, &TSingleInstance::RestoreRequested, &window, &TfrmMain::RestoreFromPeer);
    if (!window.FormCreate()) {
      exitCode = dm.ExitCode() != 0 ? dm.ExitCode() : 1;
    } else {
      window.CreatePages();
      window.show();
      exitCode = QApplication::exec();
      if (exitCode == 0 && dm.ExitCode() != 0)
        exitCode = dm.ExitCode();
    }
    dialogs.SetOwner(nullptr);
  }
  SetDialogs(nullptr);
  return exitCode;
}
