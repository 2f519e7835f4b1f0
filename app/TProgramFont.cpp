/*
 * Asks fontconfig which font it would give for a family, reads from the answer whether hinting is
 * off, and sets up a Qt font. HintingOff tries the families in order through Match and OfFamily.
 * Apply makes no query itself: the caller hands it the hinting answer.
 */
#include "TProgramFont.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {

struct TPatternFree {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using TPattern = std::unique_ptr<FcPattern, TPatternFree>;

// The font the configuration gives for family at the program's size, the
// way Qt asks for a font's settings.
TPattern Match(const QString& family, FcConfig* config)
{
  TPattern pattern(FcPatternCreate());
  if (!pattern)
    return nullptr;
  const QByteArray name = family.toUtf8();
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, TProgramFont::PixelSize);
  // The configuration's rules come before the defaults, which fill in what is still unset.
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  return TPattern(FcFontMatch(config, pattern.get(), &result));
}

// Whether the matched font is of the family asked for, not a fallback for it.
bool OfFamily(FcPattern* match, const QString& family)
{
  FcChar8* name = nullptr;
  // A font can carry several family names, such as one per language, so they are compared in turn.
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    if (QString::fromUtf8(reinterpret_cast<const char*>(name)).compare(family, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

} // namespace

QStringList TProgramFont::SchoolFamilies()
{
  return {QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")};
}

bool TProgramFont::HintingOff(const QStringList& families, _FcConfig* config)
{
  for (const QString& family : families) {
    const TPattern match = Match(family, config);
    if (!match || !OfFamily(match.get(), family))
      continue;
    // Stays true when the match says nothing about hinting.
    FcBool hinting = FcTrue;
    FcPatternGetBool(match.get(), FC_HINTING, 0, &hinting);
    return hinting == FcFalse;
  }
  return false;
}

void TProgramFont::Apply(QFont& font, bool hintingOff)
{
  // The font's own family is read before the new list replaces it, and comes last.
  font.setFamilies(SchoolFamilies() << font.family());
  font.setPixelSize(PixelSize);
  if (hintingOff)
    font.setHintingPreference(QFont::PreferNoHinting);
}
