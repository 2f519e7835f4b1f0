#pragma once
// Query parameters: named values bound to ":Name" parameters of a statement
// (or, by position, to nameless "?" parameters).
#include "TFieldDef.h"

#include <QList>
#include <QString>
#include <QVariant>

struct TParam {
  QString Name;
  TFieldType DataType = ftUnknown; // ftDate, ftTime, ftDateTime bind a TDateTime as a Julian number
  QVariant Value;                  // a QVariant holding nullptr is SQL NULL
  bool Bound = false;              // false: never given a value, binds nothing (SQL NULL)

  void SetValue(const QVariant& value)
  {
    Value = value;
    Bound = true;
  }
  void Clear()
  {
    Value = QVariant();
    Bound = false;
  }
  bool IsNull() const { return !Bound || Value.isNull(); }
};

class TParams {
public:
  int Count() const { return int(items_.size()); }
  bool IsEmpty() const { return items_.isEmpty(); }
  TParam& operator[](int i) { return items_[i]; }
  const TParam& operator[](int i) const { return items_[i]; }

  // Adds a parameter without value; answers it.
  TParam& Add(const QString& name, TFieldType type = ftUnknown);
  // Found without regard to case; nullptr when there is none.
  TParam* FindParam(const QString& name);
  const TParam* FindParam(const QString& name) const;
  // As FindParam; raises ESQLite3 "Parameter '<name>' not found" when missing.
  TParam& ParamByName(const QString& name);
  void Clear() { items_.clear(); }
  // Copies the values of same-named parameters; the members stay as they are.
  void AssignValues(const TParams& source);

private:
  QList<TParam> items_;
};
