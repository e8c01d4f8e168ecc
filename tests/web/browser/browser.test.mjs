// SPDX-License-Identifier: GPL-3.0-or-later
// The page in Debian's chromium, headless, served from the browser edition's build folder: a
// member sets up, loads a photograph, turns it, drags a crop rectangle with the mouse, sharpens,
// fills the details and saves; the downloaded entry is the native kestrovane-cli's for the same
// steps, byte for byte. A damaged picture, and one changed after it was picked, then get the
// program's message and lose nothing, and the page asks for nothing but its own files.
//
// Environment: KV_WEB_OUTPUT (the build's web folder), KV_CLI (the native kestrovane-cli),
// KV_BROWSER_MODULES (the folder holding node_modules/puppeteer-core), KV_CHROMIUM (optional).
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import {existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {serve} from './serve.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const web = process.env.KV_WEB_OUTPUT;
const cli = process.env.KV_CLI;
const chromium = process.env.KV_CHROMIUM || '/usr/bin/chromium';
if (!web || !existsSync(join(web, 'index.html')) || !existsSync(join(web, 'kestrovane.wasm'))) {
  console.log(`SKIP: no browser edition in ${web} (make web builds it)`);
  process.exit(77);
}
assert.ok(cli && existsSync(cli), `the native kestrovane-cli is missing: ${cli}`);
assert.ok(existsSync(chromium), `${chromium} is missing: scripts/install-deps.sh web installs it`);
const require = createRequire(join(process.env.KV_BROWSER_MODULES || here, 'node_modules') + '/');
const puppeteer = require('puppeteer-core');

const rulesText = readFileSync(join(here, '../../../scripts/sample-rules.txt'));
const work = mkdtempSync(join(tmpdir(), 'kv-browser-'));
const downloads = join(work, 'downloads');
let server, browser, page;
const consoleProblems = [], foreignRequests = [];

// Runs until the page is idle again (no action under way), asks something in a dialog or shows a
// full-screen view.
async function settled() {
  await page.waitForFunction(() => !document.body.hasAttribute('aria-busy') ||
      document.querySelector('dialog[open]') || !document.getElementById('fullView').hidden,
  {timeout: 60000});
}

async function click(selector) {
  await page.click(selector);
  await settled();
}

const text = (selector) => page.$eval(selector, (e) => e.textContent);
const step = () => page.evaluate(() => Number(document.body.dataset.step));

async function openDialogText() {
  return page.evaluate(() => {
    const d = document.querySelector('dialog[open]');
    return d ? d.id + ': ' + d.innerText : '';
  });
}

async function expectMessageBox(title) {
  await page.waitForSelector('#messageBox[open]', {timeout: 60000});
  assert.equal(await text('#messageTitle'), title);
  return text('#messageText');
}

async function acceptMessageBox() {
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.querySelector('#messageBox[open]'));
  await settled();
}

// The photograph: drawn and encoded by the browser itself (its own JPEG encoder, not ours), so
// that the page decodes a camera-like JPEG: gradients, shapes and fine noise, 3000 x 2000.
async function makePhotograph() {
  const base64 = await page.evaluate(async () => {
    const c = new OffscreenCanvas(3000, 2000);
    const g = c.getContext('2d');
    const sky = g.createLinearGradient(0, 0, 0, 2000);
    sky.addColorStop(0, '#1d4f91');
    sky.addColorStop(0.55, '#e9b57a');
    sky.addColorStop(1, '#2f4a22');
    g.fillStyle = sky;
    g.fillRect(0, 0, 3000, 2000);
    let seed = 12345;
    const rnd = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 4294967296);
    for (let i = 0; i < 400; i++) {
      g.fillStyle = `hsla(${rnd() * 360}, 60%, ${30 + rnd() * 40}%, 0.5)`;
      g.beginPath();
      g.arc(rnd() * 3000, rnd() * 2000, 10 + rnd() * 120, 0, 2 * Math.PI);
      g.fill();
    }
    const img = g.getImageData(0, 0, 3000, 2000);
    for (let i = 0; i < img.data.length; i += 4) {
      const n = (rnd() - 0.5) * 24;
      img.data[i] += n, img.data[i + 1] += n, img.data[i + 2] += n;
    }
    g.putImageData(img, 0, 0);
    const blob = await c.convertToBlob({type: 'image/jpeg', quality: 0.92});
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(s);
  });
  const path = join(work, 'photo.jpg');
  writeFileSync(path, Buffer.from(base64, 'base64'));
  return path;
}

