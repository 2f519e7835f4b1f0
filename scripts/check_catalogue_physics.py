#!/usr/bin/env python3
"""Checks the physics part of the built-in catalogue data (database/data/*_physics.tsv).

Every row becomes one INSERT and the first-run copy takes the keys as row positions,
so a miscounted block, an item key that names the wrong row or an item of the other
school grade would only show up later as wrong stock lists at a school.
Run from anywhere:
    python3 scripts/check_catalogue_physics.py
    python3 scripts/check_catalogue_physics.py OTHER_DATA_FOLDER
Prints "physics catalogue ok" and exits with 0 when every check passes; otherwise
prints every problem and exits with 1.  A standard instrument list that is not
there yet is reported, and the item keys that would point into it are not checked.
"""
import re
import sys

sys.dont_write_bytecode = True  # no cache folder beside the scripts
from catalogue_check_common import as_int, check_classification, check_quantities, fail, finish, items, \
    no_backquote, read_rows

# Files whose second line is a comment on the block and its keys.
OWN_FILES = {'topics_physics.tsv', 'supplementary_physics.tsv', 'experiments_physics.tsv',
             'instruments_physics_junior.tsv', 'instruments_physics_senior.tsv'}


def read_own(name, columns, required=True):
    return read_rows(name, columns, required, second_comment=name in OWN_FILES)


# Category tree: key -> code, and the keys that have children.
categories = {}
parents = set()
for where, f in read_own('categories_physics.tsv', 4) or []:
    key, parent, code, title = f
    categories[int(key)] = code
    if int(parent):
        parents.add(int(parent))
if len(categories) != 38:
    fail('categories_physics.tsv', '%d categories, expected 38' % len(categories))

# Instrument blocks of Instrument_Physics: file, first key, rows, grade of each row.
INSTRUMENT_FILES = [
    ('instruments_physics_junior.tsv', 1, [2] * 394, False),
    ('instruments_physics_senior.tsv', 395, [3] * 478, False),
    ('supplementary_physics.tsv', 873, [2] * 94 + [3] * 70, True),
]
CATEGORY_ZERO = set(range(73, 79)) | {928}
instruments = {}  # key -> fields
unchecked = []    # key ranges of files that are not there


def check_instruments(name, first, grades, required):
    rows = read_own(name, 15, required)
    if rows is None:
        unchecked.append(range(first, first + len(grades)))
        return
    if len(rows) != len(grades):
        fail(name, '%d rows, expected %d (keys %d-%d)' % (len(rows), len(grades), first, first + len(grades) - 1))
    supplementary = name.startswith('supplementary')
    for i, (where, f) in enumerate(rows):
        key = first + i
        where = '%s (key %d)' % (where, key)
        instruments[key] = f
        no_backquote(where, f)
        grade, code, title, cat, spec, unit, qmin, qmax, req, e1, e2, e3, std, remark, cls = f
        if i < len(grades) and grade != str(grades[i]):
            fail(where, 'GradeID %s, expected %d' % (grade, grades[i]))
        if not title or not unit:
            fail(where, 'empty name or unit')
        if not re.fullmatch(r'\d{5}', code):
            fail(where, 'code %r is not five digits' % code)
        c = as_int(where, cat, 0, 10 ** 4, 'CategoryID')
        if c == 0:
            if key not in CATEGORY_ZERO:
                fail(where, 'CategoryID 0 (only keys 73-78 and 928 stand under no category)')
        elif c is not None:
            if c not in categories:
                fail(where, 'CategoryID %d is no physics category' % c)
            elif not code.startswith(categories[c]):
                fail(where, 'code %s does not begin with the code %s of category %d' % (code, categories[c], c))
            elif supplementary and c in parents:
                fail(where, 'category %d has sub-categories; use a leaf' % c)
        if key in CATEGORY_ZERO and c != 0:
            fail(where, 'CategoryID must be 0')
        check_quantities(where, as_int(where, qmin, 0, 10000, 'QuantityMin'),
                         as_int(where, qmax, 0, 10000, 'QuantityMax'))
        if any(v not in ('0', '1', '2') for v in (req, e1, e2, e3)):
            fail(where, 'Required/Elective values %s %s %s %s' % (req, e1, e2, e3))
        check_classification(where, cls)
        if supplementary:
            want = ['25', '25', '1', '0', '0', '0'] if key == 874 else ['0'] * 6
            if f[6:12] != want:
                fail(where, 'quantities, Required, Electives %s, expected %s' % (' '.join(f[6:12]), ' '.join(want)))


for name, first, grades, required in INSTRUMENT_FILES:
    check_instruments(name, first, grades, required)


def expect_instrument(key, **fields):
    f = instruments.get(key)
    if f is None:
        if not any(key in r for r in unchecked):
            fail('instrument %d' % key, 'missing')
        return
    names = ['GradeID', 'NO', 'Name', 'CategoryID', 'Spec', 'Unit', 'QuantityMin', 'QuantityMax', 'Required',
             'Elective1', 'Elective2', 'Elective3', 'ExecutionStandardCode', 'Remark', 'ClassificationCode']
    for column, want in fields.items():
        got = f[names.index(column)]
        ok = want(got) if callable(want) else got == want
        if not ok:
            fail('instrument %d' % key, '%s is %r' % (column, got))


PROJECTOR = dict(NO='00001', Name='书写投影器', CategoryID='2', Spec='250mm×250mm', Unit='台', QuantityMin='1',
                 QuantityMax='1', Required='2', Elective1='0', Elective2='0', Elective3='0',
                 ExecutionStandardCode='JB/T 6830', Remark='', ClassificationCode='D00001')
