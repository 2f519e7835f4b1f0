// The record grid's own cell painter draws a plain cell pixel for pixel as Qt's
// styled delegate does (background, selection, colours, fonts, vertical
// alignment, margins, elision, clipping), and leaves every other cell to Qt.
#include "CaseName.h"
#include "RecordCellDelegate.h"
#include "RecordGridView.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

namespace {

struct CellCase {
  const char* name;
  QString text = QString();
  int width = 120;              // of the case's column
  QString family = QString();   // empty: the application's font
  int pointSize = 0;            // 0: the font's own
  bool unhinted = false;        // as the program draws its font
  bool bold = false;            // through the model's font role
  QColor foreground = QColor(); // through the model's colour roles
  QColor background = QColor();
  Qt::Alignment alignment = Qt::Alignment(); // none: the view's own
  Qt::TextElideMode elide = Qt::ElideRight;
  bool enabled = true;
  int rowHeight = 0; // 0: the view's own
  bool wrap = true;  // as a table view wraps by default
  QString styleSheet = QString();
  bool plain = true; // drawn by the grid's painter
};

using CasePrinter::PrintTo;

const QString Long = QStringLiteral("铁架台烧杯漏斗量筒酒精灯温度计天平电流表 Beaker-250ml");

const std::vector<CellCase> Cases = {
    {.name = "Latin", .text = "Beaker 250 ml"},
    {.name = "Chinese", .text = "烧杯酒精灯"},
    {.name = "Mixed", .text = "规格12 个 ml"},
    {.name = "WrappedAndElided", .text = Long},
    {.name = "WrappedLatinAndElided", .text = "Beaker with a spout 250 ml"},
    {.name = "ElidedAtTheEnd", .text = Long, .wrap = false},
    {.name = "ElidedInTheMiddle", .text = Long, .elide = Qt::ElideMiddle, .wrap = false},
    {.name = "ElidedAtTheStart", .text = Long, .elide = Qt::ElideLeft, .wrap = false},
    {.name = "JustFits", .text = "ABCDEFGHIJ", .width = 0},
    {.name = "Empty", .text = ""},
    {.name = "Spaces", .text = "  两个空格  "},
    {.name = "Tab", .text = "A\tB"},
    {.name = "ProgramFont",
     .text = "铁架台 Default 80",
     .family = "WenQuanYi Micro Hei",
     .pointSize = 9,
     .unhinted = true},
    {.name = "ProgramFontElided",
     .text = Long,
     .family = "WenQuanYi Micro Hei",
     .pointSize = 9,
     .unhinted = true,
     .wrap = false},
    {.name = "Bold", .text = "粗体 Bold", .bold = true},
    {.name = "Coloured", .text = "红色 red", .foreground = Qt::red, .background = QColor(230, 240, 255)},
    {.name = "Top", .text = "上 top", .alignment = Qt::AlignLeft | Qt::AlignTop, .rowHeight = 40},
    {.name = "Bottom", .text = "下 bottom", .alignment = Qt::AlignLeft | Qt::AlignBottom, .rowHeight = 40},
    {.name = "TallerThanTheRow", .text = "高 tall", .pointSize = 30, .rowHeight = 14},
    {.name = "Disabled", .text = "禁用 off", .enabled = false},
    {.name = "Centred", .text = "2026-09-08", .alignment = Qt::AlignCenter},
    {.name = "CentredChinese", .text = "星期二", .alignment = Qt::AlignCenter},
    {.name = "CentredOddSpace", .text = "第1周", .width = 61, .alignment = Qt::AlignCenter},
    {.name = "CentredElided", .text = Long, .alignment = Qt::AlignCenter, .wrap = false},
    {.name = "CentredWrappedAndElided", .text = Long, .alignment = Qt::AlignCenter},
    {.name = "CentredProgramFont",
     .text = "化学实验室一",
     .width = 75,
     .family = "WenQuanYi Micro Hei",
     .pointSize = 9,
     .unhinted = true,
     .alignment = Qt::AlignCenter},
    {.name = "Right", .text = "12.5", .alignment = Qt::AlignRight | Qt::AlignVCenter},
    {.name = "RightElided", .text = Long, .alignment = Qt::AlignRight | Qt::AlignVCenter, .wrap = false},
    {.name = "CentredTop", .text = "上 top", .alignment = Qt::AlignHCenter | Qt::AlignTop, .rowHeight = 40},
    {.name = "JustifiedIsQts", .text = "两端 justified", .alignment = Qt::AlignJustify | Qt::AlignVCenter, .plain = false},
    {.name = "TwoLinesAreQts", .text = "一\n二", .rowHeight = 40, .plain = false},
    {.name = "StyleSheetIsQts",
     .text = "样式 sheet",
     .styleSheet = "QTableView::item { padding: 6px; }",
     .plain = false},
};

// A table view whose cell options a test can read.
class View : public QTableView {
public:
  // The option a delegate paints the cell with, filled from the model.
  QStyleOptionViewItem OptionOf(const QModelIndex& index)
  {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    struct Filler : QStyledItemDelegate {
      using QStyledItemDelegate::initStyleOption;
    } filler;
    filler.initStyleOption(&option, index);
    return option;
  }
};

// The pixels of the view drawn by our painter that differ from the view drawn
// by Qt's; where some do, the two pictures are saved.
int DifferingPixels(QTableView& view, QStyledItemDelegate& qts, RecordCellDelegate& ours, const QString& name)
{
  view.setItemDelegate(&qts);
  const QImage expected = view.grab().toImage();
  view.setItemDelegate(&ours);
  const QImage drawn = view.grab().toImage();
  view.setItemDelegate(nullptr);
  if (drawn.size() != expected.size())
    return -1;
  int differ = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x)
      differ += drawn.pixel(x, y) != expected.pixel(x, y);
  if (differ > 0) {
    const QString base = QDir::temp().filePath(QStringLiteral("cell-%1").arg(name));
    expected.save(base + "-qt.png");
    drawn.save(base + "-ours.png");
  }
  return differ;
}