async function choosePicture(buttonSelector, path) {
  const [chooser] = await Promise.all([page.waitForFileChooser({timeout: 30000}), page.click(buttonSelector)]);
  await chooser.accept([path]);
  await settled();
}

async function waitForDownload(name) {
  const path = join(downloads, name);
  for (let i = 0; i < 600; i++) {
    if (existsSync(path) && !readdirSync(downloads).some((f) => f.endsWith('.crdownload')))
      return readFileSync(path);
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`no download ${name}; the folder holds: ${readdirSync(downloads).join(', ')}`);
}

// The browser's file chooser is intercepted from the start: turned on by the first wait for one,
// it might otherwise come too late for a chooser that a key press opens at once.
async function interceptFileChoosers(p) {
  await p.waitForFileChooser({timeout: 1}).catch(() => {});
}

before(async () => {
  server = await serve(web, {'/rules.txt': rulesText});
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: join(work, 'profile'),
    args: [...(root ? ['--no-sandbox'] : []), '--disable-gpu', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  page = await browser.newPage();
  await page.setViewport({width: 1100, height: 800});
  page.on('console', (m) => {
    if (m.type() === 'error' || /Content.Security.Policy|Refused to/i.test(m.text()))
      consoleProblems.push(m.text());
  });
  page.on('pageerror', (e) => consoleProblems.push('page error: ' + e.message));
  page.on('request', (r) => {
    if (!r.url().startsWith(server.url) && !/^(data|blob):/.test(r.url())) foreignRequests.push(r.url());
  });
  await interceptFileChoosers(page);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  await page.goto(server.url);
  await page.waitForFunction(() => document.body.dataset.ready === 'true' ||
      document.querySelector('dialog[open]'), {timeout: 60000});
});

after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(work, {recursive: true, force: true});
});

test('the banner settings page asks for the missing member first, as at the window\'s start', async () => {
  await page.waitForSelector('#settingsPage[open].banner');
  assert.equal(await text('#memberLabel'), 'Membership number');
  assert.equal(await page.$eval('#width', (e) => e.value), '1400');
  // "enter" without a member: the settings stay incomplete and the program says why.
  await page.click('#enterButton');
  assert.equal(await expectMessageBox('ERROR'), 'invalid member id');
  await acceptMessageBox();
  assert.equal(await text('#prompt'), 'Setup parameters need correction');
  assert.ok(await page.$eval('#button1', (e) => e.hidden));
  await click('#button2');
  await page.waitForSelector('#settingsPage[open]:not(.banner)');
  await page.type('#member', '1234');
  await click('#enterButton');
  assert.equal(await text('#prompt'), 'Load a picture file?');
  assert.match(await text('#status'), /^Member 1234, width limit = 1400 pixels/);
});

let photo, crop;

