#pragma once
// The keys that choose a row in the pickers as a double-click does: Return
// and the keypad's Enter.
#include <QTest>
#include <ostream>

struct ChooseKeyCase {
  const char* Name;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
};
inline void PrintTo(const ChooseKeyCase& c, std::ostream* os) { *os << c.Name; }

inline const ChooseKeyCase ChooseKeys[] = {
    {"Return", Qt::Key_Return, Qt::NoModifier},
    {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier},
};
