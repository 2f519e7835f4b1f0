/*
 * Paints a cell from the model's roles in back-to-front order: background, frame, then text, so
 * the text is never covered. Whether the model gives a background decides how the current cell is
 * marked, and the sign of TopOffsetRole decides how the text is laid out.
 */
#include "HomeGridDelegate.h"

#include "HomeGridModel.h"

#include <QPainter>

void HomeGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
  painter->save();
  const bool selected = option.state & QStyle::State_Selected;
  const QVariant background = index.data(Qt::BackgroundRole);
  const QVariant foreground = index.data(Qt::ForegroundRole);
  QColor back = background.isValid() ? background.value<QColor>() : option.palette.color(QPalette::Base);
  QColor fore = foreground.isValid() ? foreground.value<QColor>() : QColor(Qt::black);
  // Headers, labels and afternoon cells keep their colours when current, so
  // today's header stays marked; a frame shows the current cell there. A plain
  // morning cell takes the selection colours.
  const bool ownColours = background.isValid();
  if (selected && !ownColours) {
    back = option.palette.color(QPalette::Highlight);
    fore = option.palette.color(QPalette::HighlightedText);
  }
  painter->fillRect(option.rect, back);
  if (selected && ownColours) {
    // A 2 px pen straddles its path, so the inset of 1 keeps the frame inside the cell.
    painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
    painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
  }

  QFont font = option.font;
  const QVariant fontData = index.data(Qt::FontRole);
  // Only the weight comes from the model's font; family and size stay those of the view.
  if (fontData.isValid())
    font.setBold(fontData.value<QFont>().bold());
  painter->setFont(font);
  painter->setPen(fore);

  const QString text = index.data(Qt::DisplayRole).toString();
  const int top = index.data(HomeGridModel::TopOffsetRole).toInt();
  const QRect area = option.rect.adjusted(2, 0, -2, 0);
  // An offset of 18 wraps the text from 18 px down; -1 takes the centred branch.
  if (top >= 0)
    painter->drawText(area.adjusted(0, top, 0, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
  else
    painter->drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text);
  painter->restore();
}
