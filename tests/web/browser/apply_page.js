// The path a teacher takes in Debian's Chromium: the application page sends a
// browser without a login to the login page, the login refuses an empty name,
// an unknown user and a wrong password, and after the login the teacher picks
// an experiment, a laboratory and a class from the lists the searches answer
// with, is refused a day gone by, a day outside the terms and a lesson the day
// does not have, applies, sees the outcome and finds the application in the
// list, whose detail opens centred over the page; after the logout, Back
// shows the login page, not the teacher's.
// Prints what it saw, up to a failing step, as one JSON line:
//   node apply_page.js <site url> <json: username, password, experiment, class, date, session>
const { reportWalk } = require('./chromium');

// A step waits long enough for a login's slow hash while the other tests load every core.
const StepMs = 30000;

async function walk(page, site, input, seen) {
  const step = name => seen.steps.push(name);
  // Waits until the message strip shows `text` and answers its HTML.
  const waitForMessage = async text => {
    await page.waitForFunction(t => {
      const strip = document.getElementById('tblMessage');
      return strip && strip.style.display !== 'none' && document.getElementById('divResult').innerText === t;
    }, text, { timeout: StepMs });
    return page.evaluate(() => document.getElementById('divResult').innerHTML);
  };
  const login = async (username, password) => {
    await page.fill('#Username', username);
    await page.fill('#Password', password);
    await page.click('#btnLogin');
  };
  // Types into a search input (or presses the laboratory button) and picks
  // the first entry of the list that the answer fills.
  const pick = async (search, list, fn, keyword) => {
    if (search)
      await page.fill(search, keyword);
    else
      await page.click('#btnLab');
    const entry = `${list} [onclick*="${fn}("]`;
    await page.waitForSelector(entry, { state: 'visible', timeout: StepMs });
    await page.click(entry);
    await page.waitForFunction(id => getComputedStyle(document.getElementById(id)).display === 'none',
                               list.slice(1), { timeout: StepMs });
  };
  const text = id =>
    page.evaluate(i => document.getElementById(i).innerText.replace(/\u00a0/g, ' ').trim(), id);
  // How far the middle of what an element shows lies from the middle of the
  // window, in pixels.
  const offCentre = selector => page.evaluate(sel => {
    const box = document.querySelector(sel).getBoundingClientRect();
    return Math.round((box.left + box.right) / 2 - window.innerWidth / 2);
  }, selector);

  await page.goto(site + 'ApplyExperiment.htm', { waitUntil: 'load' });
  seen.firstPage = page.url();
  seen.cookies = (await page.context().cookies()).map(c => c.name);
  step('redirected');

  await page.click('#btnLogin');
  seen.emptyLogin = await waitForMessage('请输入用户名。');
  await login('nobody', 'whatever');
  seen.unknownUser = await waitForMessage('用户名不存在。');
  await login(input.username, input.password + 'x');
  seen.wrongPassword = await waitForMessage('密码错误。');
  step('refused');

  await Promise.all([page.waitForURL(/ApplyExperiment\.htm$/i, { timeout: StepMs }),
                     login('  ' + input.username + ' ', input.password)]);
  await page.waitForLoadState('load');
  seen.loggedInPage = page.url();
  seen.title = await page.title();
  step('logged in');

  await page.click('#menu2');
  await pick('#txtExperiment', '#divSelectExperiment', 'SelectExperiment', input.experiment);
  seen.experiment = await text('divResultExperiment');
  await page.fill('#txtExperimentDate', input.date);
  await page.selectOption('#selSession', String(input.session));
  await pick(null, '#divSelectLab', 'SelectLab');
  seen.lab = await text('divResultLab');
  await pick('#txtClass', '#divSelectClass', 'SelectClass', input.class);
  seen.class = await text('divResultClass');
  seen.formWidth = await page.evaluate(() => document.getElementById('content2').getBoundingClientRect().width);
  step('picked');
  // The filled form, for a look by eye when a folder for pictures is named.
  if (process.env.VELTRANO_SHOT_DIR)
    await page.screenshot({ path: process.env.VELTRANO_SHOT_DIR + '/web_apply.png' });

  // Dates and lessons the timetable has no place for, each with its message.
  const refused = async (date, session, message) => {
    await page.fill('#txtExperimentDate', date);
    await page.selectOption('#selSession', String(session));
    await page.click('#btnApplyExperiment');
    const html = await waitForMessage(message);
    await page.waitForFunction(() => !document.getElementById('btnApplyExperiment').disabled, null,
                               { timeout: StepMs });
    return html;
  };
  seen.pastDate = await refused(input.pastDate, input.session, '实验日期不能早于今天。');
  seen.messageOffCentre = await offCentre('#tblMessage #divResult');
  if (process.env.VELTRANO_SHOT_DIR)
    await page.screenshot({ path: process.env.VELTRANO_SHOT_DIR + '/web_apply_refused.png' });
  seen.outsideTerms = await refused(input.breakDate, input.session, '实验日期不在任何学期内。');
  seen.lessonBeyond = await refused(input.date, input.lessonBeyond, '节次超出当天课时。');
  await page.fill('#txtExperimentDate', input.date);
  await page.selectOption('#selSession', String(input.session));
  step('refused applications');

  await page.click('#btnApplyExperiment');
  seen.applied = await waitForMessage('实验申请成功。');
  seen.afterApply = {
    experiment: await text('divResultExperiment'),
    lab: await text('divResultLab'),
    class: await text('divResultClass'),
    date: await page.inputValue('#txtExperimentDate'),
    session: await page.inputValue('#selSession'),
    applyEnabled: await page.isEnabled('#btnApplyExperiment'),
  };
  step('applied');

  // The list tab asks for the teacher's applications again.
  await page.click('#menu1');
  await page.waitForFunction(t => document.getElementById('divApplyExperimentList').innerText.includes(t),
                             input.experiment, { timeout: StepMs });
  step('listed');

  // A row's key opens its detail over the page; a click closes it again.
  await page.click('#divApplyExperimentList [onclick*="GetApplyExperimentDetail("]');
  await page.waitForFunction(t => getComputedStyle(document.getElementById('divDetail')).display !== 'none' &&
                                  document.getElementById('txtDetail').innerText.includes(t),
                             input.experiment, { timeout: StepMs });
  seen.detail = await text('txtDetail');
  seen.detailOffCentre = await offCentre('#txtDetail');
  if (process.env.VELTRANO_SHOT_DIR)
    await page.screenshot({ path: process.env.VELTRANO_SHOT_DIR + '/web_apply_detail.png' });
  await page.click('#divDetail');
  await page.waitForFunction(() => getComputedStyle(document.getElementById('divDetail')).display === 'none' &&
                                   getComputedStyle(document.getElementById('divBG')).display === 'none',
                             null, { timeout: StepMs });
  step('detail');

  // The logout, then Back: the browser asks again and is sent to the login.
  await page.goto(site + 'Logout', { waitUntil: 'load' });
  seen.afterLogout = page.url();
  await page.goBack({ waitUntil: 'load' });
  seen.afterBack = { url: page.url(), showsTeacher: (await page.content()).includes(input.teacher) };
  step('back after logout');
}

reportWalk(walk);
