#include "HomeGridDelegate.h"

#include "HomeGridModel.h"

#include <QPainter>

void HomeGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
  painter->save();
  const bool selected = option.state & QStyle::State_Selected;
  QColor back = option.palette.color(QPalette::Base);
  QColor fore = Qt::black;
  if (selected) {
    back = option.palette.color(QPalette::Highlight);
    fore = option.palette.color(QPalette::HighlightedText);
  } else {
    const QVariant b = index.data(Qt::BackgroundRole);
    if (b.isValid())
      back = b.value<QColor>();
    const QVariant f = index.data(Qt::ForegroundRole);
    if (f.isValid())
      fore = f.value<QColor>();
  }
  painter->fillRect(option.rect, back);

  QFont font = option.font;
  const QVariant fontData = index.data(Qt::FontRole);
  if (fontData.isValid())
    font.setBold(fontData.value<QFont>().bold());
  painter->setFont(font);
  painter->setPen(fore);

  const QString text = index.data(Qt::DisplayRole).toString();
  const int top = index.data(HomeGridModel::TopOffsetRole).toInt();
  const QRect area = option.rect.adjusted(2, 0, -2, 0);
  if (top >= 0)
    painter->drawText(area.adjusted(0, top, 0, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
  else
    painter->drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text);
  painter->restore();
}
