#pragma once
// A system shutdown or a logout ends the program with SIGTERM (a terminal with
// SIGHUP or SIGINT): each is taken as an orderly close of the main window. The
// signal handler only writes the signal's number into a pipe; the window's
// thread reads it and runs the close there. The close guard cannot ask anyone
// then, so changes not yet submitted on a record page are lost, and the log
// says so.
#include <QObject>
#include <QSocketNotifier>

#include <memory>

class TdmMain;
class TfrmMain;

class TTerminationSignals : public QObject {
  Q_OBJECT
public:
  // Watches the three signals for as long as it lives; the window and the data
  // module must outlive it.
  TTerminationSignals(TfrmMain& window, TdmMain& dm);
  ~TTerminationSignals() override;

private:
  void Close(int signal);

  TfrmMain& window_;
  TdmMain& dm_;
  std::unique_ptr<QSocketNotifier> notifier_;
};
