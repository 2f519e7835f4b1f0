#pragma once
// A tool bar that does not fit hides its last items behind a » button. Outside
// a main window's tool-bar area Qt's » opens nothing (the bar cannot grow into
// more rows there), so the pages' bars would lose their last actions on a
// small screen. This makes the » open a menu of what the bar hides: the
// actions of its hidden buttons, and its hidden choice boxes as sub-menus
// named by their labels. Nothing changes while everything fits.
class QMenu;
class QToolBar;

void OpenOverflowAsMenu(QToolBar* bar);

// The menu of what the bar hides now, made for the bar's » (a child of the bar,
// named "mnuOverflow", deleted when it closes); nullptr when nothing is hidden.
QMenu* OverflowMenu(QToolBar* bar);
