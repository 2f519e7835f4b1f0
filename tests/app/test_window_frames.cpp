// The windows under a real X server with a window manager (Xvfb and openbox,
// which the install script brings): the main window's frame fills the work
// area with its caption on the screen, the first-run dialog offers no close,
// minimise or maximise, and the port prompt is wide enough for its caption.
// Each window is shown by a child run of this program on the X server; the
// parent reads what the window manager made of it.
#include "ChildProcess.h"
#include "QtDialogService.h"
#include "ShowModal.h"
#include "TfrmInit.h"
#include "TfrmMain.h"
#include "XTestSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

const char* ChildEnv = "VELTRANO_TEST_FRAME_CHILD";

// What a child run showing one window on the session's display prints:
// "key=value" lines.
QMap<QString, QString> Child(const XTestSession& x, const QString& what)
{
  QProcessEnvironment env = x.Environment();
  env.insert(ChildEnv, what);
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QCoreApplication::applicationFilePath(), ChildArguments("Show"));
  p.waitForFinished(60000);
  QMap<QString, QString> values;
  for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (line.startsWith("frame.") && eq > 0)
      values[line.mid(6, eq - 6)] = line.mid(eq + 1).trimmed();
  }
  return values;
}

QRect ParseRect(const QString& text)
{
  const QStringList n = text.split(',');
  return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
}

QString RectText(const QRect& r)
{
  return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void Print(const char* key, const QString& value)
{
  std::printf("frame.%s=%s\n", key, value.toLocal8Bit().constData());
  std::fflush(stdout);
}

// Waits until the window manager has framed the window: its frame then
// reaches beyond the client area. A window manager that reports no frame
// extents (fluxbox) has managed it once it lists the window's actions.
QString Property(WId id, const char* name);
void WaitForFrame(QWidget& w)
{
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 10000));
  QElapsedTimer shown;
  shown.start();
  const bool framed = QTest::qWaitFor(
      [&] {
        return w.frameGeometry() != w.geometry() ||
               (shown.elapsed() >= 500 && !Property(w.winId(), "_NET_WM_ALLOWED_ACTIONS").isEmpty());
      },
      5000);
  if (!framed)
    std::printf("no frame after 5 s\n"); // the parent's checks then say what is missing
  // A maximise or a move may follow the framing, and nothing tells when the
  // window manager is done: its last event is let in for a while.
  QTest::qWait(300);
}

// The value of a window property as xprop writes it ("a, b, c"); empty when
// the window has none or is gone.
QString Property(WId id, const char* name)
{
  QProcess xprop;
  xprop.start("xprop", {"-id", QStringLiteral("0x%1").arg(id, 0, 16), QString::fromLatin1(name)});
  xprop.waitForFinished(10000);
  const QString text = QString::fromLocal8Bit(xprop.readAllStandardOutput());
  const qsizetype eq = text.indexOf('=');
  return xprop.exitCode() != 0 || eq < 0 ? QString() : text.mid(eq + 1).trimmed();
}

// What the window manager allows on a window ("_NET_WM_ACTION_CLOSE", ...).
QStringList AllowedActions(WId id)
{
  QStringList actions;
  for (const QString& a : Property(id, "_NET_WM_ALLOWED_ACTIONS").split(',', Qt::SkipEmptyParts))
    actions << a.trimmed();
  return actions;
}

// A picture of the whole screen for a look, where VELTRANO_SHOT_DIR is set.
void Shot(const QString& name)
{
  const QString dir = qEnvironmentVariable("VELTRANO_SHOT_DIR");
  if (dir.isEmpty() || QStandardPaths::findExecutable("import").isEmpty())
    return;
  QProcess import;
  import.start("import", {"-window", "root", QDir(dir).filePath(name + ".png")});
  import.waitForFinished(30000);
}

// Everything is read while the window is still shown: the window manager
// drops its properties with the window.
void PrintWindow(QWidget& w, const QString& name)
{
  Print("geometry", RectText(w.geometry()));
  Print("frameGeometry", RectText(w.frameGeometry()));
  Print("available", RectText(w.screen()->availableGeometry()));
  Print("screen", RectText(w.screen()->geometry()));
  Print("actions", AllowedActions(w.winId()).join(','));
  Print("motif", Property(w.winId(), "_MOTIF_WM_HINTS"));
  Print("type", Property(w.winId(), "_NET_WM_WINDOW_TYPE"));
  Shot(name);
}

} // namespace

// Not a test of its own: the child run that shows one window on the X server.
TEST_CHILD(Show)
{
  const QString what = qEnvironmentVariable(ChildEnv);
  if (what == "main") {
    TfrmMain window(nullptr);
    window.show();
    WaitForFrame(window);
    // On a busy machine the window manager maximises it later than it frames
    // it; the parent's checks say what is wrong if it never does.
    if (!QTest::qWaitFor([&] { return window.frameGeometry() == window.screen()->availableGeometry(); }, 5000))
      std::printf("not maximised after 5 s\n");
    PrintWindow(window, "frame_main");
  } else if (what == "init") {
    TfrmInit dialog;
    dialog.show();
    WaitForFrame(dialog);
    PrintWindow(dialog, "frame_init");
  } else if (what == "port") {
    Modal::SetHook([](QDialog& dialog) {
      dialog.show();
      WaitForFrame(dialog);
      PrintWindow(dialog, "frame_port");
      if (auto* input = qobject_cast<QInputDialog*>(&dialog))
        Print("needed", QString::number(QtDialogService::InputDialogWidth(input->windowTitle(), input->labelText(),
                                                                          input->fontMetrics())));
      dialog.accept();
      return int(QDialog::Accepted);
    });
    QtDialogService service;
    QString value = "8080";
    service.InputQuery(QStringLiteral("端口 80 已被占用，请尝试使用新端口"), QStringLiteral("推荐端口 (1024-65535)"),
                       value);
    Modal::SetHook({});
  }
  return 0;
}