const std::string PicturesAt = "pixels that differ; the two pictures are in " + QDir::tempPath().toStdString();

class RecordCellDelegateTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(RecordCellDelegateTest, DrawsACellAsQtDoes)
{
  const CellCase& c = GetParam();
  QStandardItemModel model(5, 3);
  for (int row = 0; row < model.rowCount(); ++row) {
    auto* item = new QStandardItem(c.text);
    if (c.bold) {
      QFont bold;
      bold.setBold(true);
      item->setFont(bold);
    }
    if (c.foreground.isValid())
      item->setForeground(c.foreground);
    if (c.background.isValid())
      item->setBackground(c.background);
    if (c.alignment)
      item->setTextAlignment(c.alignment);
    model.setItem(row, 1, item);
    model.setItem(row, 0, new QStandardItem(QStringLiteral("%1").arg(row)));
    model.setItem(row, 2, new QStandardItem(QStringLiteral("右 %1").arg(row)));
  }

  View view;
  view.setModel(&model);
  view.setAlternatingRowColors(true);
  view.setTextElideMode(c.elide);
  view.setWordWrap(c.wrap);
  view.setStyleSheet(c.styleSheet);
  if (!c.family.isEmpty() || c.pointSize > 0 || c.unhinted) {
    QFont font = view.font();
    if (!c.family.isEmpty())
      font.setFamily(c.family);
    if (c.pointSize > 0)
      font.setPointSize(c.pointSize);
    if (c.unhinted)
      font.setHintingPreference(QFont::PreferNoHinting);
    view.setFont(font);
  }
  const int width = c.width > 0 ? c.width : QFontMetrics(view.font()).horizontalAdvance(c.text) + 6;
  view.setColumnWidth(1, width);
  if (c.rowHeight > 0) {
    view.verticalHeader()->setMinimumSectionSize(1);
    view.verticalHeader()->setDefaultSectionSize(c.rowHeight);
  }
  view.resize(width + 260, 260);
  view.setEnabled(c.enabled);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // Two rows selected, and the current cell (Qt's own frame) in another.
  view.setCurrentIndex(model.index(4, 1));
  view.selectionModel()->select(model.index(1, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  view.selectionModel()->select(model.index(2, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);

  QStyledItemDelegate qts;
  RecordCellDelegate ours;
  EXPECT_EQ(RecordCellDelegate::IsPlain(view.OptionOf(model.index(0, 1))), c.plain);
  EXPECT_EQ(DifferingPixels(view, qts, ours, c.name), 0) << PicturesAt;
}

INSTANTIATE_TEST_SUITE_P(Cells, RecordCellDelegateTest, ::testing::ValuesIn(Cases), CaseName());

// Shows the model's two columns, each the given width.
void ShowTwoColumns(View& view, QStandardItemModel& model, int width)
{
  view.setModel(&model);
  view.setColumnWidth(0, width);
  view.setColumnWidth(1, width);
  view.resize(2 * width + 100, 200);
  view.show();
}

// The painter keeps the layouts of the texts it drew: a text drawn again in
// another width or font is laid out afresh, not drawn from the kept layout.
TEST(RecordCellDelegateKept, ATextInAnotherWidthOrFontIsLaidOutAfresh)
{
  QStandardItemModel model(4, 2);
  for (int row = 0; row < model.rowCount(); ++row) {
    model.setItem(row, 0, new QStandardItem(Long));
    model.setItem(row, 1, new QStandardItem(Long));
  }
  View view;
  view.setWordWrap(false);
  ShowTwoColumns(view, model, 400);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QStyledItemDelegate qts;
  RecordCellDelegate ours;
  EXPECT_EQ(DifferingPixels(view, qts, ours, "Kept-Wide"), 0) << PicturesAt;
  view.setColumnWidth(1, 90);
  EXPECT_EQ(DifferingPixels(view, qts, ours, "Kept-Narrow"), 0) << PicturesAt;
  QFont larger = view.font();
  larger.setPointSize(larger.pointSize() + 4);
  view.setFont(larger);
  EXPECT_EQ(DifferingPixels(view, qts, ours, "Kept-Larger"), 0) << PicturesAt;
  view.setTextElideMode(Qt::ElideMiddle);
  EXPECT_EQ(DifferingPixels(view, qts, ours, "Kept-Middle"), 0) << PicturesAt;
}

// The same text left-aligned in one column and centred in another of the
// same width is laid out for each.
TEST(RecordCellDelegateKept, ATextInAnotherAlignmentIsLaidOutAfresh)
{
  QStandardItemModel model(4, 2);
  for (int row = 0; row < model.rowCount(); ++row) {
    model.setItem(row, 0, new QStandardItem(QStringLiteral("烧杯 250 ml")));
    auto* centred = new QStandardItem(QStringLiteral("烧杯 250 ml"));
    centred->setTextAlignment(Qt::AlignCenter);
    model.setItem(row, 1, centred);
  }
  View view;
  ShowTwoColumns(view, model, 200);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QStyledItemDelegate qts;
  RecordCellDelegate ours;
  EXPECT_EQ(DifferingPixels(view, qts, ours, "Kept-Centred"), 0) << PicturesAt;
}

TEST(RecordGridViewCells, PlainCellsAreDrawnByTheGridsPainter)
{
  RecordGridView view;
  EXPECT_NE(qobject_cast<RecordCellDelegate*>(view.itemDelegate()), nullptr);
}

} // namespace
