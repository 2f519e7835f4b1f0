#!/usr/bin/env python3
"""Checks the chemistry part of the built-in catalogue data before it is committed.

The builder turns every row into one INSERT and the first-run copy relies on the
keys being row positions, so a miscounted block or a dangling item key would only
show up as wrong stock lists at a school.  Run from anywhere:
    python3 scripts/check_catalogue_chemistry.py
    python3 scripts/check_catalogue_chemistry.py OTHER_DATA_FOLDER
Prints "chemistry catalogue ok" and exits with 0 when every check passes; otherwise
prints every problem and exits with 1.
Instrument files have 18 columns: GradeID, NO, Name, CategoryID, Spec, Unit,
QuantityMin, QuantityMax, Required, Elective1..Elective6, ExecutionStandardCode,
Remark, ClassificationCode (the builder adds the KeyWord itself).
"""
import re
import sys

sys.dont_write_bytecode = True  # no cache folder beside the scripts
from catalogue_check_common import as_int, check_classification, check_quantities, fail, finish, items as item_list, \
    no_backquote, read_rows

# Chemistry category tree: key -> code.  Keys with children may not hold items.
CATEGORIES = {
    1: '0', 2: '00', 3: '01', 4: '02', 5: '03', 6: '04',
    7: '1', 8: '11', 9: '12', 10: '13', 11: '15', 12: '16',
    13: '2', 14: '26', 15: '3', 16: '32', 17: '4', 18: '42',
    19: '5', 20: '52', 21: '520', 22: '521', 23: '522', 24: '523', 45: '524',
    25: '6', 26: '60', 27: '61', 28: '62', 29: '63', 30: '64',
    31: '7', 32: '70', 33: '71', 34: '72', 35: '73', 36: '74', 37: '75', 38: '76', 39: '77',
    40: '8', 41: '80', 42: '81', 43: '82', 44: '83',
}
PARENTS = {1, 7, 13, 15, 17, 19, 20, 25, 31, 40}

# Book -> (grade, first topic key, last topic key, term)
BOOKS = {16: (2, 1, 17, 5), 17: (2, 18, 28, 6), 18: (3, 29, 38, 7), 19: (3, 39, 49, 8),
         20: (3, 50, 59, None), 21: (3, 60, 69, None)}
ABANDONED = {7: '4.1 爱护水资源', 10: '4.4 化学式与化学价', 17: '实验活动3 燃烧的条件'}

def check_instruments(rows, first_key, grades, supplementary):
    items = {}
    for offset, (where, f) in enumerate(rows):
        key = first_key + offset
        where = '%s (key %d)' % (where, key)
        no_backquote(where, f)
        grade = as_int(where, f[0], 2, 3, 'GradeID')
        if grade is not None and grade != grades(offset):
            fail(where, 'GradeID %d, expected %d' % (grade, grades(offset)))
        code, name = f[1], f[2]
        if not name:
            fail(where, 'empty Name')
        cat = as_int(where, f[3], 1, 45, 'CategoryID')
        if cat is not None and cat in CATEGORIES:
            if cat in PARENTS:
                fail(where, 'CategoryID %d has children; items go to a child' % cat)
            if not (re.fullmatch(r'\d{5}', code) and code.startswith(CATEGORIES[cat])):
                fail(where, 'NO %r does not begin with category code %s' % (code, CATEGORIES[cat]))
        if not f[5]:
            fail(where, 'empty Unit')
        qmin = as_int(where, f[6], 0, 20000, 'QuantityMin')
        qmax = as_int(where, f[7], 0, 20000, 'QuantityMax')
        check_quantities(where, qmin, qmax)
        flags = [as_int(where, v, 0, 2, 'Required/Elective') for v in f[8:15]]
        check_classification(where, f[17])
        if supplementary and (qmin or qmax or any(flags)):
            fail(where, 'supplementary rows carry no quantities, Required or Electives')
        items[key] = (grade, name, f)
    return items


def check_item_list(where, text, items, grade, column):
    for item, key, unit in item_list(where, column, text):
        if key not in items:
            fail(where, '%s item key %d does not exist' % (column, key))
        elif items[key][0] != grade:
            fail(where, '%s item key %d (%s) has GradeID %s, book needs %d'
                 % (column, key, items[key][1], items[key][0], grade))


