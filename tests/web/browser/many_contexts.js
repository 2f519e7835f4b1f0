// Ten teachers at once: Debian's Chromium (headless) with ten contexts, each
// with its own cookie jar, each loading the home page, the catalogue and the
// application page together. Prints, as one JSON line, every request that
// failed or was answered with an error, the pictures that did not load, what
// each page came to and how long the three pages took in all contexts:
//   node many_contexts.js <site url> <contexts>
const { chromium } = require('playwright-core');

async function main() {
  const [site, count] = process.argv.slice(2);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const result = { failed: [], errors: [], brokenImages: [], pages: [], requests: 0 };
  const load = async (context, path, settled) => {
    const page = await context.newPage();
    page.on('requestfinished', () => result.requests++);
    page.on('requestfailed', r => result.failed.push(`${r.url()}: ${r.failure() && r.failure().errorText}`));
    page.on('response', r => {
      if (r.status() >= 400)
        result.failed.push(`${r.url()}: ${r.status()}`);
    });
    page.on('pageerror', e => result.errors.push(String(e)));
    await page.goto(site + path, { waitUntil: 'load', timeout: 150000 });
    if (settled)
      await page.waitForFunction(settled, null, { timeout: 150000 });
    // Pictures that a script put in after the load come in their own time.
    await page.waitForFunction(() => Array.from(document.images).every(i => i.complete), null, { timeout: 150000 });
    const seen = await page.evaluate(() => ({
      url: location.pathname,
      title: document.title,
      images: Array.from(document.images).map(i => ({ src: i.src, ok: i.complete && i.naturalWidth > 0 })),
      sheets: document.styleSheets.length,
    }));
    for (const image of seen.images)
      if (!image.ok)
        result.brokenImages.push(image.src);
    result.pages.push({ url: seen.url, title: seen.title, images: seen.images.length, sheets: seen.sheets,
                        cookies: (await context.cookies()).map(c => c.name + '=' + c.value) });
  };
  try {
    const contexts = [];
    for (let i = 0; i < Number(count); i++)
      contexts.push(await browser.newContext({ viewport: { width: 1024, height: 700 } }));
    const start = Date.now();
    await Promise.all(contexts.map(context => Promise.all([
      load(context, 'Default.htm'),
      // The catalogue fills itself from the server after the page's load.
      load(context, 'InstrumentInOut.htm', () => document.body.innerText.includes('教学仪器配备】')),
      // A visitor is sent on to the login page with a session of its own.
      load(context, 'ApplyExperiment.htm'),
    ])));
    result.elapsedMs = Date.now() - start;
  } finally {
    await browser.close();
  }
  return result;
}

main().then(result => console.log(JSON.stringify(result)), e => {
  console.error(e);
  process.exit(1);
});
