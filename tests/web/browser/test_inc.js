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
// The overlays that span the page and centre what they hold.
const PageTables = ['divBG', 'divDetail', 'divLoading', 'tblMessage'];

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
  const requests = [];
  for (const id of ids)
    elements[id] = fakeElement(id);
  const context = {
    Date: FixedDate,
    screen: { availHeight: 800 },
    document: { getElementById: id => elements[id] || null },
    setTimeout: (fn, ms) => timers.push({ at: context.clock + ms, fn }),
    clock: 0,
    // Records what the script sends; answer(status, text) plays the server.
    XMLHttpRequest: function () {
      const xhr = this;
      xhr.readyState = 0;
      xhr.open = (method, address, async) => {
        xhr.sent = { method, address, async, headers: {} };
        xhr.readyState = 1;
      };
      xhr.setRequestHeader = (name, value) => { xhr.sent.headers[name] = value; };
      xhr.send = body => {
        xhr.sent.body = body;
        requests.push(xhr.sent);
        xhr.onreadystatechange();
      };
      xhr.answer = (status, text) => {
        xhr.readyState = 4;
        xhr.status = status;
        xhr.responseText = text;
        xhr.onreadystatechange();
      };
    },
    location: { href: 'ApplyExperiment.htm' },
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
  context.answer = (text, status = 200) => context.xmlHttp.answer(status, text);
  return { context, elements, requests };
}

// The ids of the application page that the answer handlers touch.
const ApplyPageIds = ['divResult', 'tblMessage', 'divLoading', 'divResultExperiment', 'divResultExperimentDate',
                      'divResultClass', 'divResultLab', 'divSelectExperiment', 'divSelectLab', 'divSelectClass',
                      'txtExperiment', 'txtExperimentEx', 'txtExperimentDate', 'txtClass', 'selSession', 'btnLab',
                      'btnApplyExperiment', 'divApplyExperimentList', 'txtDetail', 'divBG', 'divDetail', 'Username',
                      'Password', 'divList', 'txtKeyword'];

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
  assert.equal(strip.style.display, '', 'shown as the page-wide table it is, which centres the message');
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
  assert.equal(strip.style.display, '');
  context.advance(199);
  assert.equal(strip.style.display, '');
  context.advance(1);
  assert.equal(strip.style.display, 'none', 'hidden 2,000 ms after the first message');
  assert.equal(context.bShowMessage, false);
  context.advance(5000);
  assert.equal(strip.style.display, 'none', 'the second message left no timer behind');

  context.ShowMessage('third');
  assert.equal(strip.style.display, '', 'a message after the strip hid shows it again');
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

test('a request posts its escaped parameters after a random seed and shows the loading overlay until it ends', () => {
  const { context, elements, requests } = load({ ids: ApplyPageIds });
  elements.txtExperiment.value = ' 长度 & 1+1 ';
  context.SearchExperiment();
  assert.equal(requests.length, 1);
  const sent = requests[0];
  assert.deepEqual([sent.method, sent.address, sent.async], ['Post', 'Get_Experiment_Keyword', true]);
  assert.equal(sent.headers['Content-Type'], 'application/x-www-form-urlencoded');
  assert.match(sent.body, /^seed=0\.\d+&Keyword=%u957F%u5EA6%20%26%201\+1$/);
  assert.equal(elements.divLoading.style.display, '', 'the page-wide overlay table shown as a table');
  context.answer('<table></table>', 500);
  assert.equal(elements.divLoading.style.display, 'none');
  assert.equal(elements.divSelectExperiment.style.display, 'none', 'an answer other than 200 is ignored');

  elements.txtClass.value = '   ';
  context.SearchClass();
  assert.equal(requests.length, 1, 'an empty keyword sends nothing');

  elements.Username.value = '  ';
  elements.Password.value = 'secret';
  context.Login();
  assert.equal(requests.length, 1, 'a blank user name sends nothing');
  assert.equal(elements.divResult.innerHTML, "<font color='red'>请输入用户名。</font>");
  assert.ok(elements.Username.focused);
  elements.Username.value = 'wang';
  elements.Password.value = ' ';
  context.Login();
  assert.equal(requests.length, 1, 'a blank password sends nothing');
  assert.equal(elements.divResult.innerHTML, "<font color='red'>请输入密码。</font>");

  elements.Username.value = ' wang ';
  elements.Password.value = 'a+b c';
  context.Login();
  assert.equal(requests.length, 2);
  assert.equal(requests[1].address, '/AuthorizeUser');
  assert.equal(elements.Username.value, 'wang', 'the inputs are trimmed in place');
  assert.match(requests[1].body, /&Username=wang&Password=a\+b%20c$/);
});

