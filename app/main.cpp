// The program block: one running copy per user session, then the data module,
// the main window (whose creation runs the whole start-up) and its pages, then
// the message loop.
#include "DataModule.h"
#include "DialogService.h"
#include "MultInst.h"
#include "QtDialogService.h"
#include "TDatabaseFileChecks.h"
#include "TMainStyle.h"
#include "TProgramFont.h"
#include "TSQLite3DB.h"
#include "TTerminationSignals.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImageReader>

#include <fontconfig/fontconfig.h>
#include <future>
#include <thread>

int main(int argc, char** argv)
{
  // Before any setting, log or database is touched, and before the display:
  // a second start only asks the running copy to bring its window back and ends.
  TSingleInstance guard;
  if (guard.SecondInstance()) {
    guard.AskFirstToRestore();
    return 0;
  }

  // What the start waits for longest needs no application object, so it
  // starts before Qt sets itself up (the display, the platform plugin) and
  // runs beside it: the quick check of the database files, whose first file
  // also sets up the cipher (or, with nothing to check yet, the cipher alone),
  // and fontconfig's reading of its configuration and font caches, most of
  // the cost of the window's first text, with whether it wants the school's
  // font unhinted. All are thread-safe.
  const QString folder = TdmMain::ProgramFolder();
  std::unique_ptr<TDatabaseFileChecks> checks = folder.isEmpty() ? nullptr : TdmMain::CheckFilesAhead(folder);
  std::jthread cipherWarmUp;
  if (!checks)
    cipherWarmUp = std::jthread(&TSQLite3DB::WarmUpCipher);
  std::future<bool> fontConfig = std::async(
      std::launch::async, [] { return FcInit() && TProgramFont::HintingOff(TProgramFont::SchoolFamilies()); });

  QApplication app(argc, argv);
  guard.Serve();

  // Before the first widget: every widget takes the application's style and
  // font.
  QApplication::setStyle(new TMainStyle);
  QApplication::setApplicationName(QStringLiteral("veltrano"));
  const bool hintingOff = fontConfig.get();
  QFont font = QApplication::font();
  const QString platformFamily = font.family();
  TProgramFont::Apply(font, hintingOff);
  QApplication::setFont(font);

  // Then Qt's font list over fontconfig's and the fallback fonts of the
  // program's font for the scripts of the window's texts, which Qt keeps for
  // every thread and the window's first text waits for, and the image format
  // plugins, which the first picture read from a file loads. The thread
  // measures in a font of its own (a copy of the application's would share
  // its engines' state with the window's texts) and ends before the
  // application object goes.
  std::jthread warmUp([platformFamily, hintingOff] {
    QFont own(platformFamily);
    TProgramFont::Apply(own, hintingOff);
    QFontMetrics(own).horizontalAdvance(QStringLiteral("实验室 Default 80"));
    QImageReader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-16.png")).format();
  });

  QtDialogService dialogs;
  SetDialogs(&dialogs);

  int exitCode = 0;
  {
    TdmMain dm;
    // The files' quick check runs while the window is made.
    dm.TakeFileChecks(std::move(checks));
    TfrmMain window(&dm);
    dialogs.SetOwner(&window);
    QObject::connect(&guard, &TSingleInstance::RestoreRequested, &window, &TfrmMain::RestoreFromPeer);
    if (!window.FormCreate()) {
      exitCode = dm.ExitCode() != 0 ? dm.ExitCode() : 1;
    } else {
      window.CreatePages();
      window.show();
      // From here a shutdown's or a terminal's signal closes the window in order.
      TTerminationSignals endSignals(window, dm);
      exitCode = QApplication::exec();
      if (exitCode == 0 && dm.ExitCode() != 0)
        exitCode = dm.ExitCode();
    }
    dialogs.SetOwner(nullptr);
  }
  SetDialogs(nullptr);
  return exitCode;
}
