#include "RecordCellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace {

// The texts whose layouts are kept, a few screens of a grid's cells: about
// one and a half kilobytes each for a name of a dozen characters, glyphs
// included.
constexpr int KeptTexts = 1000;

// Lays the text out as one line of the given width; false for a text that
// makes no line.
bool LayOut(QTextLayout& layout, int width)
{
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
  return line.isValid();
}

} // namespace

RecordCellDelegate::RecordCellDelegate(QObject* parent) : QStyledItemDelegate(parent), shaped_(KeptTexts) {}

RecordCellDelegate::~RecordCellDelegate() = default;

void RecordCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  if (IsPlain(opt) && DrawPlain(painter, opt))
    return;
  // Qt's own drawing of the cell, from the option already filled.
  const QWidget* widget = opt.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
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
  // Left, centred or right: the line is placed within the text's width by the
  // layout itself, as Qt's is. Justified text is Qt's.
  const Qt::Alignment across = option.displayAlignment & Qt::AlignHorizontal_Mask;
  if (across & Qt::AlignJustify)
    return false;
  // A shown line break makes a text of several lines, placed and elided line by line.
  return !option.text.contains(QChar::LineSeparator) && !option.text.contains(QLatin1Char('\n'));
}

const RecordCellDelegate::TShapedText& RecordCellDelegate::Shaped(const QStyleOptionViewItem& option, int width) const
{
  const bool wrap = option.features & QStyleOptionViewItem::WrapText;
  TTextKey key{option.text, option.font, width, option.textElideMode, wrap,
               int(option.displayAlignment & Qt::AlignHorizontal_Mask)};
  if (const TShapedText* kept = shaped_.object(key))
    return *kept;

  auto shaped = std::make_unique<TShapedText>();
  QTextOption textOption;
  textOption.setWrapMode(QTextOption::ManualWrap);
  textOption.setTextDirection(option.direction);
  textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
  auto layout = std::make_unique<QTextLayout>(option.text, option.font);
  layout->setTextOption(textOption);
  // A layout drops its glyphs at the end of the layout unless told to keep
  // them, and would shape the text again for every draw.
  layout->setCacheEnabled(true);
  if (LayOut(*layout, width)) {
    shaped->Height = layout->boundingRect().size().toSize().height();
    const bool fits = layout->lineAt(0).naturalTextWidth() <= width;
    if (fits) {
      shaped->Layout = std::move(layout);
    } else if (!wrap) {
      // A wrapped text that does not fit is broken into lines and its first
      // line elided: Qt's way, kept.
      layout->setText(QFontMetrics(option.font).elidedText(option.text, option.textElideMode, width));
      if (LayOut(*layout, width))
        shaped->Layout = std::move(layout);
    }
  }
  TShapedText* kept = shaped.get();
  shaped_.insert(std::move(key), shaped.release());
  return *kept;
}

bool RecordCellDelegate::DrawPlain(QPainter* painter, const QStyleOptionViewItem& option) const
{
  const QWidget* widget = option.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  if (option.text.isEmpty()) {
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    return true;
  }

  // As Qt places a cell's text: inside a margin the width of the focus frame's,
  // its line placed across by the layout, its line box aligned vertically by
  // the cell's alignment, and elided when the whole text does not fit.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
  const TShapedText& shaped = Shaped(option, textRect.width());
  if (!shaped.Layout)
    return false;
  const QRect box =
      QStyle::alignedRect(option.direction, option.displayAlignment, QSize(textRect.width(), shaped.Height), textRect);

  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
  QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
    group = QPalette::Inactive;
  painter->save();
  // Qt keeps a cell's drawing inside the cell.
  painter->setClipRect(option.rect);
  painter->setPen(
      option.palette.color(group, option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
  shaped.Layout->draw(painter, QPointF(textRect.x(), box.top()));
  painter->restore();
  return true;
}
