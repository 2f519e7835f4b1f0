// The browser script's own functions under node, without a browser: the script
// is run in a context of its own with a small stand-in document, a clock that
// is set per case and timers that the test advances by hand.
//   node --test test_inc.js
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const scriptFile = process.env.VELTRANO_SCRIPT || path.join(__dirname, '../../../web/script/inc.js');
const scriptText = fs.readFileSync(scriptFile, 'utf8');

// An element with the few members the script touches.
function fakeElement(id) {
  return { id, style: {}, innerHTML: '', value: '', className: '', disabled: false, focused: false,
           focus() { this.focused = true; } };
}

// The script in a fresh context; `now` is the local time "today" is read from.
function load({ now = [2026, 8, 2, 10, 0], ids = [] } = {}) {
  const RealDate = Date;
  class FixedDate extends RealDate {
    constructor(...args) {
      if (args.length === 0)
        super(...now);
      else
        super(...args);
    }
  }
  const timers = [];
  const elements = {};
  for (const id of ids)
    elements[id] = fakeElement(id);
  const context = {
    Date: FixedDate,
    screen: { availHeight: 800 },
    document: { getElementById: id => elements[id] || null },
    setTimeout: (fn, ms) => timers.push({ at: context.clock + ms, fn }),
    clock: 0,
    XMLHttpRequest: function () {},
    alert: () => { throw new Error('no request object'); },
  };
  context.window = context;
  vm.createContext(context);
  vm.runInContext(scriptText, context, { filename: 'inc.js' });
  // Runs every timer due up to the clock advanced by ms.
  context.advance = ms => {
    context.clock += ms;
    timers.sort((a, b) => a.at - b.at);
    while (timers.length && timers[0].at <= context.clock)
      timers.shift().fn();
  };
  return { context, elements };
}

test('checkDate takes real dates of the form yyyy-m-d, leading zeros optional', () => {
  const { context } = load();
  const cases = [
    ['2015-5-31', true],
    ['2015-05-31', true],
    ['2016-2-29', true],    // a leap year
    ['2000-2-29', true],    // divisible by 400
    ['2015-12-1', true],
    ['2015-2-30', false],
    ['2015-2-29', false],
    ['1900-2-29', false],   // divisible by 100 only
    ['2015-4-31', false],
    ['2015-13-1', false],
    ['2015-0-1', false],
    ['2015-1-0', false],
    ['2015-1-32', false],
    ['15-5-31', false],
    ['02015-5-31', false],
    ['2015-005-31', false],
    ['2015/5/31', false],
    [' 2015-5-31', false],  // the form trims before it checks
    ['2015-5-31x', false],
    ['', false],
    ['0099-1-1', true],     // a year below 100 stays that year
  ];
  for (const [text, valid] of cases)
    assert.equal(context.checkDate(text), valid, text);
});

test('getTodayDate writes the local date without leading zeros', () => {
  const cases = [
    [[2015, 4, 31, 9, 0], '2015-5-31'],
    [[2026, 0, 1, 0, 0], '2026-1-1'],
    [[2026, 11, 31, 23, 59], '2026-12-31'],
    [[2026, 8, 2, 10, 0], '2026-9-2'],
  ];
  for (const [now, expected] of cases) {
    const { context } = load({ now });
    assert.equal(context.getTodayDate(), expected, expected);
    assert.ok(context.checkDate(context.getTodayDate()), 'today passes checkDate');
  }
});

test('trim drops leading and trailing white space only', () => {
  const { context } = load();
  const cases = [
    ['  wang ', 'wang'],
    ['\t\r\nwang\r\n', 'wang'],
    ['wang li', 'wang li'],
    ['\u3000王老师\u00a0', '王老师'], // full-width and non-breaking spaces
    ['', ''],
    ['   ', ''],
    [12, '12'],
  ];
  for (const [text, expected] of cases)
    assert.equal(context.trim(text), expected, JSON.stringify(text));
});

test('a new application starts from today, session 1, in the classroom', () => {
  const { context } = load({ now: [2015, 4, 31, 9, 0] });
  const e = context.objExperiment;
  assert.equal(e.ExperimentDate, '2015-5-31');
  assert.deepEqual([e.ID, e.TopicID, e.TypeID, e.TermID, e.Session, e.LabID, e.ClassID, e.SubjectTeacherID],
                   [0, 0, 0, 0, 1, 0, 0, 0]);
});

