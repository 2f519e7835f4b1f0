#pragma once
// The program's settings, kept in "Config.ini" under the program folder
// (section "Global"): read at start-up, shown and edited on the main window's
// tool bar, written at the orderly exit. The data module owns them; a window
// that shows them connects to the signals, so the data module knows no window.
#include <QObject>
#include <QString>

// The stored values of "Config.ini", section "Global".
struct TConfig {
  int Port = 80;
  int SessionTimeout = 60;
  QString Template = QStringLiteral("Default");
  int ActiveServer = 0;
};

class TProgramSettings : public QObject {
  Q_OBJECT
public:
  static constexpr int MinPort = 1;
  static constexpr int MaxPort = 65535;
  static constexpr int MinSessionTimeout = 0; // minutes; 0: sessions never time out
  static constexpr int MaxSessionTimeout = 2880;

  explicit TProgramSettings(QObject* parent = nullptr);

  const TConfig& Values() const { return values_; }

  // The values of the file; one missing, not a decimal number or out of its
  // range keeps its default. Changed follows.
  void Read(const QString& fileName);
  // Asks the views for their edits (EditsWanted), then writes every value.
  // False when the file does not hold them afterwards.
  bool Write(const QString& fileName);

  // The port the web server was given in place of the stored one. Changed follows.
  void SetPort(int port);
  // Whether the web server runs, to start it again at the next start.
  void SetActiveServer(int active) { values_.ActiveServer = active; }
  // What a view's edits hold: a text that reads as a number of its range
  // (decimal, a leading zero no octal mark, or hexadecimal after "$", "x" or
  // "0x") replaces the value, anything else keeps it; an empty template name
  // keeps the template.
  void TakeEdits(const QString& portText, const QString& timeoutText, const QString& templateName);

signals:
  // The values were read or set: the views show them.
  void Changed();
  // A write is about to take the values: the views hand in their edits
  // through TakeEdits.
  void EditsWanted();

private:
  TConfig values_;
};
