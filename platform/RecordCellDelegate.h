#pragma once
// The cell painter of a record grid. Qt's own painter lays a cell's text out
// with a text layout four times a paint (three to place the check box, icon
// and text, one to draw), which made the grid's repaint the larger part of a
// keystroke in the stock search. A plain cell (one line of text, no check box,
// icon or focus frame) is drawn here from one measure of its text, with the
// same background, colours, margins, alignment and elision as Qt draws it;
// every other cell, and a wrapped text too long for its cell, is drawn by Qt
// as before. The column delegates derive from
// it, so their shown text (a listed value's caption, a hidden secret) takes
// the same path.
#include <QStyledItemDelegate>

class RecordCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit RecordCellDelegate(QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The cell (its option filled from the model) is drawn here rather than by Qt.
  static bool IsPlain(const QStyleOptionViewItem& option);

private:
  // False when the cell turns out to need Qt's drawing after all (nothing drawn yet).
  static bool DrawPlain(QPainter* painter, const QStyleOptionViewItem& option);
};
