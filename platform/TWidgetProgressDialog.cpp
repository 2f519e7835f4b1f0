/*
 * Keeps the progress values in settings_ and mirrors them to a window that exists only while
 * shown. The setters work before, during and after a showing: they store the value first and then
 * update the window if there is one. Show builds a new window from the stored values, and Release
 * is the one place that deletes it.
 */
#include "TWidgetProgressDialog.h"

#include <QApplication>
#include <QProgressBar>
#include <QScreen>

TWidgetProgressDialog::TWidgetProgressDialog() = default;

TWidgetProgressDialog::~TWidgetProgressDialog() { Release(); }

void TWidgetProgressDialog::SetMin(int value)
{
  settings_.Min = value;
  if (window_)
    window_->SetRange(settings_.Min, settings_.Max);
}

void TWidgetProgressDialog::SetMax(int value)
{
  settings_.Max = value;
  if (window_)
    window_->SetRange(settings_.Min, settings_.Max);
}

void TWidgetProgressDialog::SetPosition(int value)
{
  settings_.Position = value;
  if (window_)
    window_->SetPosition(value);
}

void TWidgetProgressDialog::SetText(const QString& text)
{
  settings_.Text = text;
  if (window_)
    window_->SetText(text);
}

void TWidgetProgressDialog::Show()
{
  Release();
  auto* window = new TfrmProgress(owner_);
  window_ = window;
  window->Setup(settings_,
                [this](TProgressSettings& values, bool&) {
                  // No handler of its own: the window shows the dialog's current values.
                  const QPixmap picture = values.Picture;
                  // Runs at each tick of the window's timer and overwrites its values with the
                  // dialog's, except for the picture, which stays the one given at Show.
                  values = settings_;
                  values.Picture = picture;
                },
                {});
  QRect area = owner_ && owner_->isVisible()   ? owner_->frameGeometry()
               : QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                               : QRect(0, 0, 800, 600);
  window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
  window->show();
}

void TWidgetProgressDialog::Hide()
{
  if (!window_)
    return;
  Release();
  // Lets the pending events run, so the hiding takes effect before the caller goes on with its
  // work.
  ProcessMessages();
}

bool TWidgetProgressDialog::Visible() const { return window_ && window_->isVisible(); }

void TWidgetProgressDialog::ProcessMessages() { QCoreApplication::processEvents(); }

void TWidgetProgressDialog::Release()
{
  if (window_) {
    TfrmProgress* window = window_;
    // Cleared before the window is hidden and deleted, so code that runs meanwhile finds no open
    // window.
    window_ = nullptr;
    window->hide();
    delete window;
  }
}
