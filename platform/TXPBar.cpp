/*
 * Builds a section that opens and closes: a self-painted header button above a body that holds one
 * tool button per action. A click on the header flips the state through SetCollapsed, which shows
 * or hides the body, turns the arrow and signals only when the bar opens. The header's arrow type
 * is both what it paints and the visible sign of the bar's state, so the two have to change
 * together.
 */
#include "TXPBar.h"

#include <QAction>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

constexpr int Padding = 4;
constexpr qreal CornerRadius = 3;
// The arrow's place before the caption: a small icon and its gap.
constexpr int ArrowSize = 16;
constexpr int ArrowPlace = ArrowSize + 4;

} // namespace

TXPBarHeader::TXPBarHeader(const QString& caption, QWidget* parent) : QToolButton(parent)
{
  setText(caption);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAutoRaise(true);
  setArrowType(Qt::RightArrow);
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
}

QSize TXPBarHeader::sizeHint() const
{
  // As a tool button sizes a small icon beside its text, a blank either side
  // of the text; then the padding around and the 3 px a styled tool button
  // adds, so the strip keeps the height it had.
  const QFontMetrics metrics = fontMetrics();
  const QSize textSize = metrics.size(Qt::TextShowMnemonic, text());
  // A caption 80 px wide with 4 px blanks gives 20 + 80 + 8 = 108, and 119 with the additions
  // below. Text no taller than the icon gives a height of 16 + 3 + 8 = 27.
  const int width = ArrowPlace + textSize.width() + 2 * metrics.horizontalAdvance(QLatin1Char(' '));
  const int height = qMax(ArrowSize, textSize.height());
  return {width + 3 + 2 * Padding, height + 3 + 2 * Padding};
}

void TXPBarHeader::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath strip;
  strip.addRoundedRect(QRectF(rect()), CornerRadius, CornerRadius);
  // The colour constant has no alpha part; QColor made from a QRgb ignores alpha, so the strip is
  // opaque.
  painter.fillPath(strip, QColor(Background));
  painter.setRenderHint(QPainter::Antialiasing, false);

  const QRect contents = rect().adjusted(Padding, Padding, -Padding, -Padding);
  QStyleOption arrow;
  arrow.initFrom(this);
  arrow.rect = QRect(contents.topLeft(), QSize(ArrowPlace, contents.height()));
  // Both roles are set, so the arrow comes out white whichever of the two the style draws it with.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
    arrow.palette.setColor(role, Qt::white);
  style()->drawPrimitive(arrowType() == Qt::DownArrow ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight,
                         &arrow, &painter, this);
  painter.setPen(Qt::white);
  painter.drawText(contents.adjusted(ArrowPlace, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                   text());
}

TXPBar::TXPBar(const QString& caption, QWidget* parent) : QWidget(parent)
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 6);
  layout->setSpacing(0);

  header_ = new TXPBarHeader(caption, this);
  header_->setObjectName(QStringLiteral("Header"));
  layout->addWidget(header_);

  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("Body"));
  body_->setAutoFillBackground(true);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(4, 4, 4, 4);
  bodyLayout_->setSpacing(2);
  layout->addWidget(body_);
  // Matches the initial collapsed_ and the header's right arrow. SetCollapsed(true) could not do
  // this, as it returns early when the state is unchanged.
  body_->setVisible(false);

  connect(header_, &QToolButton::clicked, this, [this] { SetCollapsed(!collapsed_); });
}

QString TXPBar::Caption() const { return header_->text(); }

void TXPBar::AddAction(QAction* action)
{
  auto* button = new QToolButton(body_);
  // The button takes its text, icon and enabled state from the action and triggers it when
  // clicked, so later changes to the action show up here by themselves.
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  bodyLayout_->addWidget(button);
  // Both lists grow together, so an index into Items also finds its button.
  items_.append(action);
  buttons_.append(button);
}

void TXPBar::SetCollapsed(bool collapsed)
{
  if (collapsed == collapsed_)
    return;
  collapsed_ = collapsed;
  body_->setVisible(!collapsed);
  header_->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
  // Sent last, so a listener sees the bar already open. Collapsing sends nothing, so a listener
  // can close other bars without starting a chain of signals.
  if (!collapsed)
    emit Expanded(this);
}
