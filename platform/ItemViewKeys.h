#pragma once
// Keys that do on a list's current row what a double-click on it does, so a
// list can be worked with the keyboard alone.
#include <QList>
#include <functional>

class QAbstractItemView;

// Return and the keypad's Enter.
QList<int> ReturnKeys();

// When one of keys is pressed (without Ctrl, Alt or Shift) on the view while
// it has a current index, handler runs and the key goes no further (a
// dialog's default button does not take it too). Lasts as long as the view.
void OnCurrentItemKeys(QAbstractItemView* view, const QList<int>& keys, std::function<void()> handler);
