#include "NoticeButton.h"

#include <QEvent>
#include <QToolButton>

namespace {

// Moves the button to the caption's end whenever its box changes size.
class TCaptionEnd : public QObject {
public:
  TCaptionEnd(QToolButton* button, QWidget* box) : QObject(button), button_(button), box_(box)
  {
    box->installEventFilter(this);
    Place();
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (watched == box_ && event->type() == QEvent::Resize)
      Place();
    return false;
  }

private:
  void Place() { button_->move(box_->width() - button_->width() - 8, 0); }

  QToolButton* button_;
  QWidget* box_;
};

} // namespace

QToolButton* NewNoticeButton(QWidget* box)
{
  auto* button = new QToolButton(box);
  button->setObjectName(QStringLiteral("btnOuput"));
  button->setText(QStringLiteral("W"));
  button->setToolTip(QStringLiteral("实验通知单"));
  button->setCursor(Qt::PointingHandCursor);
  button->setAutoRaise(true);
  button->setFixedSize(18, 16);
  new TCaptionEnd(button, box);
  return button;
}