test('load, turn right, drag a crop rectangle, sharpen and save downloads the entry', async () => {
  photo = await makePhotograph();
  // From the keyboard: "yes" has the focus after the settings page, Enter opens the picker, Tab
  // goes on to "rotate right".
  assert.equal(await page.evaluate(() => document.activeElement.id), 'button1');
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.keyboard.press('Enter')]);
  await chooser.accept([photo]);
  await settled();
  assert.equal(await step(), 2, await openDialogText());
  assert.match(await text('#status'), /^FILE "photo\.jpg" LOADED \d+ kb \(3000x2000\) EXCEEDS SIZE LIMITS$/);
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'rotate right');
  await page.keyboard.press('Enter');
  await settled();
  assert.match(await text('#info'), /^FILE "photo\.jpg"  W= 2000 H= 3000 W\/H= 0\.667 \(EXCEEDS SIZE LIMITS\)$/);
  await click('#button1');
  assert.equal(await text('#prompt'), 'Select a crop region with the cursor?');

  const box = await (await page.$('#picture')).boundingBox();
  const [l, t, r, b] = (await page.$eval('#picture', (e) => e.dataset.shown)).split(',').map(Number);
  await page.mouse.move(box.x + l + 37, box.y + t + 41);
  await page.mouse.down();
  for (let i = 1; i <= 8; i++)
    await page.mouse.move(box.x + l + 37 + ((r - l - 90) * i) / 8, box.y + t + 41 + ((b - t - 120) * i) / 8);
  await page.mouse.up();
  await page.waitForFunction(() => document.getElementById('picture').dataset.crop);
  crop = (await page.$eval('#picture', (e) => e.dataset.crop)).split(',').map(Number);
  const [cl, ct, cr, cb] = crop;
  assert.ok(cl > 0 && ct > 0 && cr < 2000 && cb < 3000 && cr - cl > 1000, `crop ${crop}`);
  await page.waitForFunction((w, h) => document.getElementById('info').textContent
      .includes(`SELECTION W= ${w} H= ${h}`), {}, cr - cl, cb - ct);

  await click('#button2');
  assert.equal(await text('#prompt'), 'Sharpen the image?');
  await click('#button2');
  assert.equal(await text('#prompt'), 'Save the image?');
  await page.click('#button1');
  await page.waitForSelector('#detailsForm[open]');
  const rows = await page.$$eval('#detailsRows label', (ls) => ls.map((l) => l.textContent));
  assert.deepEqual(rows, ['Membership number', 'Entry number', 'Title']);
  assert.equal(await page.$eval('#detail0', (e) => e.value), '1234');
  assert.equal(await page.$eval('#detail2', (e) => e.value), 'photo');
  // The entry number's box starts empty with the window's grey hint, and has the focus.
  assert.deepEqual(await page.$eval('#detail1', (e) => [e.value, e.placeholder]), ['', 'enter number']);
  await page.keyboard.type('7');
  await page.click('#detail2', {clickCount: 3});
  await page.keyboard.type('Red rose');
  await click('#detailsSave');
  // One digit where two are asked: the message, then the form again as left, on that box.
  assert.equal(await expectMessageBox('ERROR'), 'Number not 2 digits');
  await acceptMessageBox();
  await page.waitForSelector('#detailsForm[open]');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'detail1');
  assert.deepEqual(await page.$$eval('#detailsRows input', (es) => es.map((e) => e.value)),
      ['1234', '7', 'Red rose']);
  // Its text is selected: typing replaces it.
  await page.keyboard.type('07');
  await click('#detailsSave');
  assert.equal(await text('#prompt'), 'Save the image again?', await openDialogText());
  assert.match(await text('#status'), /1234_07_Red_rose\.jpg/);
  const entry = await waitForDownload('1234_07_Red_rose.jpg');

  const rulesPath = join(work, 'rules.txt'), out = join(work, 'native');
  writeFileSync(rulesPath, rulesText);
  mkdirSync(out);
  execFileSync(cli, ['--rules', rulesPath, '--no-user-data', '--member', '1234', '--rotate', 'right',
    '--crop', crop.join(','), '--sharpen', 'low', '--set', '#N=07', '--set', '#T=Red rose',
    '--out', out + '/', photo], {stdio: ['ignore', 'pipe', 'inherit']});
  const native = readFileSync(join(out, '1234_07_Red_rose.jpg'));
  assert.ok(entry.length <= 300 * 1024, `the entry is ${entry.length} bytes`);
  assert.ok(entry.equals(native), `page entry ${entry.length} bytes, native ${native.length} bytes`);
});

