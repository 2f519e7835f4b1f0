#pragma once
// A combo box as the database classes fill it: item texts with their values
// kept in the items' data.
#include "TListFiller.h"

class QComboBox;

class TComboBoxFiller : public TListFiller {
public:
  explicit TComboBoxFiller(QComboBox& box) : box_(box) {}
  int Count() const override;
  void Clear() override;
  void RemoveFrom(int index) override;
  void Add(const QString& text, const QVariant& value) override;
  void SetItemIndex(int index) override;
  int ItemIndex() const override;

private:
  QComboBox& box_;
};
