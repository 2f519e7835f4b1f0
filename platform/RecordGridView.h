#pragma once
// The grid of a record page: a table view whose open cell editor is never
// dropped with what was typed in it. Every action of the page commits the
// editor first (CommitEditor); a value the model refuses (a letter in a number
// column) is named in a warning and the editor stays open on the text, also
// when Return, Tab or a click elsewhere would have closed it.
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

class RecordGridView : public QTableView {
  Q_OBJECT
public:
  explicit RecordGridView(QWidget* parent = nullptr);
  using QTableView::edit;

  // The open cell editor, nullptr when none.
  QWidget* OpenEditor() const { return editor_; }
  // Writes the open editor's value into the model and closes the editor. False
  // (the editor stays open, its text kept) when the model refused the value.
  // True when no editor is open.
  bool CommitEditor();
  // Closes the open editor without writing its value.
  void DiscardEditor();
  // The open editor shows something other than the cell's value.
  bool HasTypedText() const;

signals:
  // The user changed what the open editor shows.
  void EditorEdited();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

public:
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
  void Track(QWidget* editor, const QModelIndex& index);
  void Close(QWidget* editor, QAbstractItemDelegate::EndEditHint hint);

  QPointer<QWidget> editor_;
  QPersistentModelIndex editorIndex_;
  // The editor whose value the model refused in the commit just made.
  QPointer<QWidget> refused_;
  // A refusal's warning is on show: the editor losing focus to it commits nothing.
  bool warning_ = false;
  // The frames Qt keeps the two scroll bars in, the horizontal one held above.
  QPointer<QWidget> acrossFrame_;
  QPointer<QWidget> downFrame_;
  bool restacking_ = false;
  // A press starts Qt's delayed scroll to the pressed cell, which a
  // double-click does not stop: it would fire while the picker that the
  // double-click opened is up (or just after), and move a cell half cut off
  // at the edge, so the next double-click at the same spot hit its
  // neighbour. After a double-click, until the next press, that delayed
  // scroll is dropped.
  bool doubleClicked_ = false;
  bool inTimer_ = false;
};