test('a button disabled for a request is enabled again however the request ends', () => {
  const { context, elements, requests } = load({ ids: ApplyPageIds });
  context.SearchLab();
  assert.equal(elements.btnLab.disabled, true);
  context.answer('', 404);
  assert.equal(elements.btnLab.disabled, false, 'after an answer that is not handled');

  context.SearchLab();
  elements.txtExperiment.value = '长度';
  context.SearchExperiment(); // cuts the lab list's request off
  assert.equal(elements.btnLab.disabled, false, 'after a later request took the request object');
  assert.equal(requests.length, 3);
});

test('the answer codes give their messages, lists and pages', () => {
  const red = text => "<font color='red'>" + text + '</font>';
  const cases = [
    ['login 201', c => c.CheckLogin('201'), { message: red('用户名不存在。') }],
    ['login 202', c => c.CheckLogin('202'), { message: red('密码错误。') }],
    ['login 204', c => c.CheckLogin('204'), { message: red('用户名或密码含有非法字符。') }],
    ['login address', c => c.CheckLogin('ApplyExperiment.htm'), { location: 'ApplyExperiment.htm' }],
    ['catalogue 203', c => c.CheckSearchInstrumentInOut('203'), { location: 'InstrumentInOut.htm' }],
    ['catalogue 204', c => c.CheckSearchInstrumentInOut('204'), { message: red('查询关键词含有非法字符。'), list: ['divList', 'old'] }],
    ['catalogue list', c => c.CheckSearchInstrumentInOut('<table>'), { list: ['divList', '<table>'] }],
    ['detail 203', c => c.CheckGetApplyExperimentDetail('203'), { message: red('请登录用户后查看。') }],
    ['staff 203', c => c.CheckGetStaffDetail('203'), { message: red('请登录用户后查看。') }],
    ['staff detail', c => c.CheckGetStaffDetail('<b>王</b>'), { list: ['txtDetail', '<b>王</b>'], shown: ['divBG', 'divDetail'] }],
    ['application list 203', c => c.CheckGetApplyExperiment('203'), { location: 'ApplyExperiment.htm' }],
    ['application list', c => c.CheckGetApplyExperiment('<table>'), { list: ['divApplyExperimentList', '<table>'], shown: ['divApplyExperimentList'] }],
    ['experiments 203', c => c.CheckSearchExperiment('203'), { location: 'ApplyExperiment.htm' }],
    ['experiments 204', c => c.CheckSearchExperiment('204'), { message: red('查询实验关键词含有非法字符。'), focus: 'txtExperiment' }],
    ['topics 204', c => c.CheckSearchExperimentEx('204'), { message: red('查询实验关键词含有非法字符。'), focus: 'txtExperimentEx' }],
    ['classes 204', c => c.CheckSearchClass('204'), { message: red('查询班级关键词含有非法字符。'), focus: 'txtClass' }],
    ['classes list', c => c.CheckSearchClass('<a>'), { list: ['divSelectClass', '<a>'], shown: ['divSelectClass'] }],
    ['labs 203', c => c.CheckSearchLab('203'), { location: 'ApplyExperiment.htm' }],
    ['labs list', c => c.CheckSearchLab('<a>'), { list: ['divSelectLab', '<a>'], shown: ['divSelectLab'] }],
    ['apply 203', c => c.CheckApplyExperiment('203'), { location: 'ApplyExperiment.htm' }],
    ['apply 205', c => c.CheckApplyExperiment('205'), { message: red('实验已经安排。') }],
    ['apply 206', c => c.CheckApplyExperiment('206'), { message: red('用户没用申请实验的权限。') }],
    ['apply fail', c => c.CheckApplyExperiment('fail'), { message: red('实验申请失败。') }],
    ['apply before today', c => c.CheckApplyExperiment('207'), { message: red('实验日期不能早于今天。') }],
    ['apply outside terms', c => c.CheckApplyExperiment('208'), { message: red('实验日期不在任何学期内。') }],
    ['apply lesson beyond the day', c => c.CheckApplyExperiment('209'), { message: red('节次超出当天课时。') }],
    ['apply lesson over today', c => c.CheckApplyExperiment('210'), { message: red('该节课今天已经结束。') }],
    ['apply success', c => c.CheckApplyExperiment('success'), { message: "<font color='green'>实验申请成功。</font>" }],
  ];
  for (const [name, run, expected] of cases) {
    const { context, elements } = load({ ids: ApplyPageIds });
    context.location.href = 'here.htm';
    elements.divList.innerHTML = 'old';
    run(context);
    assert.equal(elements.divResult.innerHTML, expected.message || '', name + ': message');
    assert.equal(context.location.href, expected.location || 'here.htm', name + ': page');
    if (expected.list)
      assert.equal(elements[expected.list[0]].innerHTML, expected.list[1], name + ': list');
    // The overlays are page-wide tables that centre their content: shown as
    // tables; the lists are blocks.
    for (const id of expected.shown || [])
      assert.equal(elements[id].style.display, PageTables.includes(id) ? '' : 'block', name + ': ' + id);
    if (expected.focus)
      assert.ok(elements[expected.focus].focused, name + ': focus');
  }
});

