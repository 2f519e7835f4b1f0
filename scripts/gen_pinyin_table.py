#!/usr/bin/env python3
"""Generates core/PinyinTable.inc, the index from GBK code to pinyin syllable.

Each GBK character gets the first Mandarin reading that Unihan gives it
(kMandarin, then the dictionary readings as fall-backs; tones removed,
u-umlaut written v), as a number in the syllable list of core/IMCode.cpp.
A few characters have a fixed reading (OVERRIDES): the entries that keywords
already stored in the catalogue rely on, among them everyday readings where
Unihan's first one is the rarer, and a character that deliberately has none.

GBK is decoded by glibc's iconv, the converter the program itself uses, so the
index agrees with the bytes the program looks up.

Needs Debian's unicode-data package (/usr/share/unicode/Unihan_Readings.txt.bz2).
Run from anywhere:  python3 scripts/gen_pinyin_table.py [--check]
With --check nothing is written: the exit status tells whether the committed
table is the one the readings give.
"""
import bz2
import ctypes
import ctypes.util
import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
CORE = os.path.normpath(os.path.join(HERE, "..", "core"))
UNIHAN = "/usr/share/unicode/Unihan_Readings.txt.bz2"

FIRST_LEAD, LAST_LEAD = 0x81, 0xFE
FIRST_TRAIL, LAST_TRAIL = 0x40, 0xFE
# Symbol rows (Greek and numbered symbols are handled apart by the program),
# the last lead byte and the unused trail byte 0x7F carry no syllable.
EMPTY_LEADS = set(range(0xA1, 0xAA)) | {0xFE}


def syllables():
    """The syllable list, read from the program's own source so both agree."""
    text = open(os.path.join(CORE, "IMCode.cpp"), encoding="utf-8").read()
    body = re.search(r"PinyinSyllables\[\] = \{(.*?)\};", text, re.S).group(1)
    names = re.findall(r'"([a-z]*)"', body)
    assert len(names) == 406 and names[0] == "", len(names)  # element 0 unused
    return names


# Character -> syllable, whatever Unihan says.
OVERRIDES = {
    "啊": "a",
    "中": "zhong",
    "国": "guo",
    "一": "yi",
    "行": "hang",
    "长": "zhang",
    "重": "zhong",
    "乐": "le",
    "桥": "qiao",
    "药": "yao",
    "驴": "lv",
    "女": "nv",
    "丂": "yu",
    "齄": "zha",
    "给": "",  # deliberately without syllable
}


def iconv_decoder():
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    libc.iconv.restype = ctypes.c_size_t
    libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                           ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
    cd = libc.iconv_open(b"UTF-32LE", b"GBK")
    if cd == ctypes.c_void_p(-1).value:
        sys.exit("glibc iconv offers no GBK")

    def decode(pair):
        libc.iconv(cd, None, None, None, None)
        inbuf = ctypes.create_string_buffer(pair, len(pair))
        outbuf = ctypes.create_string_buffer(16)
        inp = ctypes.c_char_p(ctypes.addressof(inbuf))
        outp = ctypes.c_char_p(ctypes.addressof(outbuf))
        inleft = ctypes.c_size_t(len(pair))
        outleft = ctypes.c_size_t(16)
        r = libc.iconv(cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft))
        if r == ctypes.c_size_t(-1).value or inleft.value != 0 or outleft.value != 12:
            return None
        return chr(int.from_bytes(outbuf.raw[:4], "little"))

    return decode


def plain(reading):
    """zhōng -> zhong, lǚ -> lv, ḿ -> m."""
    s = unicodedata.normalize("NFD", reading.lower())
    s = s.replace("u\u0308", "v")
    return "".join(c for c in s if not unicodedata.combining(c))


# Where kMandarin's reading is not in the syllable list (谁 shei), the
# dictionary readings follow as fall-backs (谁 shui), in this order.
FIELDS = ("kMandarin", "kXHC1983", "kHanyuPinyin")


def readings():
    found = {}
    with bz2.open(UNIHAN, "rt", encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 3 or parts[1] not in FIELDS:
                continue
            code, field, value = parts
            # Dictionary fields read "page.position:reading,reading ..."
            values = [v.split(":")[-1] for v in value.split()]
            values = [r for v in values for r in v.split(",")]
            found.setdefault(chr(int(code[2:], 16)), {})[field] = [plain(v) for v in values]
    return {ch: [r for field in FIELDS for r in fields.get(field, [])] for ch, fields in found.items()}


def main():
    check = "--check" in sys.argv[1:]
    if not os.path.exists(UNIHAN):
        # 77: the test runner's "skipped"; the readings are needed only to regenerate.
        print("%s missing (Debian package unicode-data)" % UNIHAN)
        sys.exit(77 if check else 1)
    names = syllables()
    number = {name: i for i, name in enumerate(names) if name}
    # Unihan writes lüe and nüe; the list holds them as lue and nue.
    number.setdefault("lve", number["lue"])
    number.setdefault("nve", number["nue"])
    table = readings()
    decode = iconv_decoder()

    rows = []
    unread = 0
    for lead in range(FIRST_LEAD, LAST_LEAD + 1):
        row = []
        for trail in range(FIRST_TRAIL, LAST_TRAIL + 1):
            n = 0
            ch = None if lead in EMPTY_LEADS or trail == 0x7F else decode(bytes([lead, trail]))
            if ch is not None:
                if ch in OVERRIDES:
                    n = number[OVERRIDES[ch]] if OVERRIDES[ch] else 0
                else:
                    for r in table.get(ch, []):
                        if r in number:
                            n = number[r]
                            break
                    else:
                        unread += ch in table
            row.append(n)
        rows.append(row)

    nonzero = sum(1 for row in rows for n in row if n)
    lines = ["// Generated by scripts/gen_pinyin_table.py from the Unihan readings; do not edit.\n",
             "// Rows: lead bytes 0x81..0xFE; columns: trail bytes 0x40..0xFE; values: syllable numbers.\n"]
    for lead, row in zip(range(FIRST_LEAD, LAST_LEAD + 1), rows):
        lines.append("/* %02X */ %s,\n" % (lead, ",".join(str(n) for n in row)))
    text = "".join(lines)
    out = os.path.join(CORE, "PinyinTable.inc")
    if check:
        # The build uses the committed table; this only confirms it is what the readings give.
        with open(out, encoding="ascii") as f:
            same = f.read() == text
        print("%s: %s" % (out, "reproduced" if same else "DIFFERS from the generated table"))
        sys.exit(0 if same else 1)
    with open(out, "w", encoding="ascii") as f:
        f.write(text)
    print("%s: %d characters with a syllable, %d readings outside the list" % (out, nonzero, unread))

if __name__ == "__main__":
    main()