def main():
    junior = read_rows('instruments_chemistry_junior.tsv', 18)
    senior = read_rows('instruments_chemistry_senior.tsv', 18)
    supp = read_rows('supplementary_chemistry.tsv', 18)
    topics = read_rows('topics_chemistry.tsv', 3)
    exps = read_rows('experiments_chemistry.tsv', 9)

    for name, rows, count in (('junior instruments', junior, 298), ('senior instruments', senior, 433),
                              ('supplementary', supp, 192), ('topics', topics, 69),
                              ('experiments', exps, 138)):
        if len(rows) != count:
            fail(name, '%d rows, expected %d' % (len(rows), count))

    items = {}
    items.update(check_instruments(junior, 1, lambda i: 2, False))
    items.update(check_instruments(senior, 299, lambda i: 3, False))
    items.update(check_instruments(supp, 732, lambda i: 2 if i < 106 else 3, True))

    def row(key):
        return items.get(key, (None, None, ['?'] * 18))[2]

    # Rows other parts of the system and its tests rely on.
    telling = {
        99: ['2', '61001', '试管', '27', 'φ12mm×70mm', '支', '250', '500', '1', '0', '0', '0', '0', '0', '0',
             'QB/T 2561', '', 'L10101'],
        632: ['3', '71003', '碳酸氢钠', '33', '工业', '克', '2000', '2000', '1', '0', '0', '0', '0', '0', '0',
              '', '', 'H00103'],
    }
    for key, want in telling.items():
        if row(key) != want:
            fail('key %d' % key, 'is %r, expected %r' % (row(key), want))
    for key in range(459, 465):
        r = row(key)
        if r[0] != '3' or r[1] != '61001' or r[2] != '试管':
            fail('key %d' % key, 'is not a senior test tube row with code 61001')
    specs = {row(k)[4] for k in range(459, 465)}
    if len(specs) != 6:
        fail('keys 459-464', 'the six senior test tubes need six different sizes')
    if sum(1 for k in range(1, 299) if row(k)[1] == '61001') != 1:
        fail('junior instruments', 'code 61001 must stand in exactly one junior row (key 99)')
    r = row(732)
    if (r[0], r[1], r[2], r[3], r[5]) != ('2', '03801', '铁架台(带铁夹、铁圈)', '5', '套'):
        fail('key 732', 'is %r, expected 铁架台(带铁夹、铁圈) 03801 category 5 unit 套' % (r[:6],))

    # Topics.
    topic_book = {}
    for n, (where, f) in enumerate(topics, 1):
        book = as_int(where, f[0], 16, 21, 'BookID')
        if book in BOOKS and not BOOKS[book][1] <= n <= BOOKS[book][2]:
            fail(where, 'topic key %d does not belong to book %d' % (n, book))
        if not re.fullmatch(r'\S+ \S.*', f[1]) or '`' in f[1]:
            fail(where, 'Name %r is not "number title"' % f[1])
        abandon = as_int(where, f[2], 0, 1, 'Abandon')
        if (abandon == 1) != (n in ABANDONED):
            fail(where, 'Abandon %s wrong for topic %d' % (f[2], n))
        if n in ABANDONED and f[1] != ABANDONED[n]:
            fail(where, 'topic %d must be %s' % (n, ABANDONED[n]))
        topic_book[n] = (book, abandon)

    # Experiments.
    counters = {}
    types = {1: 0, 2: 0}
    for n, (where, f) in enumerate(exps, 1):
        where = '%s (experiment %d)' % (where, n)
        index = as_int(where, f[0], 1, 200, 'ExperimentIndex')
        etype = as_int(where, f[1], 1, 2, 'TypeID')
        term = as_int(where, f[2], 5, 8, 'TermID')
        book = as_int(where, f[3], 16, 19, 'BookID')
        topic = as_int(where, f[4], 1, 49, 'TopicID')
        title, content = f[5], f[6]
        if etype in types:
            types[etype] += 1
        if book in BOOKS:
            grade, low, high, book_term = BOOKS[book]
            if term != book_term:
                fail(where, 'TermID %s, book %d is taught in term %d' % (term, book, book_term))
            if topic is not None and not low <= topic <= high:
                fail(where, 'TopicID %d is not a topic of book %d' % (topic, book))
            if topic in topic_book and topic_book[topic][1] == 1:
                fail(where, 'TopicID %d is abandoned' % topic)
            counters[(book, etype)] = counters.get((book, etype), 0) + 1
            if index != counters[(book, etype)]:
                fail(where, 'ExperimentIndex %s, expected %d' % (index, counters[(book, etype)]))
            for column, text in (('Instrument', f[7]), ('Chemical', f[8])):
                check_item_list(where, text, items, grade, column)
        if not re.fullmatch(r'\[[^\]`]+\] \S.*', title) or '`' in title:
            fail(where, 'Title %r lacks the bracketed experiment number' % title)
        if not re.fullmatch(r'P\d+(-\d+)?', content):
            fail(where, 'Content %r is not a page' % content)
    if types != {1: 95, 2: 43}:
        fail('experiments', '%d demonstrations / %d group experiments, expected 95 / 43' % (types[1], types[2]))
    if exps:
        want = ['1', '1', '5', '16', '1', '[实验1-1-1] 水的沸腾', 'P6',
                '118 1 个`99 1 支`732 1 套`733 1 片`735 1 块`734 1 盒', '736 0 毫升']
        if exps[0][1] != want:
            fail('experiment 1', 'is %r, expected %r' % (exps[0][1], want))

    return finish('chemistry')


if __name__ == '__main__':
    sys.exit(main())
