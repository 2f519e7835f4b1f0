#!/usr/bin/env python3
"""Checks the biology content of the built-in catalogue (database/data/*_biology.tsv).

Run from anywhere:
    python3 scripts/check_catalogue_biology.py
    python3 scripts/check_catalogue_biology.py OTHER_DATA_FOLDER
Exits with 1 and lists every problem found; prints "biology catalogue ok" otherwise.
"""
import re
import sys

sys.dont_write_bytecode = True  # no cache folder beside the scripts
from catalogue_check_common import as_int, check_classification, check_quantities, fail, finish, items, \
    no_backquote, read_rows

# Category codes of the biology tree (keys 1-49), to check that item codes begin with them.
CATEGORY_CODES = {
    1: '0', 2: '00', 3: '01', 4: '02', 5: '03', 6: '1', 7: '11', 8: '13', 9: '16', 10: '2', 11: '27', 12: '3',
    13: '33', 14: '4', 15: '43', 16: '432', 17: '433', 18: '434', 19: '435', 20: '436', 21: '5', 22: '53',
    23: '530', 24: '533', 25: '6', 26: '60', 27: '61', 28: '62', 29: '63', 30: '64', 31: '7', 32: '70', 33: '72',
    34: '73', 35: '75', 36: '76', 37: '77', 38: '8', 39: '80', 40: '81', 41: '82', 42: '10', 43: '12', 44: '330',
    45: '331', 46: '332', 47: '333', 48: '430', 49: '431',
}

instruments = {}  # key -> fields


def check_instruments(name, first_key, grades):
    rows = read_rows(name, 15)
    if len(rows) != len(grades):
        fail(name, f'{len(rows)} rows, expected {len(grades)}')
    for i, (where, f) in enumerate(rows):
        key = first_key + i
        where = f'{where} (key {key})'
        instruments[key] = f
        no_backquote(where, f)
        grade, no, title, cat, spec, unit, qmin, qmax, req, e1, e2, e3, std, remark, cls = f
        if i < len(grades) and grade != str(grades[i]):
            fail(where, f'GradeID {grade}, expected {grades[i]}')
        if not title or not unit:
            fail(where, 'empty name or unit')
        if not re.fullmatch(r'\d{5}', no):
            fail(where, f'code {no!r} is not five digits')
        c = as_int(where, cat, 0, 49, 'CategoryID')
        if c == 0:
            if key != 27:
                fail(where, 'CategoryID 0')
        elif c is not None and c not in CATEGORY_CODES:
            fail(where, f'CategoryID {c} outside 1-49')
        elif c is not None and not no.startswith(CATEGORY_CODES[c]):
            fail(where, f'code {no} does not begin with category code {CATEGORY_CODES[c]}')
        check_quantities(where, as_int(where, qmin, 0, 10000, 'QuantityMin'),
                         as_int(where, qmax, 0, 10000, 'QuantityMax'))
        if any(v not in ('0', '1', '2') for v in (req, e1, e2, e3)):
            fail(where, f'Required/Elective values {req} {e1} {e2} {e3}')
        check_classification(where, cls)
    return rows


check_instruments('instruments_biology.tsv', 1, [2] * 150 + [3] * 301)
check_instruments('supplementary_biology.tsv', 452, [2] * 103 + [3] * 119)

SPECIAL = {462: ('解剖镊', '27', '27'), 474: ('平滑肌分离装片', '30', '60'), 475: ('运动神经元装片', '30', '60')}
for key in range(452, 674):
    f = instruments.get(key)
    if not f:
        continue
    if key in SPECIAL:
        title, lo, hi = SPECIAL[key]
        if (f[2], f[6], f[7], f[8], f[9], f[10], f[11]) != (title, lo, hi, '1', '0', '0', '0'):
            fail(f'supplementary {key}', f'expected {title} {lo}/{hi} Required 1, got {f[2]} {f[6]}/{f[7]} {f[8]}')
    elif f[6:12] != ['0'] * 6:
        fail(f'supplementary {key}', 'quantities, Required and Electives must be 0')

# Telling instrument rows.
TELLING = {
    30: ['2', '27001', '解剖器', '11', '7件', '套', '2', '2', '1', '0', '0', '0', '', '', 'J35008'],
}
for key, want in TELLING.items():
    if instruments.get(key) != want:
        fail(f'instrument {key}', f'{instruments.get(key)} != {want}')
