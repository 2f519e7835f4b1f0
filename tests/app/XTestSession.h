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

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

// A look at an X display of the test's own, with the window manager's view of
// a client window: its ICCCM state, the active window and the maximised flags.
class XDisplay {
public:
  explicit XDisplay(const QString& name) : connection_(xcb_connect(name.toLatin1().constData(), nullptr))
  {
    if (xcb_connection_has_error(connection_) == 0)
      root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~XDisplay() { xcb_disconnect(connection_); }
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool Open() const { return root_ != 0; }

  xcb_atom_t Atom(const char* name) const
  {
    auto* reply =
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
  }

  std::vector<uint32_t> Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
  {
    auto* reply =
        xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1024), nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
      const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
      values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return values;
  }

  QByteArray Text(xcb_window_t window, xcb_atom_t property) const
  {
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    QByteArray text;
    if (reply && reply->format == 8)
      text = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    return text;
  }

  // The client windows the window manager lists.
  std::vector<uint32_t> Clients() const { return Property(root_, Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW); }

  // The first listed client whose class is the program's.
  xcb_window_t ProgramWindow() const
  {
    for (uint32_t window : Clients())
      if (Text(window, XCB_ATOM_WM_CLASS).startsWith("veltrano"))
        return window;
    return 0;
  }

  // 1 normal, 3 iconic, 0 none (withdrawn).
  uint32_t State(xcb_window_t window) const
  {
    const xcb_atom_t wmState = Atom("WM_STATE");
    const auto values = Property(window, wmState, wmState);
    return values.empty() ? 0 : values[0];
  }

  xcb_window_t Active() const
  {
    const auto values = Property(root_, Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    return values.empty() ? 0 : values[0];
  }

  bool Maximised(xcb_window_t window) const
  {
    const auto states = Property(window, Atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    const auto has = [&](const char* name) {
      return std::find(states.begin(), states.end(), Atom(name)) != states.end();
    };
    return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
  }

  // Minimises a window as a task bar does (ICCCM's WM_CHANGE_STATE to IconicState).
  void Iconify(xcb_window_t window) const
  {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom("WM_CHANGE_STATE");
    event.data.data32[0] = 3;
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
  }

  // A window manager answers on the root's supporting-window property.
  bool ManagerRunning() const { return !Property(root_, Atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).empty(); }

  // A small window of this connection's own, mapped.
  xcb_window_t MapWindow() const
  {
    const xcb_window_t window = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 20, 20, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(connection_, window);
    xcb_flush(connection_);
    return window;
  }
  void DestroyWindow(xcb_window_t window) const
  {
    xcb_destroy_window(connection_, window);
    xcb_flush(connection_);
  }

  // Sets a property of the root, or with 0 takes it away; its notice goes to
  // every client that watches the root, the window manager among them.
  void TouchRoot(uint32_t value) const
  {
    const xcb_atom_t property = Atom("_VELTRANO_TEST_POKE");
    if (value == 0)
      xcb_delete_property(connection_, root_, property);
    else
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, property, XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(connection_);
  }

private:
  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
};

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
    const XDisplay x(display_);
    if (!x.Open())
      return false;
    const xcb_window_t probe = x.MapWindow();
    uint32_t touches = 0;
    const bool managed = WaitFor(
        [&] {
          x.TouchRoot(++touches);
          const bool ready = x.State(probe) != 0 && x.ManagerRunning();
          if (!ready)
            QThread::msleep(50);
          return ready;
        },
        timeoutMs);
    x.DestroyWindow(probe);
    x.TouchRoot(0);
    return managed;
  }

  QTemporaryDir home_;
  QProcess xvfb_;
  QProcess wm_;
  QString display_;
};
