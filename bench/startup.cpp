// Start-up time of the real program against its floor, a bare Qt dialog
// program: from the launch to the first top-level window mapped on the X
// display, for a later start (a set-up program folder: the main window) and a
// first start (an empty program folder: the first-run dialog). Each start runs
// over a fresh copy of its prepared folder; the three kinds take turns, so a
// change in the machine's load falls on all of them alike.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_startup [--runs N]
//   build/bench/bench_startup --set-up-only FOLDER   (a set-up program folder to profile by hand)
//
// "Mapped" is the X server's MapNotify for a child of the root window, seen
// by this launcher through its own connection (substructure events of the
// root window), so the program under test carries no timing code. The program
// is killed as soon as its window is mapped.
#include "BenchTimes.h"
#include "DataModule.h"
#include "ScriptedDialogService.h"
#include "ShowModal.h"
#include "TfrmInit.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstdio>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

// Watches the display for the first top-level window that a launched program maps.
class TMapWatch {
public:
  TMapWatch()
  {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_))
      return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t cookie = xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
      free(error);
      return;
    }
    ok_ = true;
  }
  ~TMapWatch() { xcb_disconnect(connection_); }
  bool Ok() const { return ok_; }

  // Drops what earlier programs left in the queue.
  void Drain()
  {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
      free(event);
  }

  // Waits up to timeoutMs for a window of the root to be mapped; false on time-out.
  bool WaitForMap(int timeoutMs)
  {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                            reinterpret_cast<xcb_map_notify_event_t*>(event)->event == root_;
        free(event);
        if (mapped)
          return true;
      }
      const int left = timeoutMs - int(waited.elapsed());
      if (left <= 0 || xcb_connection_has_error(connection_))
        return false;
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      ::poll(&fd, 1, left);
    }
  }

private:
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  bool ok_ = false;
};

// One program folder: the program's files linked in (or copied), ready to start.
bool LayOutProgram(const QString& folder)
{
  QDir().mkpath(folder);
  for (const QString& name : {QStringLiteral("veltrano"), QStringLiteral("Web"), QStringLiteral("Template")}) {
    const QString source = QStringLiteral(VELTRANO_PROGRAM_DIR "/") + name;
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), source, folder}) != 0 &&
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), source, folder}) != 0)
      return false;
  }
  return true;
}

int FreePort()
{
  QTcpServer server;
  server.listen(QHostAddress::Any, 0);
  return server.serverPort();
}

// The port is one that is free, so the start asks for none.
void WritePort(const QString& folder)
{
  QSettings ini(folder + QStringLiteral("Config.ini"), QSettings::IniFormat);
  ini.setValue(QStringLiteral("Global/Port"), FreePort());
  ini.sync();
}

// A set-up program folder, made in this process by the program's own start-up
// with the first-run dialog answered (senior secondary chemistry).
bool PrepareSetUp(const QString& folder)
{
  ScriptedDialogService dialogs;
  Modal::SetHook([](QDialog& dialog) {
    if (auto* init = qobject_cast<TfrmInit*>(&dialog)) {
      init->selSchoolType->setCurrentIndex(2);
      init->selSubject->setCurrentIndex(1);
      init->btnOK->click();
      return init->result();
    }
    return int(QDialog::Rejected);
  });
  bool ok = false;
  {
    TdmMain dm;
    dm.SetAppPath(folder);
    dm.PortCheck = [](int) { return true; };
    TfrmMain window(&dm);
    ok = window.FormCreate();
    if (ok)
      window.close();
  }
  Modal::SetHook({});
  WritePort(folder);
  return ok;
}

// Launch to first window mapped, in milliseconds; negative when no window came.
double TimeToMapped(TMapWatch& watch, const QString& program, const QStringList& environment)
{
  std::vector<QByteArray> envBytes;
  for (const QString& line : environment)
    envBytes.push_back(line.toLocal8Bit());
  std::vector<char*> env;
  for (QByteArray& line : envBytes)
    env.push_back(line.data());
  env.push_back(nullptr);
  QByteArray path = QFile::encodeName(program);
  char* argv[] = {path.data(), nullptr};

  watch.Drain();
  QElapsedTimer clock;
  clock.start();
  pid_t pid = 0;
  if (::posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, env.data()) != 0)
    return -1;
  const bool mapped = watch.WaitForMap(20000);
  const double ms = ElapsedMs(clock);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return mapped ? ms : -1;
}

