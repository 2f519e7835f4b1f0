// Start-up time: from the data module's start to the main window shown with
// the calendar, for a first run (three database files made, the first-run
// set-up copying the catalogue) and for later runs over the same folder.
//
//   bench_startup [--runs N] [--keep FOLDER] [--grab FOLDER]
//
// --keep makes FOLDER a set-up program folder (first run only) and stops;
// --grab saves pictures of the first-run dialog and the main window there.
#include "BenchTimes.h"
#include "DataModule.h"
#include "QtDialogService.h"
#include "SharedState.h"
#include "ShowModal.h"
#include "TfrmInit.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

namespace {

QString grabFolder;

struct TRun {
  double ms = 0;
  bool ok = false;
};

TRun StartOnce(const QString& folder)
{
  QElapsedTimer clock;
  clock.start();
  TRun run;
  {
    TdmMain dm;
    dm.SetAppPath(folder);
    TfrmMain window(&dm);
    if (!window.FormCreate())
      return run;
    window.CreatePages();
    window.show();
    run.ok = QTest::qWaitForWindowExposed(&window, 10000);
    QCoreApplication::processEvents();
    run.ms = ElapsedMs(clock);
    if (!grabFolder.isEmpty())
      window.grab().save(grabFolder + QStringLiteral("/main-window.png"));
    window.close();
  }
  return run;
}

void Report(const char* name, const std::vector<double>& times)
{
  if (times.empty())
    return;
  const TSpread spread = Spread(times);
  std::printf("%-10s runs %2zu  min %8.1f ms  median %8.1f ms  max %8.1f ms\n", name, times.size(), spread.min,
              spread.median, spread.max);
}

} // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int runs = 5;
  QString keep;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--runs"))
      runs = qMax(1, args[i + 1].toInt());
    else if (args[i] == QLatin1String("--keep"))
      keep = args[i + 1];
    else if (args[i] == QLatin1String("--grab"))
      grabFolder = args[i + 1];
  }
  qunsetenv("VELTRANO_DB_KEY");

  QtDialogService dialogs;
  SetDialogs(&dialogs);
  // The first-run dialog is answered at once: senior secondary chemistry.
  Modal::SetHook([](QDialog& dialog) {
    if (auto* init = qobject_cast<TfrmInit*>(&dialog)) {
      init->selSchoolType->setCurrentIndex(2);
      init->selSubject->setCurrentIndex(1);
      if (!grabFolder.isEmpty()) {
        init->adjustSize();
        init->grab().save(grabFolder + QStringLiteral("/first-run.png"));
      }
      init->btnOK->click();
      return init->result();
    }
    return int(QDialog::Rejected);
  });

  if (!keep.isEmpty()) {
    QDir().mkpath(keep);
    const TRun run = StartOnce(QDir(keep).absolutePath() + '/');
    std::printf("first run %s: %.1f ms\n", run.ok ? "done" : "FAILED", run.ms);
    return run.ok ? 0 : 1;
  }

  std::vector<double> first, later;
  for (int i = 0; i < runs; ++i) {
    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    const TRun a = StartOnce(folder);
    if (!a.ok) {
      std::fprintf(stderr, "first run failed\n");
      return 1;
    }
    first.push_back(a.ms);
    for (int j = 0; j < 2; ++j) {
      const TRun b = StartOnce(folder);
      if (!b.ok) {
        std::fprintf(stderr, "later run failed\n");
        return 1;
      }
      later.push_back(b.ms);
    }
  }
  Report("first run", first);
  Report("later run", later);
  SetDialogs(nullptr);
  return 0;
}
