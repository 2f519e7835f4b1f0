#include "ElidedCaption.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>

#include <algorithm>

namespace {

// Room beside the caption's text: the frame's indent before it and a gap after.
constexpr int CaptionIndent = 16;

const QString ObjectName = QStringLiteral("ElidedTitle");

class TElidedTitle : public QObject {
public:
  explicit TElidedTitle(QGroupBox* box) : QObject(box), box_(box)
  {
    setObjectName(ObjectName);
    box->installEventFilter(this);
  }

  void Set(const QString& text, int reserve)
  {
    text_ = text;
    reserve_ = reserve;
    Apply();
  }
  const QString& Text() const { return text_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (watched == box_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::FontChange))
      Apply();
    return false;
  }

private:
  void Apply()
  {
    // A box not shown yet has no width of its own: it is cut once it shows.
    QString shown = text_;
    if (box_->isVisible())
      shown =
          box_->fontMetrics().elidedText(text_, Qt::ElideRight, std::max(0, box_->width() - reserve_ - CaptionIndent));
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (box_->title() == shown)
      return;
    // A new caption repaints the whole box, what it holds included. While the
    // box keeps a caption its frame stays where it is, and only the caption's
    // line above what the box holds changes, so only that line is painted.
    const bool lineOnly = box_->isVisible() && box_->updatesEnabled() && !box_->title().isEmpty() && !shown.isEmpty();
    if (!lineOnly) {
      box_->setTitle(shown);
      return;
    }
    box_->setAttribute(Qt::WA_UpdatesDisabled);
    box_->setTitle(shown);
    box_->setAttribute(Qt::WA_UpdatesDisabled, false);
    box_->update(QRect(0, 0, box_->width(), box_->contentsRect().top()));
  }

  QGroupBox* box_;
  QString text_;
  int reserve_ = 0;
};

TElidedTitle* TitleOf(const QGroupBox* box)
{
  return box->findChild<TElidedTitle*>(ObjectName, Qt::FindDirectChildrenOnly);
}

} // namespace

void SetElidedTitle(QGroupBox* box, const QString& text, int Reserve)
{
  TElidedTitle* title = TitleOf(box);
  if (!title) {
    title = new TElidedTitle(box);
    // The caption is cut to the box, so the box must not be held as wide as
    // the caption: a least width of its own replaces the one its caption gives.
    if (box->minimumWidth() == 0)
      box->setMinimumWidth(1);
  }
  title->Set(text, Reserve);
}

QString FullTitle(const QGroupBox* box)
{
  const TElidedTitle* title = TitleOf(box);
  return title ? title->Text() : QString();
}

QString ShownTitle(const QGroupBox* box)
{
  return QString(box->title()).replace(QStringLiteral("&&"), QStringLiteral("&"));
}
