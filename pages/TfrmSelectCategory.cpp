#include "TfrmSelectCategory.h"

#include "ItemViewKeys.h"
#include "TInstrumentCatalogue.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

void AddCategoryNodes(QTreeWidget& tree, QTreeWidgetItem* parent, const QString& subject, int parentID, int selectID,
                      QSet<int>& visited)
{
  for (const TCategoryRow& row : TInstrumentCatalogue::Categories(subject, parentID)) {
    if (visited.contains(row.CategoryID))
      continue;
    visited.insert(row.CategoryID);
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
    node->setText(0, TfrmSelectCategory::NodeText(row.NO, row.Name, row.CategoryID));
    node->setData(0, Qt::UserRole, row.CategoryID);
    if (selectID > 0 && row.CategoryID == selectID)
      tree.setCurrentItem(node);
    AddCategoryNodes(tree, node, subject, row.CategoryID, selectID, visited);
  }
}

} // namespace

TfrmSelectCategory::TfrmSelectCategory(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("frmSelectCategory"));
  setWindowTitle(QStringLiteral("类别选择"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  lstCategory = new QTreeWidget(this);
  lstCategory->setObjectName(QStringLiteral("lstCategory"));
  lstCategory->setHeaderHidden(true);
  lstCategory->setIndentation(19);
  lstCategory->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstCategory->setExpandsOnDoubleClick(false);
  layout->addWidget(lstCategory, 1);
  // A choice without the double-click: 确定 chooses the selected node as the
  // double-click does, 取消 closes without a choice. The row is laid out, so
  // it shows whole whatever the font.
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(8, 6, 8, 8);
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setAutoDefault(false);
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, [this] { lstCategoryDblClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lstCategory, &QTreeWidget::itemDoubleClicked, this, [this] { lstCategoryDblClick(); });
  OnCurrentItemKeys(lstCategory, ReturnKeys(), [this] { lstCategoryDblClick(); });
  // A picker of one size, larger only when its font needs more: a window
  // manager draws a resize handle under a window that can be resized, a strip
  // that reads as a cut-off row.
  setFixedSize(QSize(278, 346).expandedTo(minimumSizeHint()));
}

QString TfrmSelectCategory::NodeText(const QString& NO, const QString& Name, int CategoryID)
{
  return NO + QLatin1Char('.') + Name + QStringLiteral(" [") + QString::number(CategoryID) + QLatin1Char(']');
}

void TfrmSelectCategory::FillCategoryTree(QTreeWidget& tree, const QString& Subject, int SelectID)
{
  tree.setUpdatesEnabled(false);
  tree.clear();
  tree.setCurrentItem(nullptr);
  QSet<int> visited;
  AddCategoryNodes(tree, nullptr, Subject, 0, SelectID, visited);
  tree.expandAll();
  if (QTreeWidgetItem* current = tree.currentItem())
    tree.scrollToItem(current);
  tree.setUpdatesEnabled(true);
}

void TfrmSelectCategory::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  FormShow();
}

void TfrmSelectCategory::FormShow()
{
  FChosen = false;
  FillCategoryTree(*lstCategory, FSubject, FCategoryID);
}

void TfrmSelectCategory::lstCategoryDblClick()
{
  // Choosing needs a selected node: an empty tree, or none selected yet, chooses nothing.
  QTreeWidgetItem* node = lstCategory->currentItem();
  if (!node || !node->isSelected())
    return;
  FChosen = true;
  FCategoryID = node->data(0, Qt::UserRole).toInt();
  accept();
}
