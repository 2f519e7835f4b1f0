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

module.exports = { withBrowser, report };
