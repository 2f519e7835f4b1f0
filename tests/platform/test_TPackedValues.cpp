// A cached row's packed values read back as they were given: the same type
// and the same value for every kind the cache holds, NULLs, empty and long
// texts, blobs past the block's short form, and the rare variant of a type
// of its own; a value written into a packed row leaves the others as they were.
#include "CaseName.h"
#include "TPackedValues.h"

#include <QDate>
#include <gtest/gtest.h>
#include <limits>

namespace {

struct PackedCase {
  const char* name;
  TRecordValues values;
};

using CasePrinter::PrintTo;

QString LongText(int n)
{
  QString text;
  for (int i = 0; i < n; ++i)
    text += QChar(u'烧' + i % 50);
  return text;
}

const PackedCase PackedCases[] = {
    {"NoValues", {}},
    {"OnlyNulls", {QVariant(), QVariant(), QVariant()}},
    {"AStockRow",
     {QVariant(17), QVariant(2), QVariant(QStringLiteral("J000017")), QVariant(QStringLiteral("仪器名称17")),
      QVariant(301), QVariant(), QVariant(5.0), QVariant(2.5), QVariant(QStringLiteral("台")),
      QVariant(qint64(1) << 40), QVariant(true), QVariant(false)}},
    {"EmptyTexts", {QVariant(QString()), QVariant(QStringLiteral("")), QVariant(QStringLiteral("a"))}},
    {"NumbersAtTheirEdges",
     {QVariant(std::numeric_limits<int>::min()), QVariant(std::numeric_limits<qint64>::max()), QVariant(-0.0),
      QVariant(std::numeric_limits<double>::infinity()), QVariant(2461300.5)}},
    {"Blobs", {QVariant(QByteArray("\0\1\2", 3)), QVariant(QByteArray()), QVariant(QByteArray(70000, 'x'))}},
    {"TextsPastTheShortForm", {QVariant(LongText(40000)), QVariant(7), QVariant(LongText(3))}},
    {"AVariantOfItsOwnType", {QVariant(QDate(2026, 9, 1)), QVariant(1u), QVariant(QStringList{"a", "b"})}},
};

} // namespace

class PackedValuesTest : public ::testing::TestWithParam<PackedCase> {};

TEST_P(PackedValuesTest, ReadsBackWhatWasGiven)
{
  const TRecordValues& given = GetParam().values;
  const TPackedValues packed(given);
  ASSERT_EQ(packed.size(), given.size());
  for (size_t i = 0; i < given.size(); ++i) {
    SCOPED_TRACE(i);
    const QVariant read = packed.At(i);
    EXPECT_EQ(read.isValid(), given[i].isValid());
    EXPECT_EQ(read.typeId(), given[i].typeId());
    EXPECT_EQ(read, given[i]);
    EXPECT_EQ(packed.IsNull(i), !given[i].isValid());
  }
  EXPECT_FALSE(packed.At(given.size()).isValid()) << "past the end is NULL";
  EXPECT_EQ(packed.Unpack(), given);
  const TPackedValues copy = packed;
  EXPECT_EQ(copy.Unpack(), given);
  EXPECT_EQ(copy.BlockSize(), packed.BlockSize());
}

TEST_P(PackedValuesTest, WritingOneValueKeepsTheOthers)
{
  TRecordValues expected = GetParam().values;
  TPackedValues packed(expected);
  for (size_t i = 0; i < expected.size(); ++i) {
    const QVariant value = i % 2 ? QVariant(QStringLiteral("盘点%1").arg(i)) : QVariant();
    packed.Set(i, value);
    expected[i] = value;
    EXPECT_EQ(packed.Unpack(), expected) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PackedValuesTest, ::testing::ValuesIn(PackedCases), CaseName());

// A NULL given as a null pointer is the cache's NULL.
TEST(PackedValues, ANullPointerIsNull)
{
  const TPackedValues packed(TRecordValues{QVariant::fromValue(nullptr), QVariant(1)});
  EXPECT_TRUE(packed.IsNull(0));
  EXPECT_FALSE(packed.At(0).isValid());
  EXPECT_EQ(packed.At(1), QVariant(1));
}

// A stock row takes a block of a few hundred bytes, not a variant a field
// and an allocation a text.
TEST(PackedValues, AStockRowTakesLittleMoreThanItsBytes)
{
  TRecordValues row;
  for (int i = 0; i < 10; ++i)
    row.push_back(QVariant(i));
  for (int i = 0; i < 9; ++i)
    row.push_back(QVariant(QStringLiteral("规格功能说明第%1号").arg(i)));
  const TPackedValues packed(row);
  size_t bytes = 10 * sizeof(int);
  for (int i = 10; i < 19; ++i)
    bytes += size_t(row[size_t(i)].toString().size()) * 2;
  EXPECT_LE(packed.BlockSize(), bytes + 2 + 19 * 3);
}
