#pragma once
// The category picker: the instrument categories of one subject as a tree
// ("1.测量 [7]"), the row's current category selected; a double-click on a
// node, or 确定 with a node selected, chooses it and closes the dialog; 取消
// closes it without a choice.
#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmSelectCategory : public QDialog {
  Q_OBJECT
public:
  explicit TfrmSelectCategory(QWidget* parent = nullptr);

  // Fills a tree with the subject's categories, children under their parents at
  // any depth; the node whose key is SelectID becomes the current one. A key met
  // twice (a ParentID cycle in a damaged file) is not followed again.
  static void FillCategoryTree(QTreeWidget& tree, const QString& Subject, int SelectID);
  // "NO.Name [CategoryID]"
  static QString NodeText(const QString& NO, const QString& Name, int CategoryID);

  void FormShow();
  void lstCategoryDblClick();

  QString FSubject;
  int FCategoryID = 0;
  bool FChosen = false;

  QTreeWidget* lstCategory;
  QPushButton* btnOK;
  QPushButton* btnCancel;

protected:
  void showEvent(QShowEvent* event) override;
};
