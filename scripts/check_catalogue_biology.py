#!/usr/bin/env python3
"""Checks the biology content of the built-in catalogue (database/data/*_biology.tsv).

Run from anywhere: python3 scripts/check_catalogue_biology.py
Exits with 1 and lists every problem found; prints "biology catalogue ok" otherwise.
"""
import os
import re
import sys

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'database', 'data')
problems = []


def fail(msg):
    problems.append(msg)


def read(name, columns):
    """Data rows of a file (comment lines skipped), each a list of fields."""
    path = os.path.join(DATA, name)
    raw = open(path, 'rb').read()
    if b'\r' in raw:
        fail(f'{name}: CR line ends')
    text = raw.decode('utf-8')
    if not text.startswith('# '):
        fail(f'{name}: no header line first')
    if not text.endswith('\n'):
        fail(f'{name}: last line has no line end')
    rows = []
    for n, line in enumerate(text.split('\n')[:-1], 1):
        if line.startswith('#'):
            continue
        if not line:
            fail(f'{name}:{n}: empty line')
            continue
        fields = line.split('\t')
        if len(fields) != columns:
            fail(f'{name}:{n}: {len(fields)} columns, expected {columns}')
            continue
        try:
            line.encode('gbk')
        except UnicodeEncodeError as e:
            fail(f'{name}:{n}: not GBK: {line[e.start:e.end]!r}')
        if '"' in line:
            fail(f'{name}:{n}: double quote')
        rows.append((n, fields))
    return rows


def no_backquote(name, n, fields, skip=()):
    for i, f in enumerate(fields):
        if i not in skip and '`' in f:
            fail(f'{name}:{n}: backquote in column {i + 1}')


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
    rows = read(name, 15)
    if len(rows) != len(grades):
        fail(f'{name}: {len(rows)} rows, expected {len(grades)}')
    for i, (n, f) in enumerate(rows):
        key = first_key + i
        instruments[key] = f
        no_backquote(name, n, f)
        grade, no, title, cat, spec, unit, qmin, qmax, req, e1, e2, e3, std, remark, cls = f
        if i < len(grades) and grade != str(grades[i]):
            fail(f'{name}:{n}: key {key} GradeID {grade}, expected {grades[i]}')
        if not title or not unit:
            fail(f'{name}:{n}: empty name or unit')
        if not re.fullmatch(r'\d{5}', no):
            fail(f'{name}:{n}: code {no!r} is not five digits')
        c = int(cat)
        if c == 0:
            if key != 27:
                fail(f'{name}:{n}: key {key} has CategoryID 0')
        elif c not in CATEGORY_CODES:
            fail(f'{name}:{n}: CategoryID {c} outside 1-49')
        elif not no.startswith(CATEGORY_CODES[c]):
            fail(f'{name}:{n}: code {no} does not begin with category code {CATEGORY_CODES[c]}')
        lo, hi = int(qmin), int(qmax)
        if not (0 <= lo <= hi <= 10000) or (lo == 0 and hi != 0):
            fail(f'{name}:{n}: quantities {lo}, {hi}')
        if any(v not in ('0', '1', '2') for v in (req, e1, e2, e3)):
            fail(f'{name}:{n}: Required/Elective values {req} {e1} {e2} {e3}')
        if cls and not re.fullmatch(r'[A-Z]\d{5}', cls):
            fail(f'{name}:{n}: classification code {cls!r}')
        if '(' in title or '（' in title:
            pass  # the builder leaves a parenthesised addition out of the keyword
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
            fail(f'supplementary {key}: expected {title} {lo}/{hi} Required 1, got {f[2]} {f[6]}/{f[7]} {f[8]}')
    elif f[6:12] != ['0'] * 6:
        fail(f'supplementary {key}: quantities, Required and Electives must be 0')

# Telling instrument rows.
TELLING = {
    30: ['2', '27001', '解剖器', '11', '7件', '套', '2', '2', '1', '0', '0', '0', '', '', 'J35008'],
}
for key, want in TELLING.items():
    if instruments.get(key) != want:
        fail(f'instrument {key}: {instruments.get(key)} != {want}')
if instruments.get(27, [None] * 4)[3] != '0':
    fail('instrument 27 must have CategoryID 0')

# Topics.
BOOK_TOPICS = {26: (70, 82), 27: (83, 89), 28: (90, 96), 29: (97, 101), 30: (102, 113), 31: (114, 121),
               32: (122, 130), 33: (131, 137)}
