// The settings object on its own: what it reads, what a view's edits change,
// and the order of its signals around a write.
#include "TProgramSettings.h"

#include "CaseName.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// Reads the file through a QSettings of its own, not through the settings object under test. A key
// that the file lacks gives an empty string.
QString Written(const QString& fileName, const char* key)
{
  QSettings ini(fileName, QSettings::IniFormat);
  return ini.value(QStringLiteral("Global/") + QLatin1String(key)).toString();
}

// What a view hands in, and what the next write stores.
struct EditCase {
  const char* name;
  const char* port;
  const char* timeout;
  const char* templateName;
  // The members with a trailing underscore are the expected values. The ones above them are the
  // texts as typed.
  int port_;
  int timeout_;
  const char* template_;
};

using CasePrinter::PrintTo;

class SettingsEditTest : public ::testing::TestWithParam<EditCase> {};

} // namespace

TEST_P(SettingsEditTest, ANumberOfItsRangeReplacesTheValueAnythingElseKeepsIt)
{
  const EditCase& c = GetParam();
  QTemporaryDir dir;
  // The stored values 8080, 30 and Blue differ from the defaults 80, 60 and Default, so a kept
  // value cannot be mistaken for a default one.
  const QString ini = dir.filePath("Config.ini");
  QFile file(ini);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Global]\nPort=8080\nSessionTimeout=30\nTemplate=Blue\n");
  file.close();

  TProgramSettings settings;
  settings.Read(ini);
  settings.TakeEdits(QString::fromLatin1(c.port), QString::fromLatin1(c.timeout), QString::fromUtf8(c.templateName));
  EXPECT_EQ(settings.Values().Port, c.port_);
  EXPECT_EQ(settings.Values().SessionTimeout, c.timeout_);
  EXPECT_EQ(settings.Values().Template, QString::fromUtf8(c.template_));
}

// A port is taken from 1 to 65535 and a timeout from 0 to 2880, each judged alone: PortZero keeps
// port 8080 but still takes 15 minutes. Numbers are decimal unless marked with $ or 0x, so 010 is
// 10, while $1F91 is 4096 + 3840 + 144 + 1 = 8081. An empty template name keeps Blue.
INSTANTIATE_TEST_SUITE_P(
    Edits, SettingsEditTest,
    ::testing::Values(EditCase{"Plain", "8081", "15", "Default", 8081, 15, "Default"},
                      EditCase{"LowestOfTheRanges", "1", "0", "Default", 1, 0, "Default"},
                      EditCase{"HighestOfTheRanges", "65535", "2880", "Default", 65535, 2880, "Default"},
                      EditCase{"LeadingZeroIsNoOctalMark", "010", "017", "Default", 10, 17, "Default"},
                      EditCase{"Hexadecimal", "$1F91", "0x10", "Default", 8081, 16, "Default"},
                      EditCase{"PortZero", "0", "15", "Default", 8080, 15, "Default"},
                      EditCase{"PastTheRanges", "65536", "2881", "Default", 8080, 30, "Default"},
                      EditCase{"Negative", "-80", "-1", "Default", 8080, 30, "Default"},
                      EditCase{"NotANumber", "80a", "1 5", "Default", 8080, 30, "Default"},
                      EditCase{"Empty", "", "", "", 8080, 30, "Blue"}),
    CaseName());

TEST(TProgramSettings, ReadAndSetPortTellTheViews)
{
  QTemporaryDir dir;
  TProgramSettings settings;
  QSignalSpy changed(&settings, &TProgramSettings::Changed);
  settings.Read(dir.filePath("Config.ini")); // no file: the defaults
  // A read without a file still raises the signal once, so views show the defaults.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(settings.Values().Port, 80);
  EXPECT_EQ(settings.Values().SessionTimeout, 60);
  EXPECT_EQ(settings.Values().Template, "Default");
  settings.SetPort(8080);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(settings.Values().Port, 8080);
}

TEST(TProgramSettings, AWriteTakesTheViewsEditsFirst)
{
  QTemporaryDir dir;
  const QString ini = dir.filePath("Config.ini");
  TProgramSettings settings;
  settings.Read(ini);
  settings.SetActiveServer(1);
  QStringList order;
  // Write raises this signal while it runs, and the handler calls back into the same object. The
  // file must therefore hold the handler's values, while the active server, which no edit carries,
  // is stored as set before.
  QObject::connect(&settings, &TProgramSettings::EditsWanted, [&] {
    order << QStringLiteral("edits");
    settings.TakeEdits(QStringLiteral("9090"), QStringLiteral("5"), QStringLiteral("Green"));
  });
  ASSERT_TRUE(settings.Write(ini));
  // One entry means that one write asks for the edits once.
  EXPECT_EQ(order, QStringList({"edits"}));
  EXPECT_EQ(Written(ini, "Port"), "9090");
  EXPECT_EQ(Written(ini, "SessionTimeout"), "5");
  EXPECT_EQ(Written(ini, "Template"), "Green");
  EXPECT_EQ(Written(ini, "ActiveServer"), "1");
}

TEST(TProgramSettings, AFileThatCannotBeWrittenIsReported)
{
  QTemporaryDir dir;
  TProgramSettings settings;
  // A folder in the file's place.
  EXPECT_FALSE(settings.Write(dir.path()));
}
