#include "DateDelegate.h"

#include "Clock.h"

#include <QDateEdit>

DateDelegate::DateDelegate(QObject* parent) : RecordCellDelegate(parent) {}

QWidget* DateDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
  auto* edit = new QDateEdit(parent);
  edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  edit->setCalendarPopup(true);
  return edit;
}

void DateDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
  const QDate date = index.data(Qt::EditRole).toDate();
  static_cast<QDateEdit*>(editor)->setDate(date.isValid() ? date : Clock::Today());
}

void DateDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
  model->setData(index, static_cast<QDateEdit*>(editor)->date(), Qt::EditRole);
}
