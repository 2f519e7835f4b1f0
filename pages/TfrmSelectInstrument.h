#pragma once
// The instrument and chemical picker: the subject's category tree, the items
// of a category or of a search, one item's details, and the chosen items with
// quantity, unit and extra text. Saving builds the item list ("key quantity
// unit extra" joined by backquotes) that the experiment page stores.
#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TInstrumentCatalogue;
class TSearchBar;
struct TCatalogueItem;

class TfrmSelectInstrument : public QDialog {
  Q_OBJECT
public:
  explicit TfrmSelectInstrument(QWidget* parent = nullptr);
  ~TfrmSelectInstrument() override;

  void FormShow();
  void SearchItems();
  void ShowItemDetail(int key);
  void lstCategoryClick();
  void lstItemListBoxClick();
  void lstItemListBoxDblClick();
  void lstResultClick();
  void lstResultDblClick();
  void btnSearchClick() { SearchItems(); }
  void btnOKClick();
  void btnCancelClick();
  // Builds FResult from the chosen rows when FModified.
  void FormClose();

  // The chosen rows' item list, in their shown order.
  QString ResultText() const;
  // One item of the list: "key quantity unit extra".
  static QString ItemText(int key, const QString& quantity, const QString& unit, const QString& extra);
  // " NO.Name [CategoryID] [key] [Unit]"
  static QString ItemLine(const TCatalogueItem& item);
  // "NO.Name [key]"
  static QString ItemCaption(const TCatalogueItem& item);

  QString FKind;
  bool FUseStandard = false;
  QString FSubject;
  QString FSubjectCaption;
  QString FTitle;
  QString FItems;
  QString FGradeID;
  // The most GBK bytes the list may take (0: no limit).
  int maxBytes_ = 0;
  QString FResult;
  bool FModified = false;
  bool FSearching = false;

  QToolBar* tbTop;
  TSearchBar* SearchBar;
  QLabel* lblSearch;
  QLineEdit* txtSearch;
  QPushButton* btnSearch;
  QTreeWidget* lstCategory;
  QListWidget* lstItem;
  QTreeWidget* lstResult;
  QGroupBox* gbBottom;
  QPlainTextEdit* memDetail;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  void done(int r) override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  TInstrumentCatalogue Catalogue() const;
  int Grade() const;
  QTreeWidgetItem* ResultRow(int key) const;
  void AddResultRow(const TCatalogueItem& item, const QString& quantity, const QString& unit, const QString& extra);
  void ClearDetail();
  void FillItems(const QList<TCatalogueItem>& items);
  // Asks for quantity, unit and extra text until they can be stored; false when cancelled.
  bool AskQuantity(const TCatalogueItem& item, QString& quantity, QString& unit, QString& extra);
};
