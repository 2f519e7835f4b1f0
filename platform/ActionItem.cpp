/*
 * Copies the action's looks to the item now and on each change, and passes the item's trigger on
 * to the action.
 */
#include "ActionItem.h"

#include <QPointer>

void LinkToAction(QAction* item, QAction* action)
{
  if (!item)
    return;
  // Without this, relinking an item would run the former action too.
  QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
  if (!action) {
    item->setEnabled(false);
    return;
  }
  auto sync = [item, action = QPointer<QAction>(action)] {
    if (!action)
      return;
    item->setText(action->text());
    item->setIcon(action->icon());
    item->setEnabled(action->isEnabled());
  };
  sync();
  QObject::connect(action, &QAction::changed, item, sync);
  QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
}