double Median(const std::vector<double>& times) { return Spread(times).median; }

} // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fprintf(stderr, "bench_startup needs an X display: run it under xvfb-run -a\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen"); // the set-up made here needs no display
  QApplication app(argc, argv);
  int runs = 9;
  QString setUpOnly;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--runs"))
      runs = qMax(1, args[i + 1].toInt());
    else if (args[i] == QLatin1String("--set-up-only"))
      setUpOnly = QDir(args[i + 1]).absolutePath() + QLatin1Char('/');
  }
  if (!setUpOnly.isEmpty()) {
    qunsetenv("VELTRANO_DB_KEY");
    return PrepareSetUp(setUpOnly) && LayOutProgram(setUpOnly) ? 0 : 1;
  }
  qunsetenv("VELTRANO_DB_KEY");

  TMapWatch watch;
  if (!watch.Ok()) {
    std::fprintf(stderr, "cannot watch the display's windows\n");
    return 2;
  }
  QTemporaryDir work;
  // A single-instance guard of their own, so a copy of the program that runs
  // elsewhere in this session does not turn the starts into second starts.
  const QString runtime = work.path() + QStringLiteral("/runtime");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QStringList environment = QProcess::systemEnvironment();
  environment.removeIf([](const QString& line) {
    return line.startsWith(QLatin1String("QT_QPA_PLATFORM=")) || line.startsWith(QLatin1String("XDG_RUNTIME_DIR=")) ||
           line.startsWith(QLatin1String("VELTRANO_DB_KEY="));
  });
  environment << QStringLiteral("QT_QPA_PLATFORM=xcb") << QStringLiteral("XDG_RUNTIME_DIR=") + runtime;

  const QString setUp = work.path() + QStringLiteral("/set-up/");
  if (!PrepareSetUp(setUp)) {
    std::fprintf(stderr, "the set-up program folder could not be made\n");
    return 1;
  }

  const char* load = "load average before: %s\n";
  std::printf(load, qPrintable(LoadAverage()));
  std::vector<double> floor, later, first;
  for (int run = 0; run < runs; ++run) {
    const QString laterFolder = work.path() + QStringLiteral("/later%1/").arg(run);
    const QString firstFolder = work.path() + QStringLiteral("/first%1/").arg(run);
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), setUp, laterFolder}) != 0 ||
        !LayOutProgram(laterFolder) || !LayOutProgram(firstFolder)) {
      std::fprintf(stderr, "a program folder could not be laid out\n");
      return 1;
    }
    WritePort(firstFolder);
    const double bare = TimeToMapped(watch, QStringLiteral(BARE_DIALOG), environment);
    const double main = TimeToMapped(watch, laterFolder + QStringLiteral("veltrano"), environment);
    const double init = TimeToMapped(watch, firstFolder + QStringLiteral("veltrano"), environment);
    if (bare < 0 || main < 0 || init < 0) {
      std::fprintf(stderr, "run %d: a window never came (bare %.1f, later %.1f, first %.1f)\n", run, bare, main, init);
      return 1;
    }
    floor.push_back(bare);
    later.push_back(main);
    first.push_back(init);
    std::printf("run %d  bare dialog %6.1f ms  later start %6.1f ms  first start %6.1f ms\n", run, bare, main, init);
    QDir(laterFolder).removeRecursively();
    QDir(firstFolder).removeRecursively();
  }
  std::printf("load average after: %s\n", qPrintable(LoadAverage()));
  const double base = Median(floor);
  std::printf("\n| launch -> window mapped | median | min | max | x bare dialog |\n|---|---|---|---|---|\n");
  const auto row = [&](const char* name, const std::vector<double>& times) {
    const TSpread s = Spread(times);
    std::printf("| %s | %.1f ms | %.1f ms | %.1f ms | %.2f |\n", name, s.median, s.min, s.max, s.median / base);
  };
  row("bare Qt dialog", floor);
  row("later start (main window)", later);
  row("first start (first-run dialog)", first);
  return 0;
}
