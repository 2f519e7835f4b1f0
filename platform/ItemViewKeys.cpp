/*
 * Runs a handler on chosen key presses through an event filter that is the view's child, so the
 * filter is destroyed with the view.
 */
#include "ItemViewKeys.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace {

class TItemKeyFilter : public QObject {
public:
  TItemKeyFilter(QAbstractItemView* view, const QList<int>& keys, std::function<void()> handler)
      : QObject(view), view_(view), keys_(keys), handler_(std::move(handler))
  {
  }

  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (watched != view_ || event->type() != QEvent::KeyPress)
      return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Enter arrives with KeypadModifier set; masking it out lets that key pass the
    // no-modifier test below.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier || !keys_.contains(key->key()) || !view_->currentIndex().isValid())
      return false;
    handler_();
    // True ends the event here, so the view's own key handling is skipped as well.
    return true;
  }

private:
  QAbstractItemView* view_;
  QList<int> keys_;
  std::function<void()> handler_;
};

} // namespace

QList<int> ReturnKeys() { return {Qt::Key_Return, Qt::Key_Enter}; }

void OnCurrentItemKeys(QAbstractItemView* view, const QList<int>& keys, std::function<void()> handler)
{
  view->installEventFilter(new TItemKeyFilter(view, keys, std::move(handler)));
}
