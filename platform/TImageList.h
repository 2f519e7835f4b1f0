#pragma once
// A list of pictures reached by index, as the actions, menus and lists use them.
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>

class TImageList {
public:
  explicit TImageList(QSize size = QSize(16, 16)) : size_(size) {}
  void Add(const QIcon& icon) { icons_.append(icon); }
  int Count() const { return int(icons_.size()); }
  QSize Size() const { return size_; }
  // An index outside the list gives an empty picture, as an unset image index does.
  QIcon Icon(int index) const { return index >= 0 && index < Count() ? icons_[index] : QIcon(); }
  QPixmap Pixmap(int index) const { return Icon(index).pixmap(size_); }

private:
  QSize size_;
  QList<QIcon> icons_;
};
