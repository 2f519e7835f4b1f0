// The program's style: the tool bars' extension arrows it gives, drawn when
// first asked for, are the platform style's own, in either layout direction;
// its other pictures are the platform style's too.
#include "CaseName.h"
#include "TMainStyle.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QStyleOption>
#include <gtest/gtest.h>

namespace {

struct PictureCase {
  const char* name;
  QStyle::StandardPixmap picture;
  Qt::LayoutDirection direction;
};

using CasePrinter::PrintTo; // gtest prints a case as its name

class MainStyleTest : public ::testing::TestWithParam<PictureCase> {};

QImage Picture(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

TEST_P(MainStyleTest, GivesThePlatformStylesPicture)
{
  const PictureCase& c = GetParam();
  TMainStyle style;
  QStyleOption option;
  option.direction = c.direction;
  const QImage expected = Picture(style.baseStyle()->standardIcon(c.picture, &option));
  ASSERT_FALSE(expected.isNull());
  const QIcon icon = style.standardIcon(c.picture, &option);
  EXPECT_FALSE(icon.isNull());
  EXPECT_EQ(Picture(icon), expected);
}

const PictureCase pictureCases[] = {
    {"HorizontalExtension", QStyle::SP_ToolBarHorizontalExtensionButton, Qt::LeftToRight},
    {"HorizontalExtensionRightToLeft", QStyle::SP_ToolBarHorizontalExtensionButton, Qt::RightToLeft},
    {"VerticalExtension", QStyle::SP_ToolBarVerticalExtensionButton, Qt::LeftToRight},
    {"VerticalExtensionRightToLeft", QStyle::SP_ToolBarVerticalExtensionButton, Qt::RightToLeft},
    {"MediaPlay", QStyle::SP_MediaPlay, Qt::LeftToRight},
    {"ArrowBack", QStyle::SP_ArrowBack, Qt::RightToLeft},
};

INSTANTIATE_TEST_SUITE_P(Cases, MainStyleTest, ::testing::ValuesIn(pictureCases), CaseName());

// A right-to-left arrow is the mirror of the left-to-right one, so the
// direction cases above can tell them apart.
TEST(MainStyleDirectionTest, TheExtensionArrowsDifferByDirection)
{
  TMainStyle style;
  QStyleOption leftToRight, rightToLeft;
  leftToRight.direction = Qt::LeftToRight;
  rightToLeft.direction = Qt::RightToLeft;
  EXPECT_NE(Picture(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &leftToRight)),
            Picture(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft)));
}

} // namespace
