#pragma once
// The cell painter of a record grid. Qt's own painter lays a cell's text out
// with a text layout five times a paint (three to place the check box, icon
// and text, one to elide, one to draw), which made the grid's repaint the
// larger part of a keystroke in the stock search. A plain cell (one line of
// text, no check box, icon or focus frame) is drawn here from one layout of its
// text, with the same background, colours, margins, alignment and elision as
// Qt draws it; every other cell, and a wrapped text too long for its cell, is
// drawn by Qt as before. The layouts are kept for the texts shown lately, so a
// repaint, and the next search's rows that show the same values, shape no text
// again. The column delegates derive from it, so their shown text (a listed
// value's caption, a hidden secret) takes the same path.
#include <QCache>
#include <QFont>
#include <QStyledItemDelegate>
#include <memory>

class QTextLayout;

class RecordCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit RecordCellDelegate(QObject* parent = nullptr);
  ~RecordCellDelegate() override;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The cell (its option filled from the model) is drawn here rather than by Qt.
  static bool IsPlain(const QStyleOptionViewItem& option);

private:
  // What a text's layout depends on.
  struct TTextKey {
    QString Text;
    QFont Font;
    int Width;
    Qt::TextElideMode Elide;
    bool Wrap;
    int Across; // the horizontal alignment
    bool operator==(const TTextKey&) const = default;
    friend size_t qHash(const TTextKey& key, size_t seed = 0)
    {
      return qHashMulti(seed, key.Text, key.Font, key.Width, int(key.Elide), key.Wrap, key.Across);
    }
  };
  // A text laid out for its cell: the line to draw (elided where it does not
  // fit) and the height of the whole text's line box, by which Qt places it;
  // no layout when the text is Qt's to draw.
  struct TShapedText {
    std::unique_ptr<QTextLayout> Layout;
    int Height = 0;
  };

  const TShapedText& Shaped(const QStyleOptionViewItem& option, int width) const;
  // False when the cell turns out to need Qt's drawing after all (nothing drawn yet).
  bool DrawPlain(QPainter* painter, const QStyleOptionViewItem& option) const;

  mutable QCache<TTextKey, TShapedText> shaped_;
};
