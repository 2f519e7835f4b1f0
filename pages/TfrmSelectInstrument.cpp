/*
 * Lets the user build a list of instruments or chemicals with quantities and hands it back as one
 * string. The caller sets the subject, grade, kind and FItems first; showing the dialog runs
 * FormShow, which fills the category tree and turns FItems into result rows. A category click or a
 * search fills lstItem, and a double-click there asks for a quantity and adds a row. Any way of
 * closing passes through done, where FormClose writes FResult if FModified is set. The result rows
 * are themselves the working copy of the list, so ResultText reads it back from their cells.
 */
#include "TfrmSelectInstrument.h"

#include "DialogService.h"
#include "ElidedCaption.h"
#include "FieldSize.h"
#include "GbkCodec.h"
#include "Global.h"
#include "ItemList.h"
#include "ItemViewKeys.h"
#include "LikePattern.h"
#include "PlainToolTip.h"
#include "SharedState.h"
#include "TDialogFactory.h"
#include "TInstrumentCatalogue.h"
#include "TSearchBar.h"
#include "TfrmSelectCategory.h"
#include "VeltranoClass.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds the item's key on the lines of lstItem and on the result rows, so nothing has to parse it
// out of the shown text.
constexpr int KeyRole = Qt::UserRole;

// The order must match the header labels given to lstResult in the constructor.
enum TResultColumn { rcCaption, rcQuantity, rcUnit, rcSpec, rcExtra };

} // namespace

TfrmSelectInstrument::TfrmSelectInstrument(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("frmSelectInstrument"));
  setWindowTitle(QStringLiteral("仪器选择"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  resize(924, 578);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  tbTop = new QToolBar(this);
  tbTop->setObjectName(QStringLiteral("tbTop"));
  tbTop->setFixedHeight(25);
  SearchBar = new TSearchBar(tbTop);
  lblSearch = SearchBar->Label;
  txtSearch = SearchBar->Edit;
  btnSearch = SearchBar->Button;
  layout->addWidget(tbTop);

  auto* split = new QSplitter(Qt::Vertical, this);
  auto* top = new QSplitter(Qt::Horizontal, split);
  lstCategory = new QTreeWidget(top);
  lstCategory->setObjectName(QStringLiteral("lstCategory"));
  lstCategory->setHeaderHidden(true);
  lstCategory->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstItem = new QListWidget(top);
  lstItem->setObjectName(QStringLiteral("lstItem"));
  lstResult = new QTreeWidget(top);
  lstResult->setObjectName(QStringLiteral("lstResult"));
  lstResult->setRootIsDecorated(false);
  lstResult->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstResult->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("  数量"), QStringLiteral("  单位"),
                              QStringLiteral("      规格"), QStringLiteral("      附加")});
  // Rows are sorted by their text, so a caption starting "10." comes before one starting "2.";
  // ResultText follows this order.
  lstResult->setSortingEnabled(true);
  lstResult->sortByColumn(rcCaption, Qt::AscendingOrder);
  top->setSizes({210, 240, 474});
  gbBottom = new QGroupBox(split);
  gbBottom->setObjectName(QStringLiteral("gbBottom"));
  auto* detailLayout = new QVBoxLayout(gbBottom);
  memDetail = new QPlainTextEdit(gbBottom);
  memDetail->setObjectName(QStringLiteral("memDetail"));
  memDetail->setReadOnly(true);
  memDetail->setFocusPolicy(Qt::NoFocus);
  detailLayout->addWidget(memDetail);
  split->setSizes({398, 120});
  layout->addWidget(split, 1);

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel"));
  panel->setFixedHeight(60);
  auto* panelLayout = new QHBoxLayout(panel);
  btnOK = new QPushButton(QStringLiteral(" 保存"), panel);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setAutoDefault(false);
  btnCancel = new QPushButton(QStringLiteral(" 取消"), panel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Return that no focused widget takes presses Cancel, so saving needs a deliberate press of
  // btnOK.
  btnCancel->setDefault(true);
  panelLayout->addStretch(1);
  panelLayout->addWidget(btnOK);
  panelLayout->addWidget(btnCancel);
  panelLayout->addStretch(1);
  layout->addWidget(panel);

  connect(SearchBar, &TSearchBar::Search, this, &TfrmSelectInstrument::SearchItems);
  connect(lstCategory, &QTreeWidget::itemClicked, this, [this] { lstCategoryClick(); });
  connect(lstItem, &QListWidget::itemClicked, this, [this] { lstItemListBoxClick(); });
  connect(lstItem, &QListWidget::itemDoubleClicked, this, [this] { lstItemListBoxDblClick(); });
  connect(lstResult, &QTreeWidget::itemClicked, this, [this] { lstResultClick(); });
  connect(lstResult, &QTreeWidget::itemDoubleClicked, this, [this] { lstResultDblClick(); });
  // Return acts as the double-click in both lists, and so does not fall through to the default
  // Cancel button.
  OnCurrentItemKeys(lstItem, ReturnKeys(), [this] { lstItemListBoxDblClick(); });
  OnCurrentItemKeys(lstResult, ReturnKeys(), [this] { lstResultDblClick(); });
  connect(btnOK, &QPushButton::clicked, this, &TfrmSelectInstrument::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmSelectInstrument::btnCancelClick);
}

