#include "RecordGridView.h"

#include "DialogService.h"
#include "RecordCellDelegate.h"
#include "RecordTableModel.h"

#include <QEvent>
#include <QMetaProperty>
#include <QScopeGuard>
#include <QScrollBar>
#include <memory>

namespace {

// What an editor shows, through its user property (a line edit's text, a
// combo box's current text, a date edit's date).
QVariant Shown(const QWidget* editor)
{
  const QMetaProperty property = editor->metaObject()->userProperty();
  return property.isValid() ? property.read(editor) : QVariant();
}

} // namespace

RecordGridView::RecordGridView(QWidget* parent) : QTableView(parent)
{
  setItemDelegate(new RecordCellDelegate(this));
  // Every layout of the scroll area (each search that finds another number of
  // rows) raises the horizontal bar's frame and then the vertical one's, and a
  // raise repaints the raised frame's bar though nothing on it moved: the
  // horizontal bar across the whole grid. Held just above the vertical frame,
  // the horizontal one is already on top when raised, which Qt skips. The
  // vertical bar, whose slider follows the rows, repaints as before. The two
  // frames never overlap, so their order shows nowhere.
  QWidget* across = horizontalScrollBar()->parentWidget();
  QWidget* down = verticalScrollBar()->parentWidget();
  if (across && down && across != down && across->parentWidget() == this && down->parentWidget() == this) {
    acrossFrame_ = across;
    downFrame_ = down;
    down->installEventFilter(this);
  }
}

bool RecordGridView::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == downFrame_ && event->type() == QEvent::ZOrderChange && acrossFrame_ && !restacking_) {
    restacking_ = true;
    downFrame_->stackUnder(acrossFrame_);
    restacking_ = false;
  }
  return QTableView::eventFilter(watched, event);
}

void RecordGridView::mousePressEvent(QMouseEvent* event)
{
  doubleClicked_ = false;
  QTableView::mousePressEvent(event);
}

void RecordGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
  doubleClicked_ = true;
  QTableView::mouseDoubleClickEvent(event);
}

void RecordGridView::timerEvent(QTimerEvent* event)
{
  inTimer_ = true;
  const auto done = qScopeGuard([this] { inTimer_ = false; });
  QTableView::timerEvent(event);
}

void RecordGridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
  if (inTimer_ && doubleClicked_)
    return;
  QTableView::scrollTo(index, hint);
}

bool RecordGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
  const bool opened = QTableView::edit(index, trigger, event);
  if (opened)
    if (QWidget* editor = indexWidget(index); editor && editor != editor_)
      Track(editor, index);
  return opened;
}

void RecordGridView::Track(QWidget* editor, const QModelIndex& index)
{
  editor_ = editor;
  editorIndex_ = index;
  const QMetaProperty property = editor->metaObject()->userProperty();
  if (property.hasNotifySignal()) {
    const int slot = metaObject()->indexOfMethod("EditorEdited()");
    connect(editor, property.notifySignal(), this, metaObject()->method(slot));
  }
  // The key that opened the editor is already in it.
  if (HasTypedText())
    emit EditorEdited();
}

bool RecordGridView::HasTypedText() const
{
  if (!editor_ || !editorIndex_.isValid())
    return false;
  QAbstractItemDelegate* delegate = itemDelegateForIndex(editorIndex_);
  if (!delegate)
    return false;
  // A fresh editor on the cell shows the cell's value as the delegate shows it.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  std::unique_ptr<QWidget> fresh(delegate->createEditor(viewport(), option, editorIndex_));
  if (!fresh)
    return false;
  fresh->hide();
  delegate->setEditorData(fresh.get(), editorIndex_);
  return Shown(fresh.get()) != Shown(editor_);
}

bool RecordGridView::CommitEditor()
{
  if (!editor_)
    return true;
  QWidget* editor = editor_;
  commitData(editor);
  if (refused_ == editor) {
    refused_ = nullptr;
    return false;
  }
  Close(editor, QAbstractItemDelegate::NoHint);
  return true;
}

void RecordGridView::DiscardEditor()
{
  if (QWidget* editor = editor_)
    Close(editor, QAbstractItemDelegate::RevertModelCache);
}

void RecordGridView::Close(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
  QTableView::closeEditor(editor, hint);
  if (editor == editor_) {
    editor_ = nullptr;
    editorIndex_ = QPersistentModelIndex();
  }
}

void RecordGridView::commitData(QWidget* editor)
{
  if (warning_)
    return;
  auto* records = qobject_cast<RecordTableModel*>(model());
  if (records)
    records->ClearRefusal();
  QTableView::commitData(editor);
  if (!records || !records->Refused())
    return;
  refused_ = editor;
  const QString message = records->Refusal();
  if (!message.isEmpty()) {
    warning_ = true;
    const auto done = qScopeGuard([this] { warning_ = false; });
    MsgDialog(message, TMsgDlgType::mtWarning);
  }
  if (editor)
    editor->setFocus();
}

void RecordGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
  // The refused value stays in its editor for the user to mend.
  if (warning_ && editor == editor_)
    return;
  if (refused_ && editor == refused_) {
    refused_ = nullptr;
    return;
  }
  Close(editor, hint);
}

void RecordGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
  if (editor_ && QModelIndex(editorIndex_) == previous && !CommitEditor()) {
    // The cursor goes back to the cell whose value was refused.
    const QPersistentModelIndex back = previous;
    QMetaObject::invokeMethod(
        this,
        [this, back] {
          if (back.isValid())
            setCurrentIndex(back);
        },
        Qt::QueuedConnection);
    QTableView::currentChanged(current, QModelIndex());
    return;
  }
  QTableView::currentChanged(current, previous);
}
