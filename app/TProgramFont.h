#pragma once
// The program's font: the school's Chinese fonts first, whichever is there,
// then the platform's own, at the pixel size the forms are laid out for.
#include <QFont>
#include <QStringList>

struct _FcConfig;

class TProgramFont {
public:
  static constexpr int PixelSize = 12;

  // The school's fonts, in the order they are preferred.
  static QStringList SchoolFamilies();
  // Whether the font configuration turns hinting off for the first of these
  // families that is installed, at the program's size. Qt follows
  // fontconfig's hint style but not its hinting switch, with which a font's
  // package turns hinting off for a font drawn better without it (WenQuanYi
  // Micro Hei's does). Hinted, every thread's first text also pays FreeType's
  // auto-hinter set-up over the whole font. Needs fontconfig set up (FcInit);
  // safe on any thread. config: null for the current configuration.
  static bool HintingOff(const QStringList& families, _FcConfig* config = nullptr);
  // Makes font the program's font: the school's families before its own, the
  // program's size, and no hinting when hintingOff.
  static void Apply(QFont& font, bool hintingOff);
};
