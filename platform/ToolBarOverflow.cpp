/*
 * Gives a tool bar's » button a menu of the items that do not fit. OpenOverflowAsMenu puts an
 * event filter on the button, and the filter answers each left press by having OverflowMenu build
 * a fresh menu from the bar's state at that moment. The entries act on the original actions,
 * buttons and boxes, so choosing one works as if the hidden control itself had been used.
 */
#include "ToolBarOverflow.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>

namespace {

// Qt's own name for the bar's » button.
const char* const ExtensionName = "qt_toolbar_ext_button";

class TOverflowFilter : public QObject {
public:
  // The button is the filter's parent, so the filter is deleted together with it.
  TOverflowFilter(QToolBar* bar, QToolButton* extension) : QObject(extension), bar_(bar), extension_(extension) {}

  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (watched != extension_)
      return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so it is handled like a press.
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        if (QMenu* menu = OverflowMenu(bar_))
          menu->popup(extension_->mapToGlobal(QPoint(0, extension_->height())));
      // The press is consumed for the other mouse buttons too, and also when there is no menu to
      // show.
      return true;
    case QEvent::MouseButtonRelease:
      // Qt's own handling would try to grow the bar, which it cannot here.
      return true;
    default:
      return false;
    }
  }

private:
  QToolBar* bar_;
  QToolButton* extension_;
};

void AddChoices(QMenu* menu, QComboBox* box, const QString& title)
{
  // A box with no label before it is named by its current choice.
  QMenu* choices = menu->addMenu(title.isEmpty() ? box->currentText() : title);
  choices->setEnabled(box->isEnabled());
  for (int i = 0; i < box->count(); ++i) {
    QAction* item = choices->addAction(box->itemText(i));
    item->setCheckable(true);
    item->setChecked(i == box->currentIndex());
    // The box is the connection's context, so the link ends if the box is destroyed while the menu
    // is open.
    QObject::connect(item, &QAction::triggered, box, [box, i] { box->setCurrentIndex(i); });
  }
}

} // namespace

void OpenOverflowAsMenu(QToolBar* bar)
{
  if (auto* extension = bar->findChild<QToolButton*>(QLatin1String(ExtensionName)))
    extension->installEventFilter(new TOverflowFilter(bar, extension));
}

QMenu* OverflowMenu(QToolBar* bar)
{
  auto* menu = new QMenu(bar);
  menu->setObjectName(QStringLiteral("mnuOverflow"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QString label;
  for (QAction* action : bar->actions()) {
    // Items the page hid itself stay hidden.
    if (!action->isVisible())
      continue;
    QWidget* widget = bar->widgetForAction(action);
    // A separator or a visible item ends the reach of a label, so its text cannot name a box
    // further on.
    if (action->isSeparator() || (widget && widget->isVisible())) {
      label.clear();
      continue;
    }
    // A hidden label makes no entry; its text is kept as the title for the hidden box right after
    // it.
    if (auto* text = qobject_cast<QLabel*>(widget)) {
      label = text->text();
      continue;
    }
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
      AddChoices(menu, box, label);
    } else if (auto* tool = qobject_cast<QToolButton*>(widget); tool && tool->defaultAction()) {
      // The menu shares the button's own action, so its enabled and checked state need no copying.
      menu->addAction(tool->defaultAction());
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      QAction* item = menu->addAction(button->icon(), button->text().trimmed());
      item->setEnabled(button->isEnabled());
      QObject::connect(item, &QAction::triggered, button, &QAbstractButton::click);
    } else if (!widget) {
      menu->addAction(action);
    }
    // A hidden search box has no menu form; it comes back as the bar widens.
    label.clear();
  }
  // A menu that is never shown never closes, so delete-on-close would not free it.
  if (menu->isEmpty()) {
    delete menu;
    return nullptr;
  }
  return menu;
}
