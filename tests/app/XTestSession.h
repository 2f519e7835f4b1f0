#pragma once
// An X server (Xvfb) on a display of its own with a window manager on it, for
// the run of one test, started only once the window manager is past its
// start-up.
//
// A window manager announces itself on the root window early in its start-up,
// before it enters its event loop. A window mapped in that gap can wait for
// ever: the manager reads the map request into its queue during a round trip
// of its start-up and then sleeps on its socket, which has nothing more to
// say. So the session maps a window of its own and waits until the manager
// has taken it, touching a root property meanwhile, whose notice wakes a
// manager that sleeps; a test's windows then meet a manager in its loop.
#include "WaitFor.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

class XTestSession {
public:
  XTestSession() = default;
  XTestSession(const XTestSession&) = delete;
  XTestSession& operator=(const XTestSession&) = delete;
  ~XTestSession()
  {
    for (QProcess* p : {&wm_, &xvfb_}) {
      if (p->state() == QProcess::NotRunning)
        continue;
      p->terminate();
      if (!p->waitForFinished(3000))
        p->kill();
      p->waitForFinished(3000);
    }
  }

  // Empty when the server and the manager are up; else the reason, which is
  // a reason to skip where the tools are missing.
  QString Start(const QString& windowManager)
  {
    for (const QString& tool : {QStringLiteral("Xvfb"), windowManager})
      if (QStandardPaths::findExecutable(tool).isEmpty())
        return QStringLiteral("%1 is not installed").arg(tool);
    // The server picks a free display itself and names it once it listens,
    // so two tests started together never share one.
    xvfb_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    if (!xvfb_.waitForStarted(5000))
      return QStringLiteral("Xvfb does not start");
    QByteArray number;
    while (!number.contains('\n') && xvfb_.waitForReadyRead(10000))
      number += xvfb_.readAllStandardOutput();
    if (number.trimmed().isEmpty())
      return QStringLiteral("Xvfb names no display");
    display_ = ":" + QString::fromLatin1(number.trimmed());
    // The manager keeps its settings in a home of its own, and writes to
    // files: a pipe nobody reads while the test waits would stop it once full.
    QProcessEnvironment env = Environment();
    env.insert("HOME", home_.path());
    wm_.setProcessEnvironment(env);
    wm_.setStandardOutputFile(home_.filePath("wm.out"));
    wm_.setStandardErrorFile(home_.filePath("wm.err"));
    wm_.start(windowManager, windowManager == "openbox" ? QStringList{"--sm-disable"} : QStringList{});
    if (!wm_.waitForStarted(5000))
      return QStringLiteral("%1 does not start").arg(windowManager);
    if (!ManagerTakesAWindow(30000))
      return QStringLiteral("%1 does not manage windows: %2").arg(windowManager, ManagerOutput());
    return {};
  }

  QString Display() const { return display_; }

  // The environment of a program shown on this display.
  QProcessEnvironment Environment(QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) const
  {
    env.insert("DISPLAY", display_);
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
  }

  // What a tool run on this display writes to its standard output.
  QString Run(const QString& program, const QStringList& arguments) const
  {
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.start(program, arguments);
    p.waitForFinished(30000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
  }

  // The manager's own messages, for a failure's report.
  QString ManagerOutput() const
  {
    QString text;
    for (const char* name : {"wm.err", "wm.out"}) {
      QFile file(home_.filePath(name));
      if (file.open(QIODevice::ReadOnly))
        text += QString::fromLocal8Bit(file.readAll().right(2000));
    }
    return wm_.state() == QProcess::Running ? text : text + QStringLiteral(" (it ended)");
  }

private:
  // Maps a window and waits until the manager marks it managed (ICCCM's
  // WM_STATE) and names itself on the root (EWMH's supporting window, which
  // some managers set only after their first window), then takes it away.
  bool ManagerTakesAWindow(int timeoutMs) const
  {
    xcb_connection_t* c = xcb_connect(display_.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c) != 0) {
      xcb_disconnect(c);
      return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto atom = [c](const char* name) {
      auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
      const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
      std::free(reply);
      return a;
    };
    const xcb_atom_t wmState = atom("WM_STATE");
    const xcb_atom_t poke = atom("_VELTRANO_TEST_POKE");
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    const auto has = [c](xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
      auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 2), nullptr);
      const bool found = reply && xcb_get_property_value_length(reply) > 0;
      std::free(reply);
      return found;
    };
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 20, 20, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, probe);
    xcb_flush(c);
    uint32_t count = 0;
    const bool managed = WaitFor(
        [&] {
          ++count;
          xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, poke, XCB_ATOM_CARDINAL, 32, 1, &count);
          const bool ready = has(probe, wmState, wmState) && has(root, check, XCB_ATOM_WINDOW);
          if (!ready)
            QThread::msleep(50);
          return ready;
        },
        timeoutMs);
    xcb_destroy_window(c, probe);
    xcb_delete_property(c, root, poke);
    xcb_flush(c);
    xcb_disconnect(c);
    return managed;
  }

  QTemporaryDir home_;
  QProcess xvfb_;
  QProcess wm_;
  QString display_;
};
