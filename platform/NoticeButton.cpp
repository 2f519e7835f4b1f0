#include "NoticeButton.h"

#include <QEvent>
#include <QLayout>
#include <QToolButton>

#include <algorithm>

namespace {

// Moves the button to the caption's end whenever its box changes size, and
// keeps what the box holds below the button: a caption line lower than the
// button (a small font, a style with a thin title) would otherwise put the
// button over the memo's first line and the arrow of its scroll bar.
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
    // A caption set or cleared changes the box's own margins (ContentsRectChange).
    if (watched == box_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::FontChange ||
         event->type() == QEvent::StyleChange || event->type() == QEvent::ContentsRectChange))
      Place();
    return false;
  }

private:
  void Place()
  {
    button_->move(box_->width() - button_->width() - 8, 0);
    QLayout* layout = box_->layout();
    if (!layout)
      return;
    QMargins margins = layout->contentsMargins();
    if (designedTop_ < 0)
      designedTop_ = margins.top();
    // Room of the caption line is the box's own top margin; the layout's
    // margin makes up what the button needs beyond it.
    const int top = std::max(designedTop_, button_->height() + 2 - box_->contentsRect().top());
    if (margins.top() != top) {
      margins.setTop(top);
      layout->setContentsMargins(margins);
    }
  }

  QToolButton* button_;
  QWidget* box_;
  int designedTop_ = -1;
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
