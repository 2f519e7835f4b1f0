/*
 * Shows a progress window that polls its caller. Setup stores the values and handlers and starts a
 * timer; each tick runs DoProgress, which lets the handler edit values_ in place and then applies
 * them to the controls. Cancel button, Escape, Alt+F4 and window-system closes all lead to
 * btnCancelClick, and only when Cancel is offered. Each way of ending goes through CloseWith,
 * where the first result stands.
 */
#include "TfrmProgress.h"

#include "Global.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

TfrmProgress::TfrmProgress(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
  setObjectName(QStringLiteral("frmProgress"));
  // Closing only hides the window; whoever made it has to delete it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(309, 164);

  imProgress = new QLabel(this);
  imProgress->setObjectName(QStringLiteral("imProgress"));
  imProgress->setGeometry(16, 12, 48, 48);
  imProgress->hide(); // the form paints the picture itself

  lblStatus = new QLabel(this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setTextFormat(Qt::PlainText); // file names and stored texts, never markup
  lblStatus->move(16, 70);
  QFont font(QStringList{QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
  font.setPixelSize(12);
  lblStatus->setFont(font);
  QPalette palette = lblStatus->palette();
  palette.setColor(QPalette::WindowText, QColor(0, 64, 128));
  lblStatus->setPalette(palette);
  lblStatus->hide();

  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->setGeometry(16, 87, 281, 13);
  pbProgress->setTextVisible(false);

  btnCancel = new QPushButton(tr("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(217, 124, 75, 25);
  btnCancel->hide();

  tmProgress = new QTimer(this);
  tmProgress->setObjectName(QStringLiteral("tmProgress"));

  Action1 = new QAction(this);
  Action1->setObjectName(QStringLiteral("Action1"));
  Action1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  addAction(Action1);

  connect(tmProgress, &QTimer::timeout, this, &TfrmProgress::tmProgressTimer);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmProgress::btnCancelClick);
  connect(Action1, &QAction::triggered, this, &TfrmProgress::Action1Execute);
}

void TfrmProgress::Setup(const TProgressSettings& settings, TProgressEvent onProgress, TCancelEvent onCancel)
{
  // Stored first, because SetRange and ArrangeControls read values_.
  values_ = settings;
  setWindowTitle(settings.Caption);
  lblStatus->setText(settings.Text);
  SetRange(settings.Min, settings.Max);
  SetPosition(settings.Position);
  FOnProgress = std::move(onProgress);
  imProgress->setPixmap(settings.Picture);
  tmProgress->setInterval(settings.Interval);
  // With an interval of 0 no tick comes, so the progress handler is not called by the timer.
  if (settings.Interval > 0)
    tmProgress->start();
  else
    tmProgress->stop();
  FShowCancel = settings.ShowCancel;
  btnCancel->setVisible(settings.ShowCancel);
  btnCancel->setText(tr("Cancel"));
  FOnCancel = std::move(onCancel);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(214, 222, 243));
  setPalette(p);
  ArrangeControls();
}

void TfrmProgress::ArrangeControls()
{
  // The program never sets a caption, so the window stays without a frame; a
  // caption gives it a small tool-window frame.
  const bool framed = !values_.Caption.isEmpty();
  // The two sides mean opposite things, so being equal means the frame is not as wanted. Without a
  // caption, framed is false and the frameless flag true, and nothing is changed.
  if (framed == bool(windowFlags() & Qt::FramelessWindowHint)) {
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, !framed);
    setWindowFlag(Qt::Tool, framed);
    // Changing window flags hides a visible window, so it has to be shown again.
    if (wasVisible)
      show();
  }
  const bool hasPicture = !imProgress->pixmap().isNull();
  int top = 12;
  if (hasPicture) {
    // With the picture label at its set place this gives 12 + 48 + 8 = 68; without a picture the
    // bar moves up to 12.
    top = imProgress->y() + imProgress->height() + 8;
    if (width() - 2 * imProgress->x() < imProgress->width())
      resize(imProgress->width() + 2 * imProgress->x(), height());
  }
  if (!lblStatus->text().isEmpty()) {
    lblStatus->move(imProgress->x() + imProgress->width() + 10, imProgress->y() + 10);
    lblStatus->adjustSize();
    lblStatus->setVisible(true);
  }
  pbProgress->move(pbProgress->x(), top);
  int h = pbProgress->y() + pbProgress->height() + 16;
  // Asks whether the button would show once the window does. isVisible would be false while Setup
  // runs before the first showing, and the button would get no room. With a picture the height is
  // 68 + 13 + 16 = 97, and 97 + 25 + 16 = 138 with the button.
  if (btnCancel->isVisibleTo(this)) {
    btnCancel->move(btnCancel->x(), h);
    h = btnCancel->y() + btnCancel->height() + 16;
  }
  resize(width(), h);
}

void TfrmProgress::SetRange(int min, int max)
{
  values_.Min = min;
  values_.Max = max;
  // An empty range shows an empty bar; QProgressBar would show a busy indicator.
  if (max <= min)
    pbProgress->setRange(0, 1);
  else
    pbProgress->setRange(min, max);
  // Fits the stored position to the new limits.
  SetPosition(values_.Position);
}

void TfrmProgress::SetPosition(int position)
{
  // Stored as given and clamped only for the bar. A position of 150 with a maximum of 100 shows
  // 100, and shows 150 once the maximum is raised to 200.
  values_.Position = position;
  if (values_.Max <= values_.Min)
    pbProgress->setValue(0);
  else
    pbProgress->setValue(qBound(values_.Min, position, values_.Max));
}

void TfrmProgress::SetText(const QString& text)
{
  values_.Text = text;
  lblStatus->setText(text);
  if (text.isEmpty())
    lblStatus->hide();
  else
    ArrangeControls();
}

void TfrmProgress::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.fillRect(rect(), QColor(214, 222, 243));
  painter.setPen(QPen(QColor(200, 200, 227), 1));
  painter.drawRect(0, 0, width() - 1, height() - 1);
  // One line per row inside the 1 px border. The last argument grows with y and stays at 240 from
  // y = 93 on.
  for (int y = 1; y <= height() - 2; ++y) {
    painter.setPen(HLSToRGB(143, 134, qMin(240, 147 + y)));
    painter.drawLine(1, y, width() - 2, y);
  }
  const QPixmap picture = imProgress->pixmap();
  if (!picture.isNull())
    painter.drawPixmap(imProgress->pos(), picture);
}

bool TfrmProgress::DoProgress()
{
  if (FCancelled)
    return false;
  bool Continue = true;
  // Stopped while the handler runs, so a handler that processes events is not called again by the
  // next tick.
  tmProgress->stop();
  if (FOnProgress)
    FOnProgress(values_, Continue);
  setWindowTitle(values_.Caption);
  lblStatus->setText(values_.Text);
  // This applies the position as well, so a handler only has to set it in the values.
  SetRange(values_.Min, values_.Max);
  tmProgress->setInterval(values_.Interval);
  if (values_.Interval > 0)
    tmProgress->start();
  ArrangeControls();
  update();
  // A handler ends the window either by clearing Continue or by setting the interval to 0, which
  // leaves the timer stopped.
  if (!tmProgress->isActive() || !Continue)
    CloseWith(QDialog::Rejected);
  return Continue;
}

void TfrmProgress::tmProgressTimer()
{
  if (FCancelled)
    return;
  if (!DoProgress() || !tmProgress->isActive())
    CloseWith(QDialog::Accepted);
}

void TfrmProgress::btnCancelClick()
{
  // Set before the handler is called, so a tick that arrives while it runs does no more work.
  FCancelled = true;
  if (FOnCancel)
    FOnCancel();
  CloseWith(QDialog::Rejected);
}

void TfrmProgress::Action1Execute()
{
  // Without a Cancel button the user cannot close the window while work runs.
  if (FShowCancel)
    btnCancelClick();
}

void TfrmProgress::CloseWith(int result)
{
  if (closing_)
    return;
  // Set before done, so a close event from here on is accepted by closeEvent and not taken for a
  // cancel. Neither this method nor Setup clears it, so a window closes once and a new showing
  // needs a new window.
  closing_ = true;
  tmProgress->stop();
  done(result);
  hide();
}

void TfrmProgress::closeEvent(QCloseEvent* event)
{
  // A close from the window system (Alt+F4) counts only as a cancel, and only
  // where a cancel is offered.
  if (closing_) {
    event->accept();
    return;
  }
  // The event itself never closes the window; if a cancel is offered, the call below closes it
  // through CloseWith.
  event->ignore();
  Action1Execute();
}

void TfrmProgress::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_Escape) {
    if (FShowCancel)
      btnCancelClick();
    // Returns without passing Escape on, because QDialog would reject the dialog even where no
    // cancel is offered.
    return;
  }
  QDialog::keyPressEvent(event);
}
