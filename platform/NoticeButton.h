#pragma once
// The small button at the right end of a detail box's caption that makes the
// experiment notice of what the box shows (the arrangement dialog's preview,
// the arrangement page's detail box): "W", a hand cursor and the hint
// "实验通知单". It keeps its place by itself when the box is resized, and the
// box's contents below it.
class QToolButton;
class QWidget;

// Object name "btnOuput"; a child of box.
QToolButton* NewNoticeButton(QWidget* box);
