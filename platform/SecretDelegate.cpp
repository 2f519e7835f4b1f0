/*
 * Overrides the display and editor steps of the cell delegate so that the stored value reaches
 * neither the screen nor the line edit.
 */
#include "SecretDelegate.h"

#include <QLineEdit>

SecretDelegate::SecretDelegate(QObject* parent) : RecordCellDelegate(parent) {}

QString SecretDelegate::displayText(const QVariant&, const QLocale&) const { return {}; }

QWidget* SecretDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
  auto* edit = new QLineEdit(parent);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

void SecretDelegate::setEditorData(QWidget* editor, const QModelIndex&) const
{
  static_cast<QLineEdit*>(editor)->clear();
}

void SecretDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
  const QString typed = static_cast<QLineEdit*>(editor)->text();
  // An empty text skips setData, so the row is not even put into edit.
  if (!typed.isEmpty())
    model->setData(index, typed, Qt::EditRole);
}
