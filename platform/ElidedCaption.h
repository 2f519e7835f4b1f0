#pragma once
// A group box's caption cut with "…" to the box's width, and cut again as the
// box changes size, so that a long title (an experiment's runs to a few hundred
// characters) never widens its dialog or page, nor the main window around it.
// The caption shows its text as it is: an "&" is an "&", not a shortcut.
#include <QString>

class QGroupBox;

// Reserve: pixels kept free at the caption's right end, for a button on the
// caption line. The box's least width no longer follows its caption.
void SetElidedTitle(QGroupBox* box, const QString& text, int Reserve = 0);
// The whole caption last set through SetElidedTitle; empty when none was.
QString FullTitle(const QGroupBox* box);
// The caption's text as shown, without the shortcut escapes.
QString ShownTitle(const QGroupBox* box);
