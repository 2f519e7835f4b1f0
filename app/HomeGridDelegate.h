#pragma once
// Draws a calendar cell: headers and labels wrapped from a fixed distance below
// the cell's top, counts on one centred line, with the model's colours. The
// current cell is framed where the model gives colours, and takes the
// selection colours where it does not.
#include <QStyledItemDelegate>

class HomeGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
