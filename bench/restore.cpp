// A restore of a large main database through the main window's command, with
// the real progress window painting, against its floor in the same run: cp of
// the same file followed by sync, plus SQLite's quick check of the copy (the
// check a restore makes before it installs the file). Run:
//   bench_restore [rounds] [--mb 85]
#include "BenchTimes.h"
#include "DataModule.h"
#include "DatabaseSharedState.h"
#include "QtDialogService.h"
#include "ShowModal.h"
#include "TDBVeltrano.h"
#include "TDatabaseMaintenance.h"
#include "TempProgramFolder.h"
#include "TfrmInit.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The real windows and progress window; the file dialog answers with the
// file to restore and message boxes are noted, not shown.
class TBenchDialogs : public QtDialogService {
public:
  QString file;
  QStringList messages;
  TModalResult MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons) override
  {
    messages << text;
    return TModalResult::mrOk;
  }
  QString OpenFileName(const QString&, const QString&, const QString&) override { return file; }
};

int Megabytes(int argc, char** argv)
{
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--mb") == 0)
      return std::max(1, std::atoi(argv[i + 1]));
  return 85;
}

// cp of the file, then sync: what copying it to disk costs at the least.
double CopyAndSync(const QString& source, const QString& dest)
{
  QFile::remove(dest);
  QElapsedTimer timer;
  timer.start();
  QProcess::execute(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && sync"), source, dest});
  return ElapsedMs(timer);
}

// The copy as the restore made it before: 2,048 bytes a step, the progress
// window's events processed at each, then the copy put on disk.
double CopyIn2KBlocks(const QString& source, const QString& dest)
{
  QElapsedTimer timer;
  timer.start();
  TProgressDialog& progress = Dialogs()->Progress();
  progress.SetMin(1);
  progress.SetMax(2048);
  progress.Show();
  QFile in(source);
  QFile out(dest);
  if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    char buffer[2048];
    for (qint64 read; (read = in.read(buffer, sizeof buffer)) > 0;) {
      out.write(buffer, read);
      progress.SetPosition(progress.Position() >= progress.Max() ? progress.Min() : progress.Position() + 1);
      progress.ProcessMessages();
    }
    out.flush();
    ::fsync(out.handle());
  }
  progress.Hide();
  return ElapsedMs(timer);
}

// The copy the restore makes now, put on disk.
double CopyNow(const QString& source, const QString& dest)
{
  QElapsedTimer timer;
  timer.start();
  TMaintenanceFiles().Copy(source, dest);
  return ElapsedMs(timer);
}

double QuickCheck(const QString& file)
{
  QElapsedTimer timer;
  timer.start();
  const QString failure = TSqliteDataBase::QuickCheck(file, DataModule::DBKey);
  if (!failure.isEmpty())
    std::fprintf(stderr, "quick check failed: %s\n", qPrintable(failure));
  return ElapsedMs(timer);
}

} // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = Rounds(argc, argv, 5);
  const int megabytes = Megabytes(argc, argv);
  TempProgramFolder folder;
  qunsetenv("VELTRANO_DB_KEY");
  QDir(folder.Path()).mkpath(QStringLiteral("Database"));
  QDir(folder.Path()).mkpath(QStringLiteral("Backups"));
  {
    QFile key(folder.File(QStringLiteral("Database/db.key")));
    key.open(QIODevice::WriteOnly);
    key.write(folder.Key().toLatin1());
    key.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  // The first-run set-up: the first school type and subject, whichever they are.
  Modal::SetHook([](QDialog& dialog) {
    if (auto* init = qobject_cast<TfrmInit*>(&dialog)) {
      init->btnOK->click();
      return init->result();
    }
    return 0;
  });

  TBenchDialogs dialogs;
  SetDialogs(&dialogs);
  int code = 0;
  {
    TdmMain dm;
    dm.SetAppPath(folder.Path());
    dm.PortCheck = [](int) { return true; };
    TfrmMain window(&dm);
    dialogs.SetOwner(&window);
    if (!window.FormCreate()) {
      std::fprintf(stderr, "the start failed\n");
      return 1;
    }
    window.CreatePages();
    window.show();

    // A school's main database of the size asked for: laboratories with long notes.
    TDBVeltrano& main = *DataModule::MainDB;
    const QString note(4000, QLatin1Char('n'));
    const int count = megabytes * 1024 * 1024 / 4200;
    main.Connection()->BeginTransaction(TSQLite3DB::tmImmediate);
    for (int i = 0; i < count; ++i)
      main.Connection()->ExecSQL(QStringLiteral("insert into Labs(Name, Misc) values(?, ?)"),
                                 {QStringLiteral("实验室%1").arg(i), note});
    main.Connection()->Commit();
    const QString backup = folder.File(QStringLiteral("Backups/big.bak"));
    if (!main.Backup(backup)) {
      std::fprintf(stderr, "the backup failed\n");
      return 1;
    }
    const QString copy = folder.File(QStringLiteral("Backups/copy.bak"));
    std::printf("restore of a %.1f MB main database (%d rows), %d rounds\n", double(QFileInfo(backup).size()) / 1e6,
                count, rounds);

    std::vector<double> restore, floor, check, before, now;
    for (int r = 0; r < rounds; ++r) {
      before.push_back(CopyIn2KBlocks(backup, copy));
      now.push_back(CopyNow(backup, copy));
      floor.push_back(CopyAndSync(backup, copy));
      check.push_back(QuickCheck(copy));
      dialogs.file = backup;
      dialogs.messages.clear();
      QElapsedTimer timer;
      timer.start();
      window.acRestoreData->trigger();
      restore.push_back(ElapsedMs(timer));
      if (dialogs.messages != QStringList{QStringLiteral("数据库还原完成。")}) {
        std::fprintf(stderr, "the restore said: %s\n", qPrintable(dialogs.messages.join(" | ")));
        code = 1;
      }
      if (DataModule::MainDB->GetInt64(QStringLiteral("select count(*) from Labs")) != count) {
        std::fprintf(stderr, "the restored file lacks rows\n");
        code = 1;
      }
    }
    QFile::remove(copy);
    const TSpread r = Spread(restore), f = Spread(floor), q = Spread(check), b = Spread(before), n = Spread(now);
    std::printf("  %-32s median %9.1f ms   min %9.1f ms   max %9.1f ms   (load %s)\n", "copy as before (2 KB steps)",
                b.median, b.min, b.max, qPrintable(LoadAverage()));
    std::printf("  %-32s median %9.1f ms   min %9.1f ms   max %9.1f ms   (load %s)\n", "copy now (1 MB steps)",
                n.median, n.min, n.max, qPrintable(LoadAverage()));
    std::printf("  %-32s median %9.1f ms   min %9.1f ms   max %9.1f ms   (load %s)\n", "cp + sync", f.median, f.min,
                f.max, qPrintable(LoadAverage()));
    std::printf("  %-32s median %9.1f ms   min %9.1f ms   max %9.1f ms   (load %s)\n", "quick check of the copy",
                q.median, q.min, q.max, qPrintable(LoadAverage()));
    std::printf("  %-32s median %9.1f ms   min %9.1f ms   max %9.1f ms   (load %s)\n", "restore through the menu",
                r.median, r.min, r.max, qPrintable(LoadAverage()));
    std::printf("  restore / (cp + sync + quick check) = %.2f (goal at most 3), load %s\n",
                r.median / (f.median + q.median), qPrintable(LoadAverage()));
    dialogs.SetOwner(nullptr);
    window.close();
  }
  SetDialogs(nullptr);
  Modal::SetHook({});
  return code;
}