class WindowFrameTest : public ::testing::Test {
protected:
  // Starts the X server with the window manager; skips without them.
  bool Start(const char* windowManager)
  {
    if (QStandardPaths::findExecutable("xprop").isEmpty())
      reason = QStringLiteral("xprop is not installed");
    else
      reason = x.Start(QString::fromLatin1(windowManager));
    return reason.isEmpty();
  }

  XTestSession x;
  QString reason;
};

#define START_OR_SKIP(wm)                                                                                              \
  if (!Start(wm))                                                                                                      \
  GTEST_SKIP() << reason.toStdString()

QStringList Actions(const QMap<QString, QString>& w) { return w["actions"].split(',', Qt::SkipEmptyParts); }

TEST_F(WindowFrameTest, MainWindowFrameFillsTheWorkAreaWithItsCaptionOnTheScreen)
{
  START_OR_SKIP("openbox");
  const QMap<QString, QString> w = Child(x, "main");
  ASSERT_TRUE(w.contains("frameGeometry")) << "the child showed no window";
  const QRect frame = ParseRect(w["frameGeometry"]);
  const QRect client = ParseRect(w["geometry"]);
  const QRect available = ParseRect(w["available"]);
  EXPECT_GT(client.top(), frame.top()) << "the window manager drew a caption";
  EXPECT_TRUE(available.contains(frame)) << "frame " << w["frameGeometry"].toStdString() << " outside the work area "
                                         << w["available"].toStdString();
  EXPECT_EQ(frame, available) << "the frame fills the work area";
  EXPECT_TRUE(Actions(w).contains("_NET_WM_ACTION_CLOSE")) << "the main window closes with the mouse";
  EXPECT_TRUE(Actions(w).contains("_NET_WM_ACTION_MINIMIZE"));
}

// A window manager that follows the dialog's request (fluxbox) offers neither
// closing nor minimising nor maximising it: its frame has no buttons.
TEST_F(WindowFrameTest, FirstRunDialogHasNoBorderIcons)
{
  START_OR_SKIP("fluxbox");
  const QMap<QString, QString> w = Child(x, "init");
  const QStringList actions = Actions(w);
  ASSERT_TRUE(actions.contains("_NET_WM_ACTION_MOVE")) << "the window manager lists the dialog's actions";
  for (const char* action : {"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                             "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
    EXPECT_FALSE(actions.contains(action)) << action << " in " << actions.join(", ").toStdString();
  EXPECT_TRUE(ParseRect(w["available"]).contains(ParseRect(w["frameGeometry"])));
}

// openbox keeps its close and minimise buttons on every window whatever the
// window asks for; the dialog still asks for a dialog frame that only moves
// (Motif functions: move and resize alone), and being of fixed size it has no
// maximise there either.
TEST_F(WindowFrameTest, FirstRunDialogAsksForAFrameWithoutButtons)
{
  START_OR_SKIP("openbox");
  const QMap<QString, QString> w = Child(x, "init");
  EXPECT_TRUE(w["type"].startsWith("_NET_WM_WINDOW_TYPE_DIALOG")) << w["type"].toStdString();
  const QStringList motif = w["motif"].split(',', Qt::SkipEmptyParts);
  ASSERT_GE(motif.size(), 2) << w["motif"].toStdString();
  constexpr uint FunctionsFlag = 0x1, Resize = 0x2, Move = 0x4;
  EXPECT_TRUE(motif[0].trimmed().toUInt(nullptr, 16) & FunctionsFlag) << "the functions are given";
  EXPECT_EQ(motif[1].trimmed().toUInt(nullptr, 16), Move | Resize) << "no close, minimise or maximise";
  const QStringList actions = Actions(w);
  ASSERT_TRUE(actions.contains("_NET_WM_ACTION_MOVE"));
  EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE_HORZ"));
  EXPECT_FALSE(actions.contains("_NET_WM_ACTION_RESIZE"));
}

TEST_F(WindowFrameTest, PortPromptIsWideEnoughForItsCaption)
{
  START_OR_SKIP("openbox");
  const QMap<QString, QString> w = Child(x, "port");
  ASSERT_TRUE(w.contains("geometry")) << "the child showed no dialog";
  EXPECT_GE(ParseRect(w["geometry"]).width(), w["needed"].toInt());
  EXPECT_GT(w["needed"].toInt(), 300);
  EXPECT_TRUE(ParseRect(w["available"]).contains(ParseRect(w["frameGeometry"])));
}
