// What a browser needs to install the page as an app beyond what the site
// test checks of the manifest: an id of its own on the site's origin, and
// maskable icons whose drawing lies within the circle that every mask
// keeps, on a background that fills the whole square.  Chromium reads the
// manifest; Firefox does not install pages, so there it is skipped.
'use strict';

const assert = require('node:assert/strict');
const {describe, it} = require('node:test');
const {useSiteAndBrowser, browserName} = require('./web_page.js');

const onlyChromium = {skip: browserName === 'chromium' ? false : 'Firefox does not install pages from their manifest'};

describe('the page as an app', () => {
  const env = useSiteAndBrowser();

  it('has an id of its own and maskable icons drawn within the safe zone', onlyChromium, async () => {
    // Not in a context of its own, which the browser counts as private: a
    // private window installs nothing.
    const page = await env.browser.newPage();
    await page.goto(env.site.url, {waitUntil: 'load'});
    const cdp = await page.createCDPSession();
    const {errors} = await cdp.send('Page.getAppManifest');
    assert.deepEqual(errors, []);
    // The id, resolved against the start address's origin, stays the same
    // wherever on it the site is served.
    const {appId} = await cdp.send('Page.getAppId');
    assert.equal(appId, new URL('/sortdemo', env.site.url).href);
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);

    const address = await page.evaluate(() => document.querySelector('link[rel="manifest"]').href);
    const manifest = await (await fetch(address)).json();
    const maskable = manifest.icons.filter((icon) => (icon.purpose || '').split(' ').includes('maskable'));
    assert.deepEqual(maskable.map((icon) => icon.sizes), ['192x192', '512x512']);
    for (const icon of maskable) {
      // Every pixel opaque; outside the circle of 40 % of the width about
      // the centre (a pixel's farthest corner counting), all the
      // background's colour; inside, a drawing.
      const found = await page.evaluate(async (src) => {
        const image = new Image();
        image.src = src;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.naturalWidth;
        canvas.height = image.naturalHeight;
        const context2d = canvas.getContext('2d');
        context2d.drawImage(image, 0, 0);
        const size = canvas.width;
        const {data} = context2d.getImageData(0, 0, size, size);
        const background = data.slice(0, 4).join();
        let transparent = 0;
        let outside = 0;
        let drawn = 0;
        for (let y = 0; y < size; ++y) {
          for (let x = 0; x < size; ++x) {
            const at = 4 * (y * size + x);
            if (data[at + 3] !== 255) ++transparent;
            if (data.slice(at, at + 4).join() === background) continue;
            const far = Math.hypot(Math.max(Math.abs(x - size / 2), Math.abs(x + 1 - size / 2)),
              Math.max(Math.abs(y - size / 2), Math.abs(y + 1 - size / 2)));
            if (far > 0.4 * size) ++outside;
            else ++drawn;
          }
        }
        return {size, background, transparent, outside, drawn};
      }, new URL(icon.src, address).href);
      assert.equal(`${found.size}x${found.size}`, icon.sizes, icon.src);
      assert.equal(found.transparent, 0, `${icon.src}: ${JSON.stringify(found)}`);
      assert.equal(found.outside, 0, `${icon.src}: ${JSON.stringify(found)}`);
      assert.ok(found.drawn > found.size * found.size / 20, `${icon.src}: ${JSON.stringify(found)}`);
    }
    await page.close();
  });
});
