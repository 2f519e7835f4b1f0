"""What every catalogue checker reads and checks the same way.

A data file is UTF-8 with LF line ends, a "# " header naming its columns, then
tab-separated rows; every row must be encodable in GBK (the bytes the program
hands on) and may hold no double quote (the builder writes each row into an
INSERT between double quotes).  The checkers collect every problem rather than
stopping at the first, so one run lists all that needs mending.
"""
import os
import re
import sys

DATA = (sys.argv[1] if len(sys.argv) > 1 else
        os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'database', 'data'))
problems = []
notes = []


def fail(where, text):
    problems.append('%s: %s' % (where, text))


def read_rows(name, columns, required=True, second_comment=False):
    """Data rows of a file as (where, fields).

    A missing file is a problem when it is required and a note otherwise; the
    answer is then [] and None respectively, so a caller can tell a file that is
    not there yet from an empty one.  With second_comment the second line must
    be a "# " comment on the block and its keys.
    """
    path = os.path.join(DATA, name)
    try:
        raw = open(path, 'rb').read()
    except OSError as e:
        if required:
            fail(name, 'cannot read (%s)' % e)
            return []
        notes.append('%s is not there yet: its rows and the item keys into it are not checked' % name)
        return None
    if b'\r' in raw:
        fail(name, 'holds CR characters (LF line ends only)')
    try:
        text = raw.decode('utf-8')
    except UnicodeDecodeError as e:
        fail(name, 'not UTF-8 (%s)' % e)
        return []
    if not text.endswith('\n'):
        fail(name, 'last line has no line end')
    lines = text.split('\n')[:-1]
    if not lines or not lines[0].startswith('# '):
        fail(name, 'first line is not the # header')
    elif second_comment and (len(lines) < 2 or not lines[1].startswith('# ')):
        fail(name, 'second line is not the # comment on the block and its keys')
    elif len(lines[0][2:].split('\t')) != columns:
        fail(name, 'header does not name %d columns' % columns)
    rows = []
    for n, line in enumerate(lines, 1):
        if line.startswith('#'):
            continue
        where = '%s:%d' % (name, n)
        if not line.strip():
            fail(where, 'empty line inside the block')
            continue
        fields = line.split('\t')
        if len(fields) != columns:
            fail(where, '%d columns, expected %d' % (len(fields), columns))
            continue
        try:
            line.encode('gbk')
        except UnicodeEncodeError as e:
            fail(where, 'not encodable in GBK: %r' % line[e.start:e.end])
        if '"' in line:
            fail(where, 'double quote in a text')
        if any(f != f.strip() for f in fields):
            fail(where, 'blank at the start or end of a field')
        rows.append((where, fields))
    return rows


def as_int(where, text, low, high, what):
    """The number in text, or None when it is none; a number outside low..high is a problem too."""
    if not re.fullmatch(r'-?\d+', text):
        fail(where, '%s %r is not a number' % (what, text))
        return None
    value = int(text)
    if not low <= value <= high:
        fail(where, '%s %d outside %d..%d' % (what, value, low, high))
    return value


def no_backquote(where, fields, columns=None):
    """The backquote separates the items of a list: no other text may hold one."""
    for i, text in enumerate(fields):
        if (columns is None or i in columns) and '`' in text:
            fail(where, 'backquote in column %d' % (i + 1))


def check_quantities(where, qmin, qmax):
    """A standard quantity of 0 means the row asks for none: both bounds are 0 then."""
    if qmin is not None and qmax is not None:
        if qmin > qmax:
            fail(where, 'QuantityMin %d > QuantityMax %d' % (qmin, qmax))
        if qmin == 0 and qmax != 0:
            fail(where, 'QuantityMin 0 needs QuantityMax 0')


def check_classification(where, code):
    if code and not re.fullmatch(r'[A-Z]\d{5}', code):
        fail(where, 'ClassificationCode %r is not a letter and five digits' % code)


def items(where, column, text, known=None):
    """The (item, key, unit) of an item list "key quantity unit[ extra]`...".

    The program splits an item at single blanks, so a doubled blank or one at
    either end would shift its fields; such an item is reported and left out.
    known maps the text of an item that stands as it is to its (key, unit).
    """
    answer = []
    if text == '':
        return answer
    for item in text.split('`'):
        if known and item in known:
            answer.append((item,) + known[item])
            continue
        m = re.fullmatch(r'(\d+) (\d+) (\S+)(?: (\S.*))?', item)
        if not m or '  ' in item or item != item.strip():
            fail(where, '%s item %r is not "key quantity unit[ extra]"' % (column, item))
            continue
        answer.append((item, int(m.group(1)), m.group(3)))
    return answer


def finish(subject):
    """Prints the notes and the problems, or the all-clear; the exit status."""
    for note in notes:
        print('note: ' + note)
    if problems:
        print('\n'.join(problems))
        print('%d problem(s)' % len(problems))
        return 1
    print('%s catalogue ok' % subject)
    return 0