expect_instrument(1, GradeID='2', **PROJECTOR)
expect_instrument(395, GradeID='3', **PROJECTOR)
expect_instrument(73, GradeID='2', NO='12001', Name='机械停表', CategoryID='0', Spec='0.1s', Unit='块',
                  QuantityMin='13', QuantityMax='25', Required='2', Elective1='0', Elective2='0', Elective3='0',
                  ExecutionStandardCode='QB/T 1534', Remark='', ClassificationCode='')
expect_instrument(306, Name=lambda s: s.startswith('烧杯'))
expect_instrument(874, Name='试管夹')
expect_instrument(875, Name='水', Unit='毫升')
expect_instrument(895, Unit='毫升')
expect_instrument(936, Unit='支')

# Topics: book -> (first key, last key); the physics topics are keys 138-282.
BOOK_TOPICS = {1: (138, 161), 2: (162, 179), 3: (180, 209), 4: (210, 221), 5: (222, 226), 11: (227, 242),
               12: (243, 253), 13: (254, 262), 14: (263, 278), 15: (279, 282)}
topics = {}
rows = read_own('topics_physics.tsv', 3) or []
if len(rows) != 145:
    fail('topics_physics.tsv', '%d rows, expected 145 (keys 138-282)' % len(rows))
for i, (where, f) in enumerate(rows):
    key = 138 + i
    where = '%s (topic %d)' % (where, key)
    book, title, abandon = f
    topics[key] = f
    if '`' in title:
        fail(where, 'backquote in the name')
    lo, hi = BOOK_TOPICS.get(int(book) if book.isdigit() else 0, (0, -1))
    if not lo <= key <= hi:
        fail(where, 'book %s has the topic keys %d-%d' % (book, lo, hi))
    if abandon != '0':
        fail(where, 'physics topics are not abandoned')
    if not re.fullmatch(r'[0-9A-Za-z.]+ \S.*', title):
        fail(where, 'name %r is not "number title"' % title)
for key, title in ((138, '0 科学之旅'), (241, 'A1 课题研究')):
    if key in topics and topics[key][1] != title:
        fail('topic %d' % key, 'is %r, expected %r' % (topics[key][1], title))
names_by_book = {}
for key, (book, title, _) in topics.items():
    if title in names_by_book.setdefault(book, set()):
        fail('topic %d' % key, 'name %r twice in book %s' % (title, book))
    names_by_book[book].add(title)

# Experiments: books 3-5, each taught in one term; items of the book's school grade.
BOOK_TERM = {3: 5, 4: 7, 5: 8}
BOOK_GRADE = {3: '2', 4: '3', 5: '3'}
rows = read_own('experiments_physics.tsv', 9)
if rows is not None and len(rows) != 73:
    fail('experiments_physics.tsv', '%d rows, expected 73' % len(rows))
rows = rows or []
types = {1: 0, 2: 0}
index = {}
titles = set()
for i, (where, f) in enumerate(rows):
    key = i + 1
    where = '%s (experiment %d)' % (where, key)
    no_backquote(where, f, range(7))
    idx, typ, term, book, topic, title, content, inst, chem = f
    b = as_int(where, book, 0, 10 ** 6, 'BookID')
    tp = as_int(where, typ, 0, 10 ** 6, 'TypeID')
    if b not in BOOK_TERM:
        fail(where, 'book %s is not one of 3-5' % book)
        continue
    if term != str(BOOK_TERM[b]):
        fail(where, 'term %s, book %d is taught in term %d' % (term, b, BOOK_TERM[b]))
    if tp not in types:
        fail(where, 'TypeID %s (1 demonstration, 2 group)' % typ)
        continue
    types[tp] += 1
    index[(b, tp)] = index.get((b, tp), 0) + 1
    if idx != str(index[(b, tp)]):
        fail(where, 'ExperimentIndex %s, expected %d' % (idx, index[(b, tp)]))
    lo, hi = BOOK_TOPICS[b]
    if not topic.isdigit() or not lo <= int(topic) <= hi:
        fail(where, 'topic %s is not of book %d (%d-%d)' % (topic, b, lo, hi))
    if not title:
        fail(where, 'empty title')
    if (b, title) in titles:
        fail(where, 'title %r twice in book %d' % (title, b))
    titles.add((b, title))
    m = re.fullmatch(r'P(\d+)(?:-(\d+))?', content)
    if not m or (m.group(2) and int(m.group(2)) <= int(m.group(1))):
        fail(where, 'content %r is not a page or a page range' % content)
    for column, text in (('Instrument', inst), ('Chemical', chem)):
        for item, k, unit in items(where, column, text):
            if k in instruments:
                if instruments[k][0] != BOOK_GRADE[b]:
                    fail(where, '%s item %r: instrument %d has GradeID %s, the book needs %s'
                         % (column, item, k, instruments[k][0], BOOK_GRADE[b]))
                if instruments[k][5] != unit:
                    fail(where, '%s item %r: unit differs from the unit %s of instrument %d (%s)'
                         % (column, item, instruments[k][5], k, instruments[k][2]))
            elif not any(k in r for r in unchecked):
                fail(where, '%s item %r: no instrument %d' % (column, item, k))
if rows and types != {1: 35, 2: 38}:
    fail('experiments_physics.tsv', '%d demonstration / %d group, expected 35 / 38' % (types[1], types[2]))
if len(rows) >= 2:
    want = ['2', '1', '5', '3', '180', '影响扩散快慢的主要因素', 'P4', '306 2 个`936 1 支',
            '895 0 毫升`875 0 毫升 热`875 0 毫升 凉']
    if rows[1][1] != want:
        fail('experiment 2', '%s, expected %s' % (rows[1][1], want))

sys.exit(finish('physics'))
