// SPDX-License-Identifier: GPL-3.0-or-later
// The page's module under node on one photograph held for a 1920 x 1080 screen: how long the load
// (the reduced decode), the Pixels view's 1920 x 1080 part at the top and at the bottom (decoded
// from the file at full size) and the fit from the file take. One run each, for a feel of the
// page's waits; not part of make test.
//   node bench/web/held-times.mjs BUILD_WEB_FOLDER PHOTO.jpg
import {readFileSync} from 'node:fs';
import {basename, join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';

const [web, photo] = process.argv.slice(2).map((p) => resolve(p));
const {default: createKestrovane} = await import(pathToFileURL(join(web, 'kestrovane.mjs')));
const kv = await createKestrovane({wasmBinary: readFileSync(join(web, 'kestrovane.wasm'))});
const s = new kv.Session();
s.setRules('width <= 1400 pixels\r\nheight <= 1050 pixels\r\nfile size <= 300 kilobytes\r\n');
s.start({year: 2026, month: 12, day: 18});
s.applySettings({member: '', width: '1400', height: '1050', size: '300', dontShow: true,
  best: false});
s.setScreen(1920, 1080);
const timed = (label, call) => {
  const t = performance.now();
  const r = call();
  if (r.error) throw new Error(`${label}: ${r.error}`);
  console.log(`${label.padEnd(34)} ${String(Math.round(performance.now() - t)).padStart(6)} ms`);
  return r;
};
const bytes = new Uint8Array(readFileSync(photo));
const v = timed(`load ${basename(photo)} (${bytes.length >> 20} MiB)`, () => s.load(basename(photo), bytes));
const part = (top) => ({left: 0, top, right: Math.min(1920, v.width), bottom: top + 1080});
timed('Pixels view, top', () => s.region(part(0)));
timed('Pixels view, bottom', () => s.region(part(v.height - 1080)));
s.toCrop();
timed('fit within 1400 x 1050', () => s.fit());
