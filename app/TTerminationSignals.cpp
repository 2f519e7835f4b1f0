#include "TTerminationSignals.h"

#include "DataModule.h"
#include "SharedState.h"
#include "TLogFile.h"
#include "TfrmMain.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Watched[] = {SIGTERM, SIGINT, SIGHUP};
// The pipe's two ends; the handler may use only what is safe in a signal.
int signalPipe[2] = {-1, -1};

extern "C" void WriteSignal(int signal)
{
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
  errno = saved;
}

} // namespace

TTerminationSignals::TTerminationSignals(TfrmMain& window, TdmMain& dm) : window_(window), dm_(dm)
{
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    return;
  notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    unsigned char number = 0;
    if (::read(signalPipe[0], &number, 1) == 1)
      Close(number);
  });
  struct sigaction action {};
  action.sa_handler = WriteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : Watched)
    ::sigaction(signal, &action, nullptr);
}

TTerminationSignals::~TTerminationSignals()
{
  // From here on a signal ends the process as it would without the program's help.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : Watched)
    ::sigaction(signal, &action, nullptr);
  notifier_.reset();
  for (int& fd : signalPipe)
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
}

void TTerminationSignals::Close(int signal)
{
  if (dm_.Finished())
    return;
  // Shows the first page with unsubmitted changes when there is one, and asks nothing.
  const bool unsaved = !window_.ShowUnsavedPage();
  if (DataModule::LogFile) {
    DataModule::LogFile->Log(QStringLiteral("Signal %1 (%2): the program closes").arg(signal).arg(strsignal(signal)));
    if (unsaved)
      DataModule::LogFile->Log(QStringLiteral("Changes not submitted on a record page are lost"));
  }
  // The steps of the main window's close: the settings are written, the web
  // server stops, the databases close and the browser script file is emptied.
  dm_.Shutdown(true);
  QCoreApplication::exit(0);
}