TfrmSelectInstrument::~TfrmSelectInstrument() = default;

// Built anew for each call from the current fields, so a changed FSubject or FUseStandard counts
// from the next query on.
TInstrumentCatalogue TfrmSelectInstrument::Catalogue() const { return TInstrumentCatalogue(FSubject, FUseStandard); }

// An empty or non-numeric FGradeID gives 0.
int TfrmSelectInstrument::Grade() const { return FGradeID.trimmed().toInt(); }

QString TfrmSelectInstrument::ItemCaption(const TCatalogueItem& item)
{
  return item.NO + QLatin1Char('.') + item.Name + QStringLiteral(" [") + QString::number(item.ID) + QLatin1Char(']');
}

QString TfrmSelectInstrument::ItemLine(const TCatalogueItem& item)
{
  return QLatin1Char(' ') + item.NO + QLatin1Char('.') + item.Name + QStringLiteral(" [") +
         QString::number(item.CategoryID) + QStringLiteral("] [") + QString::number(item.ID) + QStringLiteral("] [") +
         item.Unit + QLatin1Char(']');
}

void TfrmSelectInstrument::showEvent(QShowEvent* event)
{
  // FormShow reads the caller's fields, so they must be set before the dialog is shown. As an
  // example of the centring, a main window of 1000 by 700 at the origin has its centre at (499,
  // 349) and this dialog of 924 by 578 at (461, 288), which puts it at (38, 61).
  QDialog::showEvent(event);
  // It has no owner, yet it opens over the middle of the main window.
  if (QWidget* main = DialogFactory().Owner)
    move(main->geometry().center() - rect().center());
  FormShow();
}

void TfrmSelectInstrument::FormShow()
{
  // With FModified cleared, closing without a change leaves FResult as the caller had it.
  FSearching = false;
  FModified = false;
  const QString kind =
      FKind == QLatin1String("Chemical") ? QStringLiteral("药品材料选择") : QStringLiteral("仪器用品选择");
  const QString title = FTitle.isEmpty() ? QString() : QStringLiteral("【") + FTitle + QStringLiteral("】");
  setWindowTitle(SchoolTypeName(Grade()) + FSubjectCaption + QStringLiteral("实验") + title + kind);
  // Key 0 selects no category, so lstItem waits for a click or a search.
  TfrmSelectCategory::FillCategoryTree(*lstCategory, FSubject, 0);
  lstResult->clear();
  const TInstrumentCatalogue catalogue = Catalogue();
  for (const TItemListEntry& entry : ParseItemList(FItems)) {
    // An entry whose key is no item key, or is not found in the catalogue, gets no row and so is
    // absent from what ResultText builds. Quantity, unit and extra text come from the stored
    // entry; caption and specification come from the catalogue.
    if (!IsItemKey(entry.Key))
      continue;
    if (const auto item = catalogue.Item(entry.Key.toInt()))
      AddResultRow(*item, entry.Quantity, entry.Unit, entry.Extra);
  }
}

