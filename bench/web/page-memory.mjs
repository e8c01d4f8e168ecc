// SPDX-License-Identifier: GPL-3.0-or-later
// The page's module in Debian's headless chromium, through the five steps on each photograph given
// (a quarter turn right, a tenth cropped off each side, low sharpening, the save): the size its
// WebAssembly memory has grown to (it never shrinks, so this is the peak), for the member's file
// copied into the module and the whole picture held ("whole", as the page did), against the file
// read in place and a copy held for a 1920 x 1080 screen ("held"). Each run has a fresh page and
// worker. Both must give the same entry bytes; the held run's entry is written to OUT_FOLDER as
// <photo>-page.jpg, for comparing with the native program's.
//   node bench/web/page-memory.mjs BUILD_WEB_FOLDER BROWSER_MODULES_FOLDER OUT_FOLDER PHOTO.jpg...
// (session-memory.sh runs it with the build's folders.)
import {createHash} from 'node:crypto';
import {writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {basename, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
const {serve} = await import(join(here, '../../tests/web/browser/serve.mjs'));
const [web, modules, out, ...photos] = process.argv.slice(2);
const require = createRequire(join(resolve(modules), 'node_modules') + '/');
const puppeteer = require('puppeteer-core');

const rules = ['width <= 1400 pixels', 'height <= 1050 pixels', 'file size <= 300 kilobytes',
  'file name format = Format : #M_#N_#T', '#M = Member number : #member',
  '#N = Entry number : #number/2', '#T = Title : #title', ''].join('\r\n');
const server = await serve(web, {'/rules.txt': Buffer.from(rules)});
const root = typeof process.getuid === 'function' && process.getuid() === 0;
const browser = await puppeteer.launch({
  executablePath: process.env.KV_CHROMIUM || '/usr/bin/chromium', headless: true,
  args: [...(root ? ['--no-sandbox'] : []), '--disable-gpu', '--no-first-run'],
});

// One run on a fresh page: the steps through the page's own line to the worker.
async function run(photo, held) {
  const page = await browser.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => document.body.dataset.ready === 'true' ||
      document.querySelector('dialog[open]'), {timeout: 60000});
  // The member's file as the picker gives it: read from disk, never loaded into the page.
  const input = await page.evaluateHandle(() => {
    const e = document.createElement('input');
    e.type = 'file';
    document.body.append(e);
    return e;
  });
  await input.uploadFile(photo);
  const result = await page.evaluate(async (input, held) => {
    const engine = await import('./engine.js');
    const call = engine.call;
    const file = input.files[0];
    const st = await call('settings');
    await call('applySettings', {member: '1234', width: String(st.defaultWidth),
      height: String(st.defaultHeight), size: String(st.defaultSize), dontShow: true, best: false});
    let v;
    if (held) {
      await call('setScreen', 1920, 1080);
      v = await call('loadPicture', file.name, file);
    } else {
      await call('setScreen', 0, 0);
      v = await call('load', file.name, new Uint8Array(await file.arrayBuffer()));
    }
    if (v.error) return {error: v.error};
    v = await call('turnRight');
    await call('toCrop');
    const w = v.width, h = v.height, tw = Math.trunc(w / 10), th = Math.trunc(h / 10);
    await call('crop', {left: tw, top: th, right: w - tw, bottom: h - th});
    await call('sharpen', 'low');
    const form = await call('entryForm', false);
    const answers = form.rows.map((r) => r.kind === 'number' ? '01'
        : r.choices.length && r.selected >= 0 ? r.choices[r.selected] : r.text);
    const saved = await call('save', answers);
    if (!saved.saved) return {error: saved.error};
    return {memory: await engine.free('memoryBytes'), bytes: Array.from(saved.bytes)};
  }, input, held);
  await page.close();
  if (result.error) throw new Error(`${basename(photo)}: ${result.error}`);
  const bytes = Buffer.from(result.bytes);
  if (held) writeFileSync(join(out, basename(photo, '.jpg') + '-page.jpg'), bytes);
  return {memory: result.memory / 2 ** 20, sha: createHash('sha256').update(bytes).digest('hex')};
}

const mib = (x) => x.toFixed(1).padStart(9);
console.log('picture            run     wasm memory MiB');
const rows = [];
try {
  for (const photo of photos) {
    const whole = await run(photo, false), held = await run(photo, true);
    for (const [name, r] of [['whole', whole], ['held', held]])
      console.log(`${basename(photo).padEnd(18)} ${name.padEnd(7)} ${mib(r.memory)}`);
    if (whole.sha !== held.sha) throw new Error(`${basename(photo)}: the entries differ`);
    console.log(`same entry bytes: whole and held, ${basename(photo)} (sha256 ${held.sha.slice(0, 16)})`);
    rows.push([basename(photo), whole.memory / held.memory]);
  }
} finally {
  await browser.close();
  server.close();
}
console.log('\n| picture | chromium: whole / held |\n|---|---|');
for (const [name, ratio] of rows) console.log(`| ${name} | ${ratio.toFixed(1)} |`);