if instruments.get(27, [None] * 4)[3] != '0':
    fail('instrument 27', 'must have CategoryID 0')

# Topics.
BOOK_TOPICS = {26: (70, 82), 27: (83, 89), 28: (90, 96), 29: (97, 101), 30: (102, 113), 31: (114, 121),
               32: (122, 130), 33: (131, 137)}
topics = {}
rows = read_rows('topics_biology.tsv', 3)
if len(rows) != 68:
    fail('topics_biology.tsv', f'{len(rows)} rows, expected 68')
for i, (where, f) in enumerate(rows):
    key = 70 + i
    topics[key] = f
    no_backquote(where, f)
    book, title, abandon = f
    lo, hi = BOOK_TOPICS.get(int(book) if book.isdigit() else 0, (0, -1))
    if not lo <= key <= hi:
        fail(where, f'topic {key} of book {book} outside {lo}-{hi}')
    if abandon != '0':
        fail(where, 'biology topics are not abandoned')
    if not re.fullmatch(r'[0-9A-Za-z.]+ \S.*', title):
        fail(where, f'name {title!r} is not "number title"')

# Experiments.
BOOK_TERM = {28: 3, 29: 4, 30: 7, 31: 8}
rows = read_rows('experiments_biology.tsv', 9)
if len(rows) != 37:
    fail('experiments_biology.tsv', f'{len(rows)} rows, expected 37')
types = {1: 0, 2: 0}
index = {}
for i, (where, f) in enumerate(rows):
    key = i + 1
    where = f'{where} (experiment {key})'
    no_backquote(where, f, range(7))
    idx, typ, term, book, topic, title, content, inst, chem = f
    b = as_int(where, book, 28, 31, 'BookID')
    t = as_int(where, term, 1, 8, 'TermID')
    tp = as_int(where, typ, 1, 2, 'TypeID')
    if b not in BOOK_TERM or tp not in types:
        continue
    if t != BOOK_TERM[b]:
        fail(where, f'term {t}, book {b} is taught in term {BOOK_TERM[b]}')
    types[tp] += 1
    index[(b, tp)] = index.get((b, tp), 0) + 1
    if idx != str(index[(b, tp)]):
        fail(where, f'ExperimentIndex {idx}, expected {index[(b, tp)]}')
    lo, hi = BOOK_TOPICS[b]
    if not topic.isdigit() or not lo <= int(topic) <= hi or int(topic) > 121:
        fail(where, f'topic {topic} not of book {b}')
    if not title or not re.fullmatch(r'P\d+(-\d+)?', content):
        fail(where, f'title {title!r} / content {content!r}')
    grade = '2' if b <= 29 else '3'
    for column, text in (('Instrument', inst), ('Chemical', chem)):
        # Experiment 15 names one instrument without a quantity, as it stands in the book.
        odd = {'192 支': (192, '支')} if key == 15 and column == 'Instrument' else {}
        for item, k, unit in items(where, column, text, odd):
            if k not in instruments:
                fail(where, f'{column} item {item!r}: no instrument {k}')
            elif instruments[k][0] != grade:
                fail(where, f'{column} item {item!r}: GradeID {instruments[k][0]}, book needs {grade}')
if types != {1: 6, 2: 31}:
    fail('experiments', f'{types[1]} demonstration / {types[2]} group, expected 6 / 31')

# Telling experiment rows.
if rows:
    want = ['1', '2', '3', '28', '90', '观察蚯蚓', 'P9', '6 1 个`526 1 张`527 1 个', '528 0 条']
    if rows[0][1] != want:
        fail('experiment 1', f'{rows[0][1]} != {want}')
if len(rows) >= 15:
    f = rows[14][1]
    if f[5] != '观察DNA和RNA在细胞中的分布' or '192 支' not in f[7].split('`'):
        fail('experiment 15', 'must be 观察DNA和RNA在细胞中的分布 with the item "192 支"')
    if not (instruments.get(192) and instruments[192][0] == '3'):
        fail('instrument 192', 'must be a senior row')

sys.exit(finish('biology'))