test('after a successful application only the class is cleared; the clear button resets the whole form', () => {
  const { context, elements } = load({ now: [2015, 4, 31, 9, 0], ids: ApplyPageIds });
  const e = context.objExperiment;
  Object.assign(e, { ID: 12, TypeID: 2, TermID: 1, ExperimentDate: '2015-6-1', Session: 3, LabID: 2, ClassID: 5,
                     ClassName: '初一(1)班', SubjectTeacherID: 7 });
  elements.txtClass.value = '初一';
  elements.divResultClass.innerHTML = '&nbsp;初一(1)班';
  elements.divResultExperiment.innerHTML = '&nbsp;测量';
  context.CheckApplyExperiment('success');
  assert.deepEqual([e.ID, e.ExperimentDate, e.Session, e.LabID, e.ClassID, e.ClassName], [12, '2015-6-1', 3, 2, 0, '']);
  assert.equal(elements.txtClass.value, '');
  assert.equal(elements.divResultClass.innerHTML, '');
  assert.equal(elements.divResultExperiment.innerHTML, '&nbsp;测量');

  elements.txtExperiment.value = '测量';
  elements.selSession.selectedIndex = 2;
  context.ClearApplyExperimentInput(true);
  const fresh = context.objExperiment;
  assert.deepEqual([fresh.ID, fresh.TopicID, fresh.Session, fresh.LabID, fresh.ExperimentDate], [0, 0, 1, 0, '2015-5-31']);
  assert.equal(elements.txtExperimentDate.value, '2015-5-31');
  assert.equal(elements.selSession.selectedIndex, 0);
  assert.equal(elements.txtExperiment.value, '');
  assert.equal(elements.divResultLab.innerHTML, '&nbsp;教室');
  assert.equal(elements.divResultExperiment.innerHTML, '');
});

test('SetTabs marks the chosen tab and shows its content alone, with the content\'s own display', () => {
  const ids = ['menubar', 'menu1', 'menu2', 'menu3', 'content1', 'content2', 'content3'];
  const { context, elements } = load({ ids });
  elements.menubar.style.display = 'none';
  context.SetTabs(2, 3);
  assert.deepEqual(['menu1', 'menu2', 'menu3'].map(id => elements[id].className), ['menu', 'menuhover', 'menu']);
  assert.deepEqual(['content1', 'content2', 'content3'].map(id => elements[id].style.display), ['none', '', 'none']);
  assert.equal(elements.menubar.style.display, '', 'the hidden tab bar is shown');
});

test('提交 sends the lesson the list shows, also one the browser put back without a change event', () => {
  const cases = [
    ['restored by the browser', '4', 1, '4'],
    ['chosen and changed', '3', 3, '3'],
    ['the first lesson', '1', 1, '1'],
  ];
  for (const [name, shown, remembered, sent] of cases) {
    const { context, elements, requests } = load({ ids: ApplyPageIds });
    Object.assign(context.objExperiment, { ID: 12, TypeID: 2, TermID: 1, ClassID: 5, SubjectTeacherID: 7,
                                           Session: remembered });
    elements.txtExperimentDate.value = '2026-9-10';
    elements.selSession.value = shown;
    context.ApplyExperiment();
    assert.equal(requests.length, 1, name);
    assert.match(requests[0].body, new RegExp('&Session=' + sent + '&'), name);
  }
});