test('a damaged picture gets the program\'s message and loses nothing', async () => {
  const bytes = readFileSync(photo);
  const damaged = join(work, 'damaged.jpg');
  // The start of the photograph with its frame header overwritten: no decoder can make rows of it.
  const part = Buffer.from(bytes.subarray(0, 4096));
  const sof = part.indexOf(Buffer.from([0xff, 0xc0]));
  part.fill(0x41, sof + 2, sof + 40);
  writeFileSync(damaged, part);
  // Named as the page names it, without its folder.
  const nativeRun = spawnSync(cli, ['--rules', 'rules.txt', '--no-user-data', '--member', '1234',
    '--set', '#N=08', '--out', 'native/', 'damaged.jpg'], {cwd: work});
  assert.notEqual(nativeRun.status, 0);
  const nativeMessage = nativeRun.stderr.toString().trim();

  const pictureBefore = await text('#info');
  assert.match(pictureBefore, /^FILE "photo\.jpg"  W= \d+ H= 1050 /);
  await choosePicture('#shortcuts [data-key="L"]', damaged);
  const message = await expectMessageBox('ERROR');
  await acceptMessageBox();
  assert.ok(message.length > 0 && nativeMessage.includes(message),
      `page: "${message}"\nnative: "${nativeMessage}"`);
  // As after the window's Ctrl+L that loads nothing: the picture as it was, in the rotation step.
  assert.equal(await text('#prompt'), 'Is orientation correct for projection?');
  assert.equal(await text('#info'), pictureBefore);
  // The page goes on working: the same picture goes through the steps again.
  await click('#button1');
  assert.equal(await text('#prompt'), 'Select a crop region with the cursor?');
});

const cropNow = async () => {
  const c = await page.$eval('#picture', (e) => e.dataset.crop);
  return c ? c.split(',').map(Number) : null;
};
const ratioOf = ([l, t, r, b]) => (r - l) / (b - t);

test('Shift keeps the limits\' ratio; the keyboard selects, moves and drops a rectangle', async () => {
  assert.equal(await step(), 3);
  const box = await (await page.$('#picture')).boundingBox();
  const [l, t, r, b] = (await page.$eval('#picture', (e) => e.dataset.shown)).split(',').map(Number);
  // As in the window: the limits' frame, turned for a picture taller than wide.
  const kept = b - t > r - l ? 1050 / 1400 : 1400 / 1050;
  await page.keyboard.down('Shift');
  await page.mouse.move(box.x + l + 10, box.y + t + 10);
  await page.mouse.down();
  await page.mouse.move(box.x + r - 20, box.y + t + 60, {steps: 5}); // wide and low
  await page.mouse.up();
  await page.keyboard.up('Shift');
  await page.waitForFunction(() => document.getElementById('picture').dataset.crop);
  const shifted = await cropNow();
  assert.ok(Math.abs(ratioOf(shifted) - kept) < 0.02, `crop ${shifted}`);

  await page.focus('#picture');
  await page.keyboard.press('Escape');
  assert.equal(await cropNow(), null);
  await page.waitForFunction(() => / \((WITHIN|EXCEEDS) SIZE LIMITS\)$/.test(document.getElementById('info').textContent));
  await page.keyboard.press('ArrowDown'); // the first arrow selects, at the limits' ratio
  const first = await cropNow();
  assert.ok(first && Math.abs(ratioOf(first) - kept) < 0.02, `crop ${first}`);
  await page.keyboard.down('Alt');
  await page.keyboard.press('ArrowDown'); // ten screen pixels down
  await page.keyboard.up('Alt');
  const moved = await cropNow();
  assert.ok(moved[1] > first[1] && moved[3] - moved[1] === first[3] - first[1], `${first} -> ${moved}`);
  await page.keyboard.down('Shift');
  await page.keyboard.press('ArrowLeft'); // narrower by one screen pixel
  await page.keyboard.up('Shift');
  const sized = await cropNow();
  assert.ok(sized[2] < moved[2] && sized[0] === moved[0], `${moved} -> ${sized}`);
  await page.waitForFunction((w, h) => document.getElementById('info').textContent
      .endsWith(`SELECTION W= ${w} H= ${h} W/H= ${(w / h).toFixed(3)}`), {}, sized[2] - sized[0],
  sized[3] - sized[1]);
});

async function ctrl(key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
  await settled();
}

// The view's pixel at (x, y), on its canvas (one canvas pixel per screen pixel here).
const viewPixel = (x, y) => page.evaluate((x, y) =>
  Array.from(document.getElementById('fullCanvas').getContext('2d').getImageData(x, y, 1, 1).data), x, y);

