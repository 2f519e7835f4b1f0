/*
 * Keeps the frames, hint and active state in the object and passes them on to a system tray icon
 * when there is one. SetActive makes, shows or hides the icon and runs the timer, whose timeouts
 * lead to NextFrame.
 */
#include "TTrayIcon.h"

#include <QSystemTrayIcon>
#include <QTimer>

TTrayIcon::TTrayIcon(QObject* parent) : QObject(parent)
{
  timer_ = new QTimer(this);
  timer_->setInterval(300);
  connect(timer_, &QTimer::timeout, this, &TTrayIcon::NextFrame);
}

TTrayIcon::~TTrayIcon() = default;

void TTrayIcon::SetFrames(const QList<QIcon>& frames)
{
  frames_ = frames;
  frame_ = 0;
  if (tray_ && !frames_.isEmpty())
    tray_->setIcon(frames_.first());
}

void TTrayIcon::SetHint(const QString& hint)
{
  hint_ = hint;
  if (tray_)
    tray_->setToolTip(hint);
}

void TTrayIcon::SetActive(bool active)
{
  if (active == active_)
    return;
  active_ = active;
  frame_ = 0;
  if (active) {
    // The icon is made once and afterwards only hidden, so Click is connected once. Where no tray
    // is available, each later activation tries again.
    if (!tray_ && QSystemTrayIcon::isSystemTrayAvailable()) {
      tray_ = new QSystemTrayIcon(this);
      tray_->setToolTip(hint_);
      connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
          emit Click();
      });
    }
    if (tray_) {
      if (!frames_.isEmpty())
        tray_->setIcon(frames_.first());
      tray_->show();
    }
    // The timer does not depend on the tray, so the frame number advances without one.
    if (frames_.size() > 1)
      timer_->start();
  } else {
    timer_->stop();
    if (tray_)
      tray_->hide();
  }
}

bool TTrayIcon::Animating() const { return timer_->isActive(); }

int TTrayIcon::Interval() const { return timer_->interval(); }

bool TTrayIcon::Shown() const { return tray_ && tray_->isVisible(); }

void TTrayIcon::NextFrame()
{
  if (frames_.isEmpty())
    return;
  frame_ = (frame_ + 1) % int(frames_.size());
  if (tray_)
    tray_->setIcon(frames_[frame_]);
}
