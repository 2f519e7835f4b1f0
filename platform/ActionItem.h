#pragma once
// A menu item bound to an action of another form: it shows the action's caption,
// picture and enabled state and runs the action when chosen, while its own
// visibility stays the menu's business.
#include <QAction>

void LinkToAction(QAction* item, QAction* action);