void TfrmSelectInstrument::AddResultRow(const TCatalogueItem& item, const QString& quantity, const QString& unit,
                                        const QString& extra)
{
  // The cells are filled before the row joins the sorted tree, which then owns it.
  auto* row = new QTreeWidgetItem;
  row->setText(rcCaption, ItemCaption(item));
  row->setText(rcQuantity, quantity);
  // The key sits on the quantity column, not the first one; ResultRow, ResultText and
  // lstResultClick all read it there.
  row->setData(rcQuantity, KeyRole, item.ID);
  row->setTextAlignment(rcQuantity, Qt::AlignCenter);
  row->setText(rcUnit, unit);
  row->setTextAlignment(rcUnit, Qt::AlignCenter);
  row->setText(rcSpec, item.Spec);
  row->setText(rcExtra, extra);
  lstResult->addTopLevelItem(row);
}

// Finds the row already holding this key, or null; lstItemListBoxDblClick uses it to refuse a
// second row for one item.
QTreeWidgetItem* TfrmSelectInstrument::ResultRow(int key) const
{
  for (int i = 0; i < lstResult->topLevelItemCount(); ++i)
    if (lstResult->topLevelItem(i)->data(rcQuantity, KeyRole).toInt() == key)
      return lstResult->topLevelItem(i);
  return nullptr;
}

void TfrmSelectInstrument::ClearDetail()
{
  SetElidedTitle(gbBottom, QString());
  memDetail->clear();
}

// Appends to lstItem, so callers clear the list first. The list owns the new lines.
void TfrmSelectInstrument::FillItems(const QList<TCatalogueItem>& items)
{
  for (const TCatalogueItem& item : items) {
    auto* line = new QListWidgetItem(ItemLine(item), lstItem);
    line->setData(KeyRole, item.ID);
  }
}

void TfrmSelectInstrument::lstCategoryClick()
{
  ClearDetail();
  QTreeWidgetItem* node = lstCategory->currentItem();
  // A category with children lists nothing and leaves the present items standing; just the leaves
  // are queried.
  if (!node || node->childCount() > 0)
    return;
  lstItem->clear();
  FillItems(Catalogue().CategoryItems(Grade(), node->data(0, Qt::UserRole).toInt()));
}

void TfrmSelectInstrument::SearchItems()
{
  // A call that arrives while a search is running is dropped. The guard below resets the flag on
  // return and on an exception alike.
  if (FSearching)
    return;
  FSearching = true;
  const auto done = qScopeGuard([this] { FSearching = false; });
  lstItem->clear();
  ClearDetail();
  // The list is already empty here, so a blank search text simply clears it. The selected category
  // plays no part in the search.
  const QString text = TrimBlanks(txtSearch->text());
  if (!text.isEmpty())
    FillItems(Catalogue().SearchItems(Grade(), LikeContains(text)));
}

