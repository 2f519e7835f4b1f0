/*
 * Finds parameters by a linear scan that ignores case, shared by ParamByName and AssignValues. Add
 * accepts a repeated name, and the scan then finds only the first.
 */
#include "TParams.h"

#include "ESQLite3.h"

TParam& TParams::Add(const QString& name, TFieldType type)
{
  TParam p;
  p.Name = name;
  p.DataType = type;
  items_.append(p);
  // A later Add may move the items, so the reference should not be kept.
  return items_.last();
}

TParam* TParams::FindParam(const QString& name)
{
  for (TParam& p : items_)
    if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
      return &p;
  return nullptr;
}

const TParam* TParams::FindParam(const QString& name) const { return const_cast<TParams*>(this)->FindParam(name); }

TParam& TParams::ParamByName(const QString& name)
{
  if (TParam* p = FindParam(name))
    return *p;
  throw ESQLite3(QStringLiteral("Parameter '%1' not found").arg(name));
}

void TParams::AssignValues(const TParams& source)
{
  for (const TParam& s : source.items_)
    if (TParam* p = FindParam(s.Name)) {
      p->Value = s.Value;
      p->Bound = s.Bound;
      // An untyped source keeps the type already set here.
      if (s.DataType != ftUnknown)
        p->DataType = s.DataType;
    }
}
