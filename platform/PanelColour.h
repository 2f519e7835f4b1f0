#pragma once
// A panel's background colour through its palette rather than a style sheet:
// a style sheet puts Qt's style-sheet style over every widget inside the
// panel, whose lists' cells then leave the record grid's painter for Qt's
// slower one. The palette's colour would pass down to the widgets inside, so
// the children named keep the window's own colour, and with them all they
// hold, as when the colour was the panel's alone.
#include <initializer_list>

class QColor;
class QWidget;

void SetPanelColour(QWidget& panel, const QColor& colour, std::initializer_list<QWidget*> children);
