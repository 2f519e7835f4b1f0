#include "TDateEdit.h"

#include "DialogService.h"
#include "TypedDate.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

bool IsTab(const QKeyEvent* key) { return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab; }

} // namespace

TDateEdit::TDateEdit(QWidget* parent) : QLineEdit(parent)
{
  // The pop-up is the box's child: the focus it takes stays inside the box, so
  // a grid keeps the box open as its editor while the calendar shows.
  popup_ = new QFrame(this, Qt::Popup);
  popup_->setObjectName(QStringLiteral("DatePopup"));
  popup_->setFrameShape(QFrame::Box);
  auto* layout = new QVBoxLayout(popup_);
  layout->setContentsMargins(0, 0, 0, 0);
  calendar_ = new QCalendarWidget(popup_);
  calendar_->setObjectName(QStringLiteral("DateCalendar"));
  layout->addWidget(calendar_);
  connect(calendar_, &QCalendarWidget::clicked, this, &TDateEdit::Pick);
  connect(calendar_, &QCalendarWidget::activated, this, &TDateEdit::Pick);

  QAction* drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  drop->setObjectName(QStringLiteral("DateDrop"));
  drop->setToolTip(QStringLiteral("选择日期"));
  connect(drop, &QAction::triggered, this, &TDateEdit::ShowCalendar);
}

void TDateEdit::setDate(const QDate& date)
{
  setText(date.isValid() ? date.toString(DateFormat) : QString());
  if (date == date_)
    return;
  date_ = date;
  emit dateChanged(date_);
}

QDate TDateEdit::TypedDate() const { return ParseTypedDate(text()); }

bool TDateEdit::Commit()
{
  const QDate typed = TypedDate();
  if (typed.isValid()) {
    setDate(typed);
    return true;
  }
  MsgDialog(TypedDateRefusal(fieldName_, text()), TMsgDlgType::mtWarning);
  setFocus();
  return false;
}

void TDateEdit::ShowCalendar()
{
  const QDate typed = TypedDate();
  calendar_->setSelectedDate(typed.isValid() ? typed : date_);
  popup_->adjustSize();
  QPoint at = mapToGlobal(QPoint(0, height()));
  // Above the box when it would leave the screen below.
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    if (at.y() + popup_->height() > area.bottom())
      at.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popup_->width())));
  }
  popup_->move(at);
  popup_->show();
  calendar_->setFocus(Qt::PopupFocusReason);
}

void TDateEdit::Pick(const QDate& date)
{
  popup_->hide();
  setDate(date);
  setFocus(Qt::PopupFocusReason);
}

bool TDateEdit::event(QEvent* event)
{
  // Tab moves the focus before the key reaches keyPressEvent.
  if (takesTyped_ && event->type() == QEvent::KeyPress && IsTab(static_cast<QKeyEvent*>(event)) && !Commit())
    return true;
  return QLineEdit::event(event);
}

void TDateEdit::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier)) {
    ShowCalendar();
    return;
  }
  if (takesTyped_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // Return takes the typed date and goes no further: the dialog's default
    // button would act on it before the user saw it taken, or on the old one.
    Commit();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TDateEdit::focusOutEvent(QFocusEvent* event)
{
  QLineEdit::focusOutEvent(event);
  // A click elsewhere takes a date that is one; a text that is none stays for
  // the user to mend and is refused when it is used, never by a warning that
  // would catch the click (on 取消, say) that moved the focus.
  if (takesTyped_ && event->reason() != Qt::PopupFocusReason && TypedDate().isValid())
    setDate(TypedDate());
}