test('the message strip fades and hides two seconds after it appears; a second message only replaces the text', () => {
  const { context, elements } = load({ ids: ['divResult', 'tblMessage'] });
  const strip = elements.tblMessage;
  context.ShowMessage("<font color='red'>密码错误。</font>");
  assert.equal(elements.divResult.innerHTML, "<font color='red'>密码错误。</font>");
  assert.equal(strip.style.display, 'block');
  assert.equal(strip.style.top, '170px', 'a quarter of the available height less 30');
  assert.equal(strip.style.opacity, 0.8);
  assert.equal(context.bShowMessage, true);

  context.advance(1000);
  context.ShowMessage('second');
  assert.equal(elements.divResult.innerHTML, 'second');
  assert.equal(strip.style.opacity, 0.8, 'the second message starts no fade of its own');

  context.advance(500);
  assert.equal(strip.style.opacity, 0.6);
  context.advance(300);
  assert.equal(strip.style.opacity, 0.4);
  assert.equal(strip.style.display, 'block');
  context.advance(199);
  assert.equal(strip.style.display, 'block');
  context.advance(1);
  assert.equal(strip.style.display, 'none', 'hidden 2,000 ms after the first message');
  assert.equal(context.bShowMessage, false);
  context.advance(5000);
  assert.equal(strip.style.display, 'none', 'the second message left no timer behind');

  context.ShowMessage('third');
  assert.equal(strip.style.display, 'block', 'a message after the strip hid shows it again');
});

test('the application form refuses, in order, a missing experiment, a wrong or empty date, a missing class', () => {
  const ids = ['divResultExperiment', 'divResultExperimentDate', 'divResultClass', 'txtExperiment',
               'txtExperimentDate', 'txtClass'];
  const red = text => "&nbsp;<font color='red'>" + text + '</font>';
  const { context, elements } = load({ ids });
  const check = () => context.CheckApplyExperimentInput();

  assert.equal(check(), false);
  assert.equal(elements.divResultExperiment.innerHTML, red('请选择实验。'));
  assert.ok(elements.txtExperiment.focused);

  context.objExperiment.TopicID = 3; // a topic alone is a choice
  elements.txtExperimentDate.value = ' 2015-2-30 ';
  assert.equal(check(), false);
  assert.equal(elements.divResultExperimentDate.innerHTML, red('实验日期有误，参考格式：2015-5-31。'));
  assert.ok(elements.txtExperimentDate.focused);

  elements.txtExperimentDate.value = '  ';
  assert.equal(check(), false);
  assert.equal(elements.divResultExperimentDate.innerHTML, red('请输入实验日期。'));

  elements.txtExperimentDate.value = ' 2015-05-31 ';
  assert.equal(check(), false);
  assert.equal(elements.divResultExperimentDate.innerHTML, '', 'a good date clears its message');
  assert.equal(context.objExperiment.ExperimentDate, '2015-05-31', 'the trimmed date is the one sent');
  assert.equal(elements.divResultClass.innerHTML, red('请选择实验班级。'));
  assert.ok(elements.txtClass.focused);

  context.objExperiment.ClassID = 5;
  assert.equal(check(), true);
});

test('picks take whole-number keys and show the list entry\'s text as text', () => {
  const ids = ['divResultExperiment', 'divSelectExperiment', 'spanExperiment12', 'divResultClass',
               'divSelectClass', 'spanClass5'];
  const { context, elements } = load({ ids });
  const appended = [];
  context.document.createTextNode = text => ({ text });
  for (const id of ['divResultExperiment', 'divResultClass'])
    elements[id].appendChild = node => appended.push([id, node.text]);
  elements.spanExperiment12.textContent = ' 用天平测质量 & "密度" ';
  elements.spanClass5.textContent = '初一<1>班';

  context.SelectExperiment(12, 2, 1);
  const e = context.objExperiment;
  assert.deepEqual([e.ID, e.TopicID, e.TypeID, e.TermID, e.Title], [12, 0, 2, 1, '用天平测质量 & "密度"']);
  assert.equal(elements.divSelectExperiment.style.display, 'none');
  context.SelectClass('5', '7');
  assert.deepEqual([e.ClassID, e.SubjectTeacherID, e.ClassName], [5, 7, '初一<1>班']);
  assert.deepEqual(appended, [['divResultExperiment', '用天平测质量 & "密度"'], ['divResultClass', '初一<1>班']]);
  assert.equal(elements.divResultClass.innerHTML, '&nbsp;', 'the text goes in as a text node, never as HTML');

  context.SelectClass('1 or 1=1', 'x');
  assert.deepEqual([e.ClassID, e.SubjectTeacherID], [1, 0], 'only a whole number is kept');
});
