// Opens the home page in Debian's Chromium (headless, a fresh profile), takes
// a screenshot and prints what the layout check needs as one JSON line:
//   node home_page.js <url> <screenshot.png>
const { withBrowser, report } = require('./chromium');

async function main() {
  const [url, shot] = process.argv.slice(2);
  return withBrowser(async page => {
    await page.goto(url, { waitUntil: 'load' });
    const info = await page.evaluate(() => {
      const box = id => {
        const e = document.getElementById(id);
        if (!e)
          return null;
        const r = e.getBoundingClientRect();
        return { x: r.x, y: r.y, w: r.width, h: r.height, shown: getComputedStyle(e).display !== 'none',
                 text: e.innerText, className: e.className };
      };
      const tabs = [];
      const contents = [];
      for (let i = 0; i < 7; i++) {
        tabs.push(box('one' + i));
        contents.push(box('con_one_' + i));
      }
      // A Chinese glyph drawn in the page's font differs from a character no
      // font has (drawn as a box) only when a Chinese font is in use.
      const glyph = text => {
        const canvas = document.createElement('canvas');
        canvas.width = 40;
        canvas.height = 40;
        const g = canvas.getContext('2d');
        g.font = '28px ' + getComputedStyle(document.body).fontFamily;
        g.fillText(text, 4, 32);
        return Array.from(g.getImageData(0, 0, 40, 40).data).join(',');
      };
      const table = document.querySelector('#con_one_3 table');
      const r = table ? table.getBoundingClientRect() : null;
      return {
        title: document.title,
        tabs,
        contents,
        table: r ? { x: r.x, y: r.y, w: r.width, h: r.height, rows: table.rows.length } : null,
        chineseDrawn: glyph('实') !== glyph('\uE000') && glyph('实') !== glyph(' '),
        images: Array.from(document.images).map(i => ({ src: i.src, ok: i.complete && i.naturalWidth > 0 })),
      };
    });
    await page.screenshot({ path: shot });
    await page.click('#one1');
    info.afterClick = await page.evaluate(() => ({
      tab: document.getElementById('one1').className,
      shown: getComputedStyle(document.getElementById('con_one_1')).display,
      hidden: getComputedStyle(document.getElementById('con_one_3')).display,
    }));
    // A browser that is not logged in is told to log in for a detail.
    await page.click('#con_one_1 td.tdhover');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('tblMessage')).display !== 'none',
                               null, { timeout: 10000 });
    info.detailMessage = await page.evaluate(() => document.getElementById('divResult').innerHTML);
    info.detailShown = await page.evaluate(() => getComputedStyle(document.getElementById('divDetail')).display);
    info.errors = page.scriptErrors;
    return info;
  });
}

report(main);