topics = {}
rows = read('topics_biology.tsv', 3)
if len(rows) != 68:
    fail(f'topics_biology.tsv: {len(rows)} rows, expected 68')
for i, (n, f) in enumerate(rows):
    key = 70 + i
    topics[key] = f
    no_backquote('topics_biology.tsv', n, f)
    book, title, abandon = f
    lo, hi = BOOK_TOPICS.get(int(book), (0, -1))
    if not lo <= key <= hi:
        fail(f'topics_biology.tsv:{n}: topic {key} of book {book} outside {lo}-{hi}')
    if abandon != '0':
        fail(f'topics_biology.tsv:{n}: biology topics are not abandoned')
    if not re.fullmatch(r'[0-9A-Za-z.]+ \S.*', title) or title != title.strip():
        fail(f'topics_biology.tsv:{n}: name {title!r} is not "number title"')

# Experiments.
BOOK_TERM = {28: 3, 29: 4, 30: 7, 31: 8}
rows = read('experiments_biology.tsv', 9)
if len(rows) != 37:
    fail(f'experiments_biology.tsv: {len(rows)} rows, expected 37')
types = {1: 0, 2: 0}
index = {}
for i, (n, f) in enumerate(rows):
    key = i + 1
    no_backquote('experiments_biology.tsv', n, f, skip=(7, 8))
    idx, typ, term, book, topic, title, content, inst, chem = f
    b, t, tp = int(book), int(term), int(typ)
    if b not in BOOK_TERM:
        fail(f'experiment {key}: book {b} outside 28-31')
        continue
    if t != BOOK_TERM[b]:
        fail(f'experiment {key}: term {t}, book {b} is taught in term {BOOK_TERM[b]}')
    if tp not in types:
        fail(f'experiment {key}: type {tp}')
        continue
    types[tp] += 1
    index[(b, tp)] = index.get((b, tp), 0) + 1
    if int(idx) != index[(b, tp)]:
        fail(f'experiment {key}: ExperimentIndex {idx}, expected {index[(b, tp)]}')
    lo, hi = BOOK_TOPICS[b]
    if not lo <= int(topic) <= hi or int(topic) > 121:
        fail(f'experiment {key}: topic {topic} not of book {b}')
    if not title or not re.fullmatch(r'P\d+(-\d+)?', content):
        fail(f'experiment {key}: title {title!r} / content {content!r}')
    grade = '2' if b <= 29 else '3'
    for column, text in (('Instrument', inst), ('Chemical', chem)):
        if not text:
            continue
        for item in text.split('`'):
            parts = item.split(' ', 3)
            if item == '192 支' and key == 15 and column == 'Instrument':
                parts = ['192', None, '支']
            elif len(parts) < 3 or not parts[1].isdigit() or item != item.strip() or '  ' in item:
                fail(f'experiment {key}: {column} item {item!r} malformed')
                continue
            k = int(parts[0]) if parts[0].isdigit() else 0
            if k not in instruments:
                fail(f'experiment {key}: {column} item {item!r}: no instrument {parts[0]}')
            elif instruments[k][0] != grade:
                fail(f'experiment {key}: {column} item {item!r}: GradeID {instruments[k][0]}, book needs {grade}')
            if not parts[2] or ' ' in parts[2]:
                fail(f'experiment {key}: {column} item {item!r}: unit')
if types != {1: 6, 2: 31}:
    fail(f'experiments: {types[1]} demonstration / {types[2]} group, expected 6 / 31')

# Telling experiment rows.
if rows:
    want = ['1', '2', '3', '28', '90', '观察蚯蚓', 'P9', '6 1 个`526 1 张`527 1 个', '528 0 条']
    if rows[0][1] != want:
        fail(f'experiment 1: {rows[0][1]} != {want}')
if len(rows) >= 15:
    f = rows[14][1]
    if f[5] != '观察DNA和RNA在细胞中的分布' or '192 支' not in f[7].split('`'):
        fail('experiment 15 must be 观察DNA和RNA在细胞中的分布 with the item "192 支"')
    if not (instruments.get(192) and instruments[192][0] == '3'):
        fail('instrument 192 must be a senior row')

if problems:
    print('\n'.join(problems))
    print(f'{len(problems)} problem(s)')
    sys.exit(1)
print('biology catalogue ok')