void TfrmSelectInstrument::ShowItemDetail(int key)
{
  const auto item = Catalogue().Item(key);
  // An unknown key leaves the details of the previous item in place.
  if (!item)
    return;
  SetElidedTitle(gbBottom, ItemCaption(*item));
  lstItem->setToolTip(PlainToolTip(item->Spec));
  // Limits 0 and 0 give "适量 个", 5 and 5 give "5 个", 2 and 5 give "2~5 个". A minimum of 0 with a
  // maximum of 5 matches no case, so the quantity stays empty and its line is left out below.
  QString quantity;
  if (item->QuantityMin == 0 && item->QuantityMax == 0)
    quantity = QStringLiteral("适量 ") + item->Unit;
  else if (item->QuantityMin > 0 && item->QuantityMin == item->QuantityMax)
    quantity = QString::number(item->QuantityMin) + QLatin1Char(' ') + item->Unit;
  else if (item->QuantityMin > 0)
    quantity = QString::number(item->QuantityMin) + QLatin1Char('~') + QString::number(item->QuantityMax) +
               QLatin1Char(' ') + item->Unit;
  QString text;
  for (const auto& [label, value] :
       {std::pair{QStringLiteral("【规格功能】"), item->Spec}, std::pair{QStringLiteral("【数量单位】"), quantity},
        std::pair{QStringLiteral("【分类代码】"), item->ClassificationCode},
        std::pair{QStringLiteral("【执行标准】"), item->ExecutionStandardCode},
        std::pair{QStringLiteral("【备注事项】"), item->Remark}})
    if (!value.isEmpty())
      text += label + value + QStringLiteral("\r\n");
  memDetail->setPlainText(text);
}

void TfrmSelectInstrument::lstItemListBoxClick()
{
  if (QListWidgetItem* line = lstItem->currentItem())
    ShowItemDetail(line->data(KeyRole).toInt());
}

void TfrmSelectInstrument::lstResultClick()
{
  if (QTreeWidgetItem* row = lstResult->currentItem())
    ShowItemDetail(row->data(rcQuantity, KeyRole).toInt());
}

// The answer is split at ASCII commas: "3, 个, a,b" gives quantity "3", unit "个" and extra text
// "a,b". The three results count only when this returns true, since unit and extra are written
// before the checks.
bool TfrmSelectInstrument::AskQuantity(const TCatalogueItem& item, QString& quantity, QString& unit, QString& extra)
{
  const QString caption = QStringLiteral("请输入数量") +
                          (item.Unit.isEmpty() ? QString() : QStringLiteral(" 【") + item.Unit + QStringLiteral("】"));
  const QString prompt = item.NO + QLatin1Char('.') + item.Name;
  // Declared outside the loop, so after a refusal the user corrects the text just typed instead of
  // starting over.
  QString answer = (FKind == QLatin1String("Chemical") ? QStringLiteral("0,") : QStringLiteral("1,")) + item.Unit;
  for (;;) {
    if (!Dialogs()->InputQuery(caption, prompt, answer))
      return false;
    const QString text = TrimBlanks(answer);
    const QStringList parts = text.split(QLatin1Char(','));
    const QString number = TrimBlanks(parts.value(0));
    // Blanks around the unit and the extra text cannot be kept in the list.
    unit = TrimBlanks(parts.value(1));
    extra = TrimBlanks(parts.mid(2).join(QLatin1Char(',')));
    bool whole = true;
    // An empty number counts as 0. "1.5" or a number too large for int clears whole and is
    // refused.
    const int value = number.isEmpty() ? 0 : number.toInt(&whole);
    if (!whole || value < 0) {
      MsgDialog(QStringLiteral("数量必须是整数。"), TMsgDlgType::mtWarning);
      continue;
    }
    // A backquote ends an item and a blank ends the unit: either would change the list.
    if (unit.contains(QLatin1Char('`')) || extra.contains(QLatin1Char('`'))) {
      MsgDialog(QStringLiteral("单位和附加说明不能包含字符“`”。"), TMsgDlgType::mtWarning);
      continue;
    }
    // The extra text may hold blanks because it stands last in ItemText; the unit has a field
    // after it.
    if (unit.contains(QLatin1Char(' '))) {
      MsgDialog(QStringLiteral("单位不能包含空格。"), TMsgDlgType::mtWarning);
      continue;
    }
    // Written from the parsed value, so "007" is stored as "7".
    quantity = QString::number(value);
    return true;
  }
}

