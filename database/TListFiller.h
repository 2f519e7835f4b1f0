#pragma once
// The lists that the database classes fill (the school-year and place boxes of
// the calendar and the progress page) as the database layer sees them. A widget
// adapter in the platform layer and plain in-memory lists implement it, so no
// widget header reaches the database layer.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class TListFiller {
public:
  virtual ~TListFiller() = default;
  virtual int Count() const = 0;
  virtual void Clear() = 0;
  // Removes every item from index on; a list shorter than index is left alone.
  virtual void RemoveFrom(int index) = 0;
  virtual void Add(const QString& text, const QVariant& value) = 0;
  // -1 selects nothing.
  virtual void SetItemIndex(int index) = 0;
  virtual int ItemIndex() const = 0;
};

// A list held in memory: what the web pages and the tests fill.
class TMemoryListFiller : public TListFiller {
public:
  int Count() const override { return int(Texts.size()); }
  void Clear() override
  {
    Texts.clear();
    Values.clear();
    Index = -1;
  }
  void RemoveFrom(int index) override
  {
    if (index < 0)
      index = 0;
    while (Texts.size() > index) {
      Texts.removeLast();
      Values.removeLast();
    }
    if (Index >= Count())
      Index = -1;
  }
  void Add(const QString& text, const QVariant& value) override
  {
    Texts << text;
    Values << value;
  }
  void SetItemIndex(int index) override { Index = (index >= 0 && index < Count()) ? index : -1; }
  int ItemIndex() const override { return Index; }

  QStringList Texts;
  QVariantList Values;
  int Index = -1;
};
