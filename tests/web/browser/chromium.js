// Debian's Chromium, headless with a fresh profile, for the browser checks:
//   await withBrowser(async page => { ... })
// collects the page's script errors into page.scriptErrors and removes the
// profile afterwards.
const { chromium } = require('playwright-core');
const fs = require('fs');
const os = require('os');
const path = require('path');

async function withBrowser(run) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrano-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: { width: 1024, height: 700 },
  });
  try {
    const page = context.pages()[0] || await context.newPage();
    page.scriptErrors = [];
    page.on('pageerror', e => page.scriptErrors.push(String(e)));
    return await run(page);
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// Runs main and prints its result as one JSON line; a failure exits with 1.
function report(main) {
  main().then(result => console.log(JSON.stringify(result)), e => {
    console.error(e);
    process.exit(1);
  });
}

// Runs walk(page, site, input, seen) with the site's address and the JSON
// input of the command line, and prints what it saw, up to a failing step,
// with the page's script errors, as one JSON line.
function reportWalk(walk) {
  report(() => {
    const [site, json] = process.argv.slice(2);
    return withBrowser(async page => {
      const seen = { steps: [] };
      try {
        await walk(page, site, JSON.parse(json), seen);
      } catch (e) {
        seen.error = String(e).split('\n')[0];
      }
      seen.errors = page.scriptErrors;
      return seen;
    });
  });
}

module.exports = { withBrowser, report, reportWalk };