void TfrmSelectInstrument::lstItemListBoxDblClick()
{
  QListWidgetItem* line = lstItem->currentItem();
  if (!line)
    return;
  const auto item = Catalogue().Item(line->data(KeyRole).toInt());
  if (!item)
    return;
  // Tested before the question, so the user is not asked for a quantity that would then be
  // refused.
  if (QTreeWidgetItem* row = ResultRow(item->ID)) {
    MsgDialog(QStringLiteral("【") + item->NO + QLatin1Char('.') + item->Name + QStringLiteral("】已经配置为 ") +
                  row->text(rcQuantity) + QLatin1Char(' ') + item->Unit + QStringLiteral("，可以删除后重设。"),
              TMsgDlgType::mtWarning);
    return;
  }
  QString quantity, unit, extra;
  if (!AskQuantity(*item, quantity, unit, extra))
    return;
  if (maxBytes_ > 0) {
    // The list is stored whole or not at all: an item that would not fit stays out.
    const QString list = ResultText();
    const QString added = ItemText(item->ID, quantity, unit, extra);
    // Counts the joining backquote unless the list is empty. A Chinese character takes two bytes
    // in GBK: "7 2 个 " is 7 bytes, so added to a list of 40 it makes 48, and a limit of 45 refuses
    // it.
    const qsizetype length = Gbk::Length(list.isEmpty() ? added : list + QLatin1Char('`') + added);
    if (length > maxBytes_) {
      const QString field =
          FKind == QLatin1String("Chemical") ? QStringLiteral("药品材料") : QStringLiteral("仪器用品");
      MsgDialog(QStringLiteral("【") + item->NO + QLatin1Char('.') + item->Name + QStringLiteral("】加不进去：") +
                    FieldSizeText(field, maxBytes_) + QStringLiteral("，加入后为%1个字节。").arg(length),
                TMsgDlgType::mtWarning);
      return;
    }
  }
  AddResultRow(*item, quantity, unit, extra);
  FModified = true;
}

void TfrmSelectInstrument::lstResultDblClick()
{
  QTreeWidgetItem* row = lstResult->currentItem();
  if (!row)
    return;
  if (MsgDialog(QStringLiteral("是否移除【") + row->text(rcCaption) + QStringLiteral("】？"),
                TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo) != TModalResult::mrYes)
    return;
  // Deleting the item also takes it out of the tree.
  delete row;
  FModified = true;
}

void TfrmSelectInstrument::btnOKClick() { accept(); }

void TfrmSelectInstrument::btnCancelClick()
{
  // Must come before reject, which leads to done and FormClose; with the flag still set, the
  // discarded changes would be written to FResult.
  FModified = false;
  reject();
}

QString TfrmSelectInstrument::ItemText(int key, const QString& quantity, const QString& unit, const QString& extra)
{
  // All three blanks are written even when a part is empty, so key 7, quantity 2, unit "个" and no
  // extra text give "7 2 个 " with a blank at the end.
  return QString::number(key) + QLatin1Char(' ') + quantity + QLatin1Char(' ') + unit + QLatin1Char(' ') + extra;
}

QString TfrmSelectInstrument::ResultText() const
{
  QStringList items;
  for (int i = 0; i < lstResult->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = lstResult->topLevelItem(i);
    items << ItemText(row->data(rcQuantity, KeyRole).toInt(), row->text(rcQuantity), row->text(rcUnit),
                      row->text(rcExtra));
  }
  return items.join(QLatin1Char('`'));
}

void TfrmSelectInstrument::FormClose()
{
  // Removing all rows gives an empty FResult with FModified set, which tells an emptied list from
  // an untouched one.
  if (FModified)
    FResult = ResultText();
}

void TfrmSelectInstrument::done(int r)
{
  // Runs before the base call, so FResult is ready when the dialog reports that it has finished.
  FormClose();
  QDialog::done(r);
}
