// The program's font asks for no hinting exactly when the font configuration
// turns hinting off for the first of its families that is installed: a font
// the configuration only falls back to for a family does not answer for it.
// Each case runs over a configuration of its own that holds two of the
// DejaVu fonts, which every fontconfig install carries, and at most one rule.
#include "CaseName.h"
#include "TProgramFont.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct HintingCase {
  const char* name;
  QStringList families;
  const char* unhinted; // the family the configuration turns hinting off for; "*" every font, "" none
  bool hintingOff;
};

using CasePrinter::PrintTo; // gtest prints a case as its name

struct TConfigFree {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using TConfig = std::unique_ptr<FcConfig, TConfigFree>;

// The file of an installed family, from the machine's own configuration.
QByteArray InstalledFile(const char* family)
{
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  QByteArray file;
  FcChar8* name = nullptr;
  FcChar8* matched = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch &&
      qstrcmp(reinterpret_cast<const char*>(matched), family) == 0 &&
      FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch)
    file = reinterpret_cast<const char*>(name);
  if (match)
    FcPatternDestroy(match);
  return file;
}

class ProgramFontHintingTest : public ::testing::TestWithParam<HintingCase> {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(FcInit()); }
};

TEST_P(ProgramFontHintingTest, FollowsTheFirstInstalledFamily)
{
  const HintingCase& c = GetParam();
  const QByteArray sans = InstalledFile("DejaVu Sans");
  const QByteArray mono = InstalledFile("DejaVu Sans Mono");
  if (sans.isEmpty() || mono.isEmpty())
    GTEST_SKIP() << "the DejaVu fonts are not installed";

  TConfig config(FcConfigCreate());
  ASSERT_TRUE(config);
  QByteArray rule;
  if (*c.unhinted) {
    rule = "<match target=\"font\">";
    if (qstrcmp(c.unhinted, "*") != 0)
      rule += QByteArray("<test name=\"family\"><string>") + c.unhinted + "</string></test>";
    rule += "<edit name=\"hinting\" mode=\"assign\"><bool>false</bool></edit></match>";
  }
  const QByteArray xml = "<?xml version=\"1.0\"?><fontconfig>" + rule + "</fontconfig>";
  ASSERT_TRUE(FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(xml.constData()), FcTrue));
  ASSERT_TRUE(FcConfigBuildFonts(config.get()));
  ASSERT_TRUE(FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8*>(sans.constData())));
  ASSERT_TRUE(FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8*>(mono.constData())));

  EXPECT_EQ(TProgramFont::HintingOff(c.families, config.get()), c.hintingOff);
}

const HintingCase hintingCases[] = {
    {"TurnedOffForTheFamily", {QStringLiteral("DejaVu Sans")}, "DejaVu Sans", true},
    {"LeftOnForTheFamily", {QStringLiteral("DejaVu Sans")}, "", false},
    {"TurnedOffForAnotherFamily", {QStringLiteral("DejaVu Sans Mono")}, "DejaVu Sans", false},
    {"FamiliesNotInstalledAreSkipped",
     {QStringLiteral("No Such Family"), QStringLiteral("DejaVu Sans")},
     "DejaVu Sans",
     true},
    {"AnEarlierInstalledFamilyDecides",
     {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("DejaVu Sans")},
     "DejaVu Sans",
     false},
    {"AFallbackFontDoesNotAnswerForAFamily", {QStringLiteral("No Such Family")}, "*", false},
    {"MatchedWithoutRegardToCase", {QStringLiteral("dejavu sans")}, "DejaVu Sans", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProgramFontHintingTest, ::testing::ValuesIn(hintingCases), CaseName());

} // namespace
