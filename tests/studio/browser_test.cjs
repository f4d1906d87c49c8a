// Drives cvx-studio in headless chromium: paints with the mouse, checks the canvas against the
// engine's own pixels and renders, undoes and redoes, layers with a blend mode, zooms, saves
// and uploads; writes a screenshot of the painted studio.
//
// Environment: STUDIO_BIN (the cvx-studio program), CVX_BIN (the host program, whose --list
// gives the engine's catalogues), OUT_DIR (where studio.png goes).
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');
const png = require('./png.cjs');

const W = 480, H = 320;
let passed = 0, failed = 0;
function check(name, ok, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ` (${detail})` : ''}`);
}

function startServer() {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'studio-browser-'));
  const child = spawn(process.env.STUDIO_BIN, ['--port', '0', '--size', `${W}x${H}`], {
    stdio: ['ignore', 'pipe', 'inherit'],
    env: { ...process.env, TMPDIR: tmp },
  });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/(http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+)/);
      if (m) resolve({ child, url: m[1], tmp });
    });
    child.on('exit', (code) => reject(new Error(`cvx-studio exited with ${code}`)));
  });
}

// Page-side helpers, evaluated in the page.
const helpers = () => {
  window.t = {
    canvasRGBA(x, y, w, h) {
      return Array.from(window.studio.view.ctx.getImageData(x, y, w, h).data);
    },
    async canvasDigest(x, y, w, h) {
      const data = window.studio.view.ctx.getImageData(x, y, w, h).data;
      const hash = await crypto.subtle.digest('SHA-256', data);
      return Array.from(new Uint8Array(hash)).join(',');
    },
    // Compares the canvas with the engine's render of the visible picture at the current zoom:
    // the number of differing channel values over the part that is on the canvas.
    async compareWithRender() {
      const api = await import('/api.js');
      const v = window.studio.view;
      const px = await api.view(v.visible(), v.zoom.text);
      const at = v.toScreen(px.rect.x, px.rect.y);
      const x0 = Math.max(0, at.x), y0 = Math.max(0, at.y);
      const x1 = Math.min(v.canvas.width, at.x + px.width), y1 = Math.min(v.canvas.height, at.y + px.height);
      const img = v.ctx.getImageData(x0, y0, x1 - x0, y1 - y0).data;
      let diff = 0;
      const box = [1e9, 1e9, -1, -1];
      for (let y = y0; y < y1; y++)
        for (let x = x0; x < x1; x++)
          for (let c = 0; c < 3; c++)
            if (img[((y - y0) * (x1 - x0) + (x - x0)) * 4 + c] !== px.data[((y - at.y) * px.width + (x - at.x)) * 4 + c]) {
              diff++;
              box[0] = Math.min(box[0], x); box[1] = Math.min(box[1], y);
              box[2] = Math.max(box[2], x); box[3] = Math.max(box[3], y);
            }
      return { diff, compared: (x1 - x0) * (y1 - y0), width: px.width, height: px.height, ...(diff ? { box } : {}) };
    },
    async layer(slot) {
      const r = await fetch(`/api/layer-pixels?slot=${slot}`);
      return new Uint8Array(await r.arrayBuffer());
    },
    // Differences between a layer's RGB and the canvas at 100 %, over the whole picture.
    async compareLayerWithCanvas(slot) {
      const layer = await this.layer(slot);
      const v = window.studio.view;
      const { width, height } = window.studio.state;
      const img = v.ctx.getImageData(v.ox, v.oy, width, height).data;
      let diff = 0;
      for (let i = 0; i < width * height * 4; i++) if (i % 4 !== 3 && img[i] !== layer[i]) diff++;
      return diff;
    },
    set(id, value) {
      const e = document.getElementById(id);
      if (e.type === 'checkbox') e.checked = value;
      else e.value = value;
      e.dispatchEvent(new Event('input'));
      e.dispatchEvent(new Event('change'));
    },
  };
};

async function main() {
  const { child, url, tmp } = await startServer();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'studio-chromium-'));
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: { width: 1100, height: 700 },
    acceptDownloads: true,
  });
  try {
    const page = context.pages()[0] || (await context.newPage());
    page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
    await page.goto(url);
    await page.waitForSelector('body[data-ready="1"]', { timeout: 10000 });
    await page.evaluate(helpers);
    const idle = () => page.evaluate(() => window.studio.idle());
    const token = new URL(url).searchParams.get('token');
    const server = async (p) => {
      const r = await fetch(new URL(p, url), { headers: { 'X-Studio-Token': token } });
      if (!r.ok) throw new Error(`${p}: ${r.status}`);
      return new Uint8Array(await r.arrayBuffer());
    };
    await idle();

    // The blend and mix menus are the engine's own tables, as the host program lists them.
    for (const [select, list, key] of [['#layer-blend', 'blend', 'name'], ['#mix-mode', 'mix', 'number']]) {
      const engine = execFileSync(process.env.CVX_BIN, ['--list', list], { encoding: 'utf8' })
        .trim().split('\n').map((line) => line.match(/^\s*(\d+)  (.+)$/))
        .map((m) => (key === 'name' ? m[2] : m[1]));
      const menu = await page.$$eval(`${select} option`, (options) => options.map((o) => o.value));
      check(`the ${list} menu is the engine's ${list} list`, engine.length > 0 && JSON.stringify(menu) === JSON.stringify(engine),
        `${menu.length} options, ${engine.length} rows`);
    }
    // The page's picture size fields take the longest side from the server.
    const catalogue = JSON.parse(Buffer.from(await server('/api/catalogue')).toString());
    const maxes = await page.$$eval('#new-width, #new-height, #menu-resize-width, #menu-resize-height',
      (inputs) => inputs.map((i) => i.max));
    check("the size fields take the server's longest side",
      catalogue.maxSide > 0 && maxes.length === 4 && maxes.every((m) => m === String(catalogue.maxSide)),
      `${maxes.join(' ')} against ${catalogue.maxSide}`);
    const box = await page.locator('#canvas').boundingBox();
    const origin = await page.evaluate(() => ({ x: window.studio.view.ox, y: window.studio.view.oy }));
    const screen = (px, py) => ({ x: box.x + origin.x + px, y: box.y + origin.y + py });
    async function drag(points) {
      const p0 = screen(...points[0]);
      await page.mouse.move(p0.x, p0.y);
      await page.mouse.down();
      for (const p of points.slice(1)) {
        const s = screen(...p);
        await page.mouse.move(s.x, s.y, { steps: 8 });
      }
      await page.mouse.up();
      await idle();
    }
    const at = (px, py) => page.evaluate(([x, y]) => window.t.canvasRGBA(x, y, 1, 1),
      [origin.x + px, origin.y + py]);

    // A stroke on the background with the mouse; with the empty layer above it hidden the page
    // shows the background's own pixels.
    await page.locator('#layer-list li[data-slot="2"] .visible').click();
    await page.locator('#layer-list li[data-slot="1"] .name').click();
    await idle();
    await page.evaluate(() => {
      window.t.set('size', 16);
      window.t.set('softness', 0);
      window.t.set('color', '#c83214');
    });
    const before = await page.evaluate(() => window.t.canvasDigest(0, 0, 700, 500));
    await drag([[40, 60], [300, 60]]);
    const after = await page.evaluate(() => window.t.canvasDigest(0, 0, 700, 500));
    let changedOnPath = 0;
    for (let x = 50; x <= 290; x += 20) {
      const p = await at(x, 60);
      if (p[0] !== 255 || p[1] !== 255 || p[2] !== 255) changedOnPath++;
    }
    check('pixels along the stroke change', changedOnPath === 13, `${changedOnPath}/13`);
    const far = [await at(40, 250), await at(400, 200), await at(300, 100)];
    check('pixels far from the stroke stay white', far.every((p) => p[0] === 255 && p[1] === 255 && p[2] === 255), JSON.stringify(far));
    const centre = await at(170, 60);
    check('stroke colour at its centre', centre[0] === 200 && centre[1] === 50 && centre[2] === 20, centre.join(','));
    const layerDiff = await page.evaluate(() => window.t.compareLayerWithCanvas(1));
    check('the layer equals the canvas at 100 %', layerDiff === 0, `${layerDiff} differ`);

    await page.keyboard.press('Control+z');
    await idle();
    const undone = await page.evaluate(() => window.t.canvasDigest(0, 0, 700, 500));
    check('Ctrl+Z restores the canvas exactly', undone === before);
    await page.keyboard.press('Control+Shift+z');
    await idle();
    const redone = await page.evaluate(() => window.t.canvasDigest(0, 0, 700, 500));
    check('Ctrl+Shift+Z repeats the stroke', redone === after && redone !== before);
    await page.locator('#layer-list li[data-slot="2"] .visible').click();
    await idle();

    // A Multiply layer over the first stroke.
    await page.click('#layer-add');
    await idle();
    await page.selectOption('#layer-blend', 'Multiply');
    await idle();
    await page.evaluate(() => window.t.set('color', '#3c78e6'));
    await drag([[150, 20], [150, 200]]);
    const state = await page.evaluate(() => window.studio.state);
    const top = state.layers.find((l) => l.slot === state.current);
    check('the new layer is Multiply', top.blend === 'Multiply' && state.layers.length === 3);
    const cross = await at(150, 60), alone = await at(150, 150);
    const product = [200 * 60, 50 * 120, 20 * 230].map((v) => v / 255);
    check('Multiply darkens where the strokes cross',
      cross.slice(0, 3).every((v, i) => Math.abs(v - product[i]) <= 3), `${cross.slice(0, 3)} vs ${product.map(Math.round)}`);
    check('Multiply over white keeps the colour',
      Math.abs(alone[0] - 60) <= 2 && Math.abs(alone[1] - 120) <= 2 && Math.abs(alone[2] - 230) <= 2, alone.join(','));
    let cmp = await page.evaluate(() => window.t.compareWithRender());
    check('the canvas equals the engine render at 100 %', cmp.diff === 0 && cmp.compared === W * H, JSON.stringify(cmp));

    // Zoom with the wheel: 400 %, then 25 %.
    const mid = screen(150, 60);
    await page.mouse.move(mid.x, mid.y);
    for (let i = 0; i < 3; i++) await page.mouse.wheel(0, -100);
    await idle();
    let zoom = await page.evaluate(() => window.studio.view.zoom.text);
    cmp = await page.evaluate(() => window.t.compareWithRender());
    check('400 %: the canvas equals the engine render', zoom === '4' && cmp.diff === 0 && cmp.compared > 100000, `${zoom} ${JSON.stringify(cmp)}`);
    for (let i = 0; i < 6; i++) await page.mouse.wheel(0, 100);
    await idle();
    zoom = await page.evaluate(() => window.studio.view.zoom.text);
    cmp = await page.evaluate(() => window.t.compareWithRender());
    check('25 %: the canvas equals the engine render', zoom === '1/4' && cmp.diff === 0 && cmp.width === W / 4, `${zoom} ${JSON.stringify(cmp)}`);
    await page.evaluate(() => window.studio.view.setPicture(window.studio.state.width, window.studio.state.height));
    await idle();

    // Save as PNG: the file holds the composite.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-png')]);
    const saved = png.decode(fs.readFileSync(await download.path()));
    const composite = await server(`/api/view?x=0&y=0&w=${W}&h=${H}&zoom=1`);
    let saveDiff = 0;
    for (let i = 0; i < W * H; i++)
      for (let c = 0; c < 3; c++) if (saved.pixels[i * saved.channels + c] !== composite[i * 4 + c]) saveDiff++;
    check('the saved PNG equals the composite', saved.width === W && saved.height === H && saveDiff === 0, `${saved.width}x${saved.height}, ${saveDiff} differ`);

    // Upload a PNG as a new layer.
    const uw = 64, uh = 48, rgba = new Uint8Array(uw * uh * 4);
    for (let y = 0; y < uh; y++)
      for (let x = 0; x < uw; x++) rgba.set([x * 4, y * 5, 255 - x * 3, 255], (y * uw + x) * 4);
    const file = path.join(tmp, 'upload.png');
    fs.writeFileSync(file, png.encodeRGBA(uw, uh, rgba));
    await page.setInputFiles('#open-layer', file);
    await page.waitForFunction(() => window.studio.state.layers.length === 4, null, { timeout: 10000 });
    await idle();
    const slot = await page.evaluate(() => window.studio.state.current);
    const layer = await server(`/api/layer-pixels?slot=${slot}`);
    let upDiff = 0;
    for (let y = 0; y < uh; y++)
      for (let x = 0; x < uw * 4; x++) if (layer[y * W * 4 + x] !== rgba[y * uw * 4 + x]) upDiff++;
    check('an uploaded PNG becomes a layer', upDiff === 0 && layer[(uh * W + uw) * 4 + 3] === 0, `${upDiff} differ`);

    // Something to look at: a few strokes with grit and pressure on a fresh layer.
    await page.click('#layer-add');
    await idle();
    await page.evaluate(() => {
      window.t.set('size', 40);
      window.t.set('softness', 200);
      window.t.set('grit', 3);
      window.t.set('grit-size', 2);
      window.t.set('density', 200);
      window.t.set('color', '#2a9d6f');
    });
    const wave = [];
    for (let x = 30; x <= 450; x += 30) wave.push([x, 250 + Math.round(30 * Math.sin(x / 40))]);
    await drag(wave);
    await page.evaluate(() => {
      window.t.set('grit', 0);
      window.t.set('size', 24);
      window.t.set('alpha', 60);
      window.t.set('glaze', true);
      window.t.set('color', '#f2b134');
    });
    await drag([[330, 40], [420, 120], [360, 180], [300, 120], [330, 40]]);
    cmp = await page.evaluate(() => window.t.compareWithRender());
    check('after more strokes the canvas still equals the render', cmp.diff === 0, JSON.stringify(cmp));
    const out = process.env.OUT_DIR || path.join(__dirname, '..', '..', 'out');
    fs.mkdirSync(out, { recursive: true });
    await page.evaluate(() => { document.getElementById('panel').scrollTop = 0; });
    await page.screenshot({ path: path.join(out, 'studio.png') });
  } finally {
    await context.close();
    child.kill('SIGTERM');
    await new Promise((r) => child.once('exit', r));
    check('the server removes its temporary folder on exit',
      fs.readdirSync(tmp).every((n) => !n.startsWith('cvx-studio-')));
    fs.rmSync(tmp, { recursive: true, force: true });
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

const timer = setTimeout(() => {
  console.log('browser test timed out');
  process.exit(1);
}, 120000);
timer.unref();
main().catch((e) => {
  console.log(`FAIL ${e.stack || e}`);
  process.exit(1);
});