test('Full and Pixels views, undo and clear from the keyboard and the shortcut buttons', async () => {
  const [pw, ph] = (await text('#info')).match(/W= (\d+) H= (\d+)/).slice(1).map(Number);
  await ctrl('f');
  await page.waitForSelector('#fullView:not([hidden])');
  // Drawn for the screen as it is once the browser's full-screen mode took effect (the page's size
  // here, headless).
  await page.waitForFunction(() => document.getElementById('fullView').dataset.drawn ===
      `${window.innerWidth}x${window.innerHeight}`);
  const [vw, vh] = await page.$eval('#fullCanvas', (c) => [c.width, c.height]);
  // "Full": the picture, higher than wide, fitted to the screen's height, centred, bars beside.
  const fittedWidth = Math.trunc((vh * pw) / ph);
  const barEnd = Math.trunc((vw - fittedWidth) / 2);
  assert.deepEqual(await viewPixel(barEnd - 2, vh >> 1), [0, 0, 0, 255]);
  assert.notDeepEqual(await viewPixel(barEnd + 2, vh >> 1), [0, 0, 0, 255], `${vw} x ${vh}`);
  await page.keyboard.press('x'); // any other key leaves the view open
  assert.equal(await page.$eval('#fullView', (e) => e.hidden), false);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#fullView[hidden]', {hidden: true});

  // "Pixels": one picture pixel per screen pixel; the picture is higher than the screen, so a drag
  // moves it: after dragging up by 150, the centre shows what was 150 pixels below it.
  await click('#shortcuts [data-key="P"]');
  await page.waitForSelector('#fullView:not([hidden])');
  const offset = () => page.$eval('#fullView', (e) => e.dataset.offset || '');
  await page.waitForFunction(() => document.getElementById('fullView').dataset.offset);
  const [ox, oy] = (await offset()).split(',').map(Number);
  assert.deepEqual([ox, oy], [Math.trunc((vw - pw) / 2), Math.trunc((vh - ph) / 2)]);
  const below = await viewPixel(550, 550);
  await page.mouse.move(550, 600);
  await page.mouse.down();
  await page.mouse.move(550, 500, {steps: 4});
  await page.mouse.move(550, 450, {steps: 2});
  await page.mouse.up();
  assert.equal(await offset(), `${ox},${oy - 150}`);
  await page.waitForFunction((want) => {
    const d = document.getElementById('fullCanvas').getContext('2d').getImageData(550, 400, 1, 1).data;
    return want.every((v, i) => v === d[i]);
  }, {timeout: 10000}, below);
  // Dragged far up, beyond what the module keeps around the view, and back in many quick steps:
  // the screen then shows the same full-size pixels as before, whatever came in between.
  const screenDigest = () => page.evaluate(() => {
    const c = document.getElementById('fullCanvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let h = 2166136261;
    for (let i = 0; i < d.length; i++) h = Math.imul(h ^ d[i], 16777619);
    return h >>> 0;
  });
  const before = await screenDigest();
  for (const [from, to] of [[500, 100], [500, 100], [500, 100], [100, 500], [100, 500], [100, 500]]) {
    await page.mouse.move(550, from);
    await page.mouse.down();
    await page.mouse.move(550, to, {steps: 8});
    await page.mouse.up();
  }
  assert.equal(await offset(), `${ox},${oy - 150}`);
  let after = 0;
  for (const until = Date.now() + 20000; Date.now() < until; await new Promise((r) => setTimeout(r, 100)))
    if ((after = await screenDigest()) === before) break;
  assert.equal(after, before, 'the screen after dragging back');
  // Without a mouse: an arrow key moves the picture as far as 100 pixels of dragging.
  await page.keyboard.press('ArrowDown');
  assert.equal(await offset(), `${ox},${oy - 250}`);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#fullView[hidden]', {hidden: true});
  assert.equal(await step(), 3);

  await ctrl('z'); // in the crop step: back to the rotation step
  assert.equal(await text('#prompt'), 'Is orientation correct for projection?');
  await ctrl('c');
  assert.equal(await text('#prompt'), 'Load a picture file?');
  assert.equal(await text('#info'), ''); // no picture, so no information line
  await page.keyboard.down('Control');
  await page.keyboard.press('f');
  await page.keyboard.up('Control');
  assert.equal(await expectMessageBox('ERROR'), 'No image');
  await acceptMessageBox();
});

test('the member\'s settings and log stay in this browser, and "forget me" removes them', async () => {
  await page.reload();
  await page.waitForSelector('#settingsPage[open].banner'); // shown at every start unless ticked
  assert.equal(await page.$eval('#member', (e) => e.value), '1234');
  await page.keyboard.press('Escape');
  await settled();
  assert.equal(await text('#prompt'), 'Load a picture file?');
  await click('#logButton');
  await page.waitForSelector('#logPage[open]');
  const log = await text('#logText');
  await page.keyboard.press('Escape');
  await settled();
  // The earlier visit's load and save trials, as the window's log has them.
  assert.match(log, /FILE "photo\.jpg" LOADED \d+ kb \(3000x2000\) EXCEEDS SIZE LIMITS\r\n/);
  assert.match(log, /FILE "1234_07_Red_rose\.jpg" SAVED \d+ kb, q= \d+\r\n/);

  await click('#button2');
  await page.waitForSelector('#settingsPage[open]');
  await page.click('#forgetButton');
  assert.match(await expectMessageBox('CONFIRM'), /^Forget the member identification/);
  await Promise.all([page.waitForNavigation(), page.click('#messageButtons button[value="yes"]')]);
  await page.waitForSelector('#settingsPage[open].banner');
  assert.equal(await page.$eval('#member', (e) => e.value), '');
  const kept = await page.evaluate(() => Object.keys(localStorage).filter((k) => k !== 'kestrovane.userData'));
  assert.deepEqual(kept, []);
  await page.type('#member', '1234');
  await click('#enterButton');
  assert.equal(await text('#prompt'), 'Load a picture file?');
});

test('at phone width, a finger drags the crop rectangle', async () => {
  const context = await browser.createBrowserContext();
  try {
    const p = await context.newPage();
    await p.setViewport({width: 390, height: 780, isMobile: true, hasTouch: true});
    await interceptFileChoosers(p);
    p.on('pageerror', (e) => consoleProblems.push('page error: ' + e.message));
    await p.goto(server.url);
    await p.waitForSelector('#settingsPage[open].banner');
    await p.type('#member', '1234');
    await p.tap('#enterButton');
    await p.waitForFunction(() => document.getElementById('prompt').textContent === 'Load a picture file?');
    const [chooser] = await Promise.all([p.waitForFileChooser(), p.tap('#button1')]);
    await chooser.accept([photo]);
    await p.waitForFunction(() => document.body.dataset.step === '2' && !document.body.hasAttribute('aria-busy'));
    await p.tap('#button1');
    await p.waitForFunction(() => document.body.dataset.step === '3');
    const box = await (await p.$('#picture')).boundingBox();
    const [l, t, r, b] = (await p.$eval('#picture', (e) => e.dataset.shown)).split(',').map(Number);
    assert.ok(r - l > 200 && r <= box.width, `the picture fits the phone's width: ${l}..${r} of ${box.width}`);
    await p.touchscreen.touchStart(box.x + l + 20, box.y + t + 30);
    for (let k = 1; k <= 6; k++)
      await p.touchscreen.touchMove(box.x + l + 20 + k * 30, box.y + t + 30 + k * 40);
    await p.touchscreen.touchEnd();
    await p.waitForFunction(() => document.getElementById('picture').dataset.crop);
    const [cl, ct, cr, cb] = (await p.$eval('#picture', (e) => e.dataset.crop)).split(',').map(Number);
    assert.ok(cl > 0 && ct > 0 && cr > cl && cb > ct, `crop ${[cl, ct, cr, cb]}`);
    await p.waitForFunction((w, h) => document.getElementById('info').textContent
        .includes(`SELECTION W= ${w} H= ${h}`), {}, cr - cl, cb - ct);
    // Clicked, not tapped: the emulated touch screen loses the first tap after a touch drag on any
    // page, a plain one too.
    await p.click('#button2');
    await p.waitForFunction(() => document.body.dataset.step === '4');
    // The crop, fitted within the limits, keeps its width to height ratio.
    const [, w, h] = (await p.$eval('#info', (e) => e.textContent)).match(/W= (\d+) H= (\d+) /);
    assert.ok(Math.abs(w / h - (cr - cl) / (cb - ct)) < 0.005 && (w == 1400 || h == 1050), `${w} x ${h}`);
  } finally {
    await context.close();
  }
});

test('without a rules.txt on the site, the member opens the club\'s rules file once', async () => {
  const bare = await serve(web, {'/rules.txt': null});
  const context = await browser.createBrowserContext();
  try {
    const p = await context.newPage();
    await interceptFileChoosers(p);
    p.on('pageerror', (e) => consoleProblems.push('page error: ' + e.message));
    await p.goto(bare.url);
    await p.waitForSelector('#settingsPage[open].banner');
    assert.match(await p.$eval('#rulesSource', (e) => e.textContent), /^No club rules yet/);
    assert.equal(await p.$eval('#width', (e) => e.value), '0');
    const open = async (name, bytes) => {
      const path = join(work, name);
      writeFileSync(path, bytes);
      const [chooser] = await Promise.all([p.waitForFileChooser(), p.click('#rulesButton')]);
      await chooser.accept([path]);
    };
    // A file that holds no text: the program's message, and nothing is kept.
    await open('binary.txt', Buffer.from([0, 1, 2, 0, 0x9f, 0, 7]));
    await p.waitForSelector('#messageBox[open]');
    assert.equal(await p.$eval('#messageTitle', (e) => e.textContent), 'ERROR');
    assert.ok((await p.$eval('#messageText', (e) => e.textContent)).length > 0);
    await p.keyboard.press('Enter');
    await p.waitForSelector('#messageBox[open]', {hidden: true});
    assert.match(await p.$eval('#rulesSource', (e) => e.textContent), /^No club rules yet/);

    await open('club.txt', rulesText);
    await p.waitForFunction(() => document.getElementById('width').value === '1400');
    assert.equal(await p.$eval('#rulesSource', (e) => e.textContent),
        'The club\'s rules: "club.txt", kept in this browser.');
    assert.equal(await p.$eval('#memberLabel', (e) => e.textContent), 'Membership number');
    await p.type('#member', '5678');
    await p.click('#enterButton');
    await p.waitForFunction(() => document.getElementById('prompt').textContent === 'Load a picture file?');
    // The next visit uses the kept rules without asking.
    await p.reload();
    await p.waitForSelector('#settingsPage[open].banner');
    assert.equal(await p.$eval('#height', (e) => e.value), '1050');
    assert.equal(await p.$eval('#member', (e) => e.value), '5678');
  } finally {
    await context.close();
    await bare.close();
  }
});

// The page reads the member's file in place at each step: one saved over meanwhile is refused in the
// program's words, and the picture stays as shown.
test('a picture file that changes between the steps gets the program\'s message and loses nothing', async () => {
  const changing = join(work, 'changing.jpg');
  writeFileSync(changing, readFileSync(photo));
  await choosePicture('#shortcuts [data-key="L"]', changing);
  assert.match(await text('#status'), /^FILE "changing\.jpg" LOADED \d+ kb \(3000x2000\)/);
  await click('#button1');
  assert.equal(await text('#prompt'), 'Select a crop region with the cursor?');
  const before = await text('#info');
  writeFileSync(changing, readFileSync(photo).subarray(0, 5000));
  await click('#button2'); // "no": fitted without a crop, from the file
  const message = await expectMessageBox('ERROR');
  await acceptMessageBox();
  assert.equal(message, 'Cannot read picture file "changing.jpg": the file cannot be read (I/O error)');
  assert.equal(await text('#prompt'), 'Select a crop region with the cursor?');
  assert.equal(await text('#info'), before);
});

test('a file of another kind is refused by name, and nothing but the page\'s files was asked for', async () => {
  const other = join(work, 'notes.png');
  writeFileSync(other, 'not a picture');
  await choosePicture('#shortcuts [data-key="L"]', other);
  assert.equal(await expectMessageBox('ERROR'), 'Illegal file notes.png');
  await acceptMessageBox();
  assert.deepEqual(foreignRequests, []);
  assert.deepEqual(consoleProblems, []);
  const asked = new Set(server.requests);
  for (const own of ['/', '/page.js', '/kestrovane.wasm', '/rules.txt']) assert.ok(asked.has(own), own);
});
