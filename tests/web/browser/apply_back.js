// Back to a filled application form in Debian's Chromium: the teacher logs in,
// chooses an experiment, a date, a lesson and a class, goes to the home page
// and comes back with Back. The page is asked for again, and Chromium puts
// the lesson the list showed back into it without a change event; the teacher
// chooses the experiment and the class again, leaves the lesson as it shows,
// and applies.
// Prints what it saw, up to a failing step, as one JSON line:
//   node apply_back.js <site url> <json: username, password, experiment, class, date, session>
const { reportWalk } = require('./chromium');

// A step waits long enough for a login's slow hash while the other tests load every core.
const StepMs = 30000;

async function walk(page, site, input, seen) {
  const step = name => seen.steps.push(name);
  const pick = async (search, list, fn, keyword) => {
    await page.fill(search, keyword);
    const entry = `${list} [onclick*="${fn}("]`;
    await page.waitForSelector(entry, { state: 'visible', timeout: StepMs });
    await page.click(entry);
    await page.waitForFunction(id => getComputedStyle(document.getElementById(id)).display === 'none',
                               list.slice(1), { timeout: StepMs });
  };
  const form = async () => ({
    date: await page.inputValue('#txtExperimentDate'),
    session: await page.inputValue('#selSession'),
    remembered: await page.evaluate(() => String(objExperiment.Session)),
  });

  await page.goto(site + 'ApplyExperiment.htm', { waitUntil: 'load' });
  await page.fill('#Username', input.username);
  await page.fill('#Password', input.password);
  await Promise.all([page.waitForURL(/ApplyExperiment\.htm$/i, { timeout: StepMs }), page.click('#btnLogin')]);
  await page.waitForLoadState('load');
  step('logged in');

  await page.click('#menu2');
  await pick('#txtExperiment', '#divSelectExperiment', 'SelectExperiment', input.experiment);
  await page.fill('#txtExperimentDate', input.date);
  await page.selectOption('#selSession', String(input.session));
  await pick('#txtClass', '#divSelectClass', 'SelectClass', input.class);
  seen.beforeAway = await form();
  step('filled');

  // Away by the top bar's home link (its picture is the 首页 button), then Back.
  await Promise.all([page.waitForURL(u => !/ApplyExperiment\.htm$/i.test(String(u)), { timeout: StepMs }),
                     page.click('a[href="/"]')]);
  await page.waitForLoadState('load');
  seen.away = page.url();
  await page.goBack({ waitUntil: 'load' });
  seen.back = page.url();
  await page.click('#menu2');
  seen.afterBack = await form();
  step('back');

  // The choices from lists are gone with the page; the lesson stays as shown.
  await pick('#txtExperiment', '#divSelectExperiment', 'SelectExperiment', input.experiment);
  await pick('#txtClass', '#divSelectClass', 'SelectClass', input.class);
  seen.beforeApply = await form();
  await page.click('#btnApplyExperiment');
  await page.waitForFunction(() => {
    const strip = document.getElementById('tblMessage');
    return strip && strip.style.display !== 'none' && document.getElementById('divResult').innerText !== '';
  }, null, { timeout: StepMs });
  seen.answer = await page.evaluate(() => document.getElementById('divResult').innerText);
  step('applied');
}

reportWalk(walk);
