#include "RecordCellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace {

// Lays the text out as one line of the given width; the line, never invalid
// for a text that is not empty.
QTextLine LayOut(QTextLayout& layout, int width)
{
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
  return line;
}

} // namespace

RecordCellDelegate::RecordCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void RecordCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  if (!IsPlain(opt) || !DrawPlain(painter, opt))
    QStyledItemDelegate::paint(painter, option, index);
}

bool RecordCellDelegate::IsPlain(const QStyleOptionViewItem& option)
{
  constexpr QStyleOptionViewItem::ViewItemFeatures Placed =
      QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
  if (option.features & Placed)
    return false;
  // The current cell's frame and an open editor's outline are left to Qt: one cell a paint.
  if (option.state & (QStyle::State_HasFocus | QStyle::State_Editing))
    return false;
  if (option.direction != Qt::LeftToRight || option.textElideMode == Qt::ElideNone)
    return false;
  // A style sheet's item rules (padding, colours, borders) are drawn by its own style.
  if (option.widget && option.widget->testAttribute(Qt::WA_StyleSheet))
    return false;
  const Qt::Alignment across = option.displayAlignment & Qt::AlignHorizontal_Mask;
  if (across != Qt::AlignLeft && across != Qt::AlignLeading)
    return false;
  // A shown line break makes a text of several lines, placed and elided line by line.
  return !option.text.contains(QChar::LineSeparator) && !option.text.contains(QLatin1Char('\n'));
}

bool RecordCellDelegate::DrawPlain(QPainter* painter, const QStyleOptionViewItem& option)
{
  const QWidget* widget = option.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  if (option.text.isEmpty()) {
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    return true;
  }

  // As Qt places a cell's text: inside a margin the width of the focus frame's,
  // left-aligned, its line box aligned vertically by the cell's alignment, and
  // elided when the whole text does not fit.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
  QTextOption textOption;
  textOption.setWrapMode(QTextOption::ManualWrap);
  textOption.setTextDirection(option.direction);
  textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
  QTextLayout layout(option.text, option.font);
  layout.setTextOption(textOption);
  QTextLine line = LayOut(layout, textRect.width());
  if (!line.isValid())
    return false;
  const bool elided = line.naturalTextWidth() > textRect.width();
  // A wrapped text that does not fit is broken into lines and its first line
  // elided: Qt's way, kept.
  if (elided && (option.features & QStyleOptionViewItem::WrapText))
    return false;
  const QRect box =
      QStyle::alignedRect(option.direction, option.displayAlignment, layout.boundingRect().size().toSize(), textRect);
  if (elided) {
    layout.setText(QFontMetrics(option.font).elidedText(option.text, option.textElideMode, textRect.width()));
    line = LayOut(layout, textRect.width());
    if (!line.isValid())
      return false;
  }

  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
  QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
    group = QPalette::Inactive;
  painter->save();
  // Qt keeps a cell's drawing inside the cell.
  painter->setClipRect(option.rect);
  painter->setPen(
      option.palette.color(group, option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
  layout.draw(painter, QPointF(textRect.x(), box.top()));
  painter->restore();
  return true;
}
