#pragma once
// The tray icon that shows while the web server runs, stepping through its
// frames every 300 ms. Its state is kept here, so it can be read on a desktop
// without a tray as well.
#include <QIcon>
#include <QList>
#include <QObject>

class QSystemTrayIcon;
class QTimer;

class TTrayIcon : public QObject {
  Q_OBJECT
public:
  explicit TTrayIcon(QObject* parent = nullptr);
  ~TTrayIcon() override;

  void SetFrames(const QList<QIcon>& frames);
  void SetHint(const QString& hint);
  bool Active() const { return active_; }
  void SetActive(bool active);
  int Frame() const { return frame_; }
  bool Animating() const;
  int Interval() const;
  // True when a tray is there to show the icon in.
  bool Shown() const;

signals:
  void Click();

private:
  void NextFrame();

  QSystemTrayIcon* tray_ = nullptr;
  QTimer* timer_;
  QList<QIcon> frames_;
  QString hint_;
  bool active_ = false;
  int frame_ = 0;
};
