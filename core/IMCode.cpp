#include "IMCode.h"

#include "GbkCodec.h"

#include <QList>
#include <array>
#include <cstdint>

namespace {

// Syllables by number; element 0 is unused and 394 is empty. The order is the
// one the character index was made against, not the alphabet's (ji at 92,
// qiao at 127, yao at 220); u-umlaut is written v.
const char* const PinyinSyllables[] = {
    "",                                                                                         // 0
    "a",     "ai",     "an",     "ang",   "ao",   "ba",    "bai",   "ban",   "bang",  "bao",    // 1-10
    "bei",   "ben",    "beng",   "bi",    "bian", "biao",  "bie",   "bin",   "bing",  "bo",     // 11-20
    "bu",    "ca",     "cai",    "can",   "cang", "cao",   "ce",    "ceng",  "cha",   "chai",   // 21-30
    "chan",  "chang",  "chao",   "che",   "chen", "cheng", "chi",   "chong", "chou",  "chu",    // 31-40
    "chuai", "chuan",  "chuang", "chui",  "chun", "chuo",  "ci",    "cong",  "cou",   "cu",     // 41-50
    "cuan",  "cui",    "cun",    "cuo",   "da",   "dai",   "dan",   "dang",  "dao",   "de",     // 51-60
    "deng",  "di",     "dian",   "diao",  "die",  "ding",  "diu",   "dong",  "dou",   "du",     // 61-70
    "duan",  "dui",    "dun",    "duo",   "e",    "en",    "er",    "fa",    "fan",   "fang",   // 71-80
    "fei",   "fen",    "feng",   "fu",    "fou",  "ga",    "gai",   "gan",   "gang",  "gao",    // 81-90
    "ge",    "ji",     "gen",    "geng",  "gong", "gou",   "gu",    "gua",   "guai",  "guan",   // 91-100
    "guang", "gui",    "gun",    "guo",   "ha",   "hai",   "han",   "hang",  "hao",   "he",     // 101-110
    "hei",   "hen",    "heng",   "hong",  "hou",  "hu",    "hua",   "huai",  "huan",  "huang",  // 111-120
    "hui",   "hun",    "huo",    "jia",   "jian", "jiang", "qiao",  "jiao",  "jie",   "jin",    // 121-130
    "jing",  "jiong",  "jiu",    "ju",    "juan", "jue",   "jun",   "ka",    "kai",   "kan",    // 131-140
    "kang",  "kao",    "ke",     "ken",   "keng", "kong",  "kou",   "ku",    "kua",   "kuai",   // 141-150
    "kuan",  "kuang",  "kui",    "kun",   "kuo",  "la",    "lai",   "lan",   "lang",  "lao",    // 151-160
    "le",    "lei",    "leng",   "li",    "lia",  "lian",  "liang", "liao",  "lie",   "lin",    // 161-170
    "ling",  "liu",    "long",   "lou",   "lu",   "luan",  "lue",   "lun",   "luo",   "ma",     // 171-180
    "mai",   "man",    "mang",   "mao",   "me",   "mei",   "men",   "meng",  "mi",    "mian",   // 181-190
    "miao",  "mie",    "min",    "ming",  "miu",  "mo",    "mou",   "mu",    "na",    "nai",    // 191-200
    "nan",   "nang",   "nao",    "ne",    "nei",  "nen",   "neng",  "ni",    "nian",  "niang",  // 201-210
    "niao",  "nie",    "nin",    "ning",  "niu",  "nong",  "nu",    "nuan",  "nue",   "yao",    // 211-220
    "nuo",   "o",      "ou",     "pa",    "pai",  "pan",   "pang",  "pao",   "pei",   "pen",    // 221-230
    "peng",  "pi",     "pian",   "piao",  "pie",  "pin",   "ping",  "po",    "pou",   "pu",     // 231-240
    "qi",    "qia",    "qian",   "qiang", "qie",  "qin",   "qing",  "qiong", "qiu",   "qu",     // 241-250
    "quan",  "que",    "qun",    "ran",   "rang", "rao",   "re",    "ren",   "reng",  "ri",     // 251-260
    "rong",  "rou",    "ru",     "ruan",  "rui",  "run",   "ruo",   "sa",    "sai",   "san",    // 261-270
    "sang",  "sao",    "se",     "sen",   "seng", "sha",   "shai",  "shan",  "shang", "shao",   // 271-280
    "she",   "shen",   "sheng",  "shi",   "shou", "shu",   "shua",  "shuai", "shuan", "shuang", // 281-290
    "shui",  "shun",   "shuo",   "si",    "song", "sou",   "su",    "suan",  "sui",   "sun",    // 291-300
    "suo",   "ta",     "tai",    "tan",   "tang", "tao",   "te",    "teng",  "ti",    "tian",   // 301-310
    "tiao",  "tie",    "ting",   "tong",  "tou",  "tu",    "tuan",  "tui",   "tun",   "tuo",    // 311-320
    "wa",    "wai",    "wan",    "wang",  "wei",  "wen",   "weng",  "wo",    "wu",    "xi",     // 321-330
    "xia",   "xian",   "xiang",  "xiao",  "xie",  "xin",   "xing",  "xiong", "xiu",   "xu",     // 331-340
    "xuan",  "xue",    "xun",    "ya",    "yan",  "yang",  "ye",    "yi",    "yin",   "ying",   // 341-350
    "yo",    "yong",   "you",    "yu",    "yuan", "yue",   "yun",   "za",    "zai",   "zan",    // 351-360
    "zang",  "zao",    "ze",     "zei",   "zen",  "zeng",  "zha",   "zhai",  "zhan",  "zhang",  // 361-370
    "zhao",  "zhe",    "zhen",   "zheng", "zhi",  "zhong", "zhou",  "zhu",   "zhua",  "zhuai",  // 371-380
    "zhuan", "zhuang", "zhui",   "zhun",  "zhuo", "zi",    "zong",  "zou",   "zu",    "zuan",   // 381-390
    "zui",   "zun",    "zuo",    "",      "ei",   "m",     "n",     "dia",   "cen",   "nou",    // 391-400
    "jv",    "qv",     "xv",     "lv",    "nv",                                                 // 401-405
};
static_assert(sizeof PinyinSyllables / sizeof PinyinSyllables[0] == 406);

constexpr int FirstLead = 0x81, LastLead = 0xFE;
constexpr int FirstTrail = 0x40, LastTrail = 0xFE;
constexpr int Columns = LastTrail - FirstTrail + 1;

// Generated by scripts/gen_pinyin_table.py.
const std::uint16_t PinyinIndex[(LastLead - FirstLead + 1) * Columns] = {
#include "PinyinTable.inc"
};

// Greek letters of lead byte 0xA6, capitals and small letters alike.
const char* const GreekLetters[24] = {"a", "b", "g", "d", "e", "z", "e", "th", "i",  "k",  "l",  "m",
                                      "n", "x", "o", "p", "r", "s", "t", "u",  "ph", "kh", "ps", "o"};

bool IsAsciiAlnum(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The number of a numbered symbol of lead byte 0xA2 (circled, parenthesised,
// dotted and Roman numerals), 0 for a trail byte without one.
int NumberedSymbol(int trail)
{
  struct Run {
    int first, last;
  };
  static constexpr Run Runs[] = {{0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8}, {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC}};
  for (const Run& r : Runs)
    if (trail >= r.first && trail <= r.last)
      return trail - r.first + 1;
  return 0;
}

// The piece one double-byte character adds; `known` tells whether it had a reading.
QString DoubleBytePiece(int lead, int trail, int flags, bool& known)
{
  known = true;
  if (lead == 0xA2) {
    // From trail 0xA1 on the row is the numbered symbols'; a gap between
    // their runs gives nothing, not an unknown character.
    if (trail >= 0xA1) {
      const int n = NumberedSymbol(trail);
      return n ? QString::number(n) : QString();
    }
  } else if (lead == 0xA3) {
    // Full-width ASCII: the sign it stands for.
    const int c = (trail - 128) & 0xFF;
    if (c < 0x80 && (IsAsciiAlnum(c) || (flags & PinyinKeepOthers)))
      return QString(QChar(c));
    // A full-width sign dropped without PinyinKeepOthers still has a reading.
    return {};
  } else if (lead == 0xA6) {
    if (trail >= 0xA1 && trail <= 0xB8)
      return QString::fromLatin1(GreekLetters[trail - 0xA1]);
    if (trail >= 0xC1 && trail <= 0xD8)
      return QString::fromLatin1(GreekLetters[trail - 0xC1]);
  } else if (const int n = PinyinIndexEntry(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail))) {
    const QString syllable = QString::fromLatin1(PinyinSyllables[n]);
    return (flags & PinyinFull) ? syllable : syllable.left(1);
  }
  known = false;
  return {};
}

} // namespace

int PinyinIndexEntry(unsigned char lead, unsigned char trail)
{
  if (lead < FirstLead || lead > LastLead || trail < FirstTrail || trail > LastTrail)
    return 0;
  return PinyinIndex[(lead - FirstLead) * Columns + (trail - FirstTrail)];
}

QString GetPinyin(const QString& Text, int Flags, int MaxLength)
{
  QString result;
  if (Flags < 0 || MaxLength <= 0)
    return result;
  // Character by character rather than over the whole GBK text: a character
  // that GBK cannot hold then stays one unknown character instead of becoming
  // a "?" that would read as an ASCII sign.
  for (const char32_t ch : Text.toUcs4()) {
    if (ch < 0x80) {
      if (IsAsciiAlnum(static_cast<int>(ch)) || (Flags & PinyinKeepOthers))
        result += QChar(static_cast<char16_t>(ch));
    } else {
      const QByteArray gbk = Gbk::EncodeChar(ch);
      // A single byte above 0x7F is no ASCII sign; keywords keep ASCII only.
      if (gbk.size() == 2) {
        bool known = false;
        result += DoubleBytePiece(static_cast<unsigned char>(gbk[0]), static_cast<unsigned char>(gbk[1]), Flags, known);
        if (!known && (Flags & PinyinMarkUnknown))
          result += u'?';
      } else if (gbk.isEmpty() && (Flags & PinyinMarkUnknown)) {
        result += u'?';
      }
    }
    if (result.size() >= MaxLength)
      break;
  }
  return result.left(MaxLength).toLower();
}

QString InstrumentKeyword(const QString& name, int maxLength)
{
  QString bare;
  int depth = 0;
  for (const QChar c : name) {
    if (c == u'(' || c == u'（') {
      ++depth;
    } else if ((c == u')' || c == u'）') && depth > 0) {
      --depth;
    } else if (depth == 0) {
      bare += c;
    }
  }
  return GetPinyin(bare.trimmed(), PinyinKeepOthers, maxLength);
}
