// SPDX-License-Identifier: GPL-3.0-or-later
// The Pixels view of a held photograph dragged across it, in two builds of the page's module in one
// node run: each drag step asks for the 1920 x 1080 part on the screen, as the page does, from both
// modules in turn (so that a busy machine slows both alike), and checks that they give the same
// pixels. Reports the time per step (mean and slowest), the memory each module grew to, and the
// ratios of the second build to the first. Not part of make test.
//   node bench/web/drag-times.mjs BEFORE_WEB_FOLDER AFTER_WEB_FOLDER PHOTO.jpg [STEPS]
import {readFileSync} from 'node:fs';
import {basename, join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';

const [beforeWeb, afterWeb, photo] = process.argv.slice(2, 5).map((p) => resolve(p));
const steps = Number(process.argv[5] || 64);
const bytes = new Uint8Array(readFileSync(photo));

async function session(web) {
  const {default: createKestrovane} = await import(pathToFileURL(join(web, 'kestrovane.mjs')));
  const kv = await createKestrovane({wasmBinary: readFileSync(join(web, 'kestrovane.wasm'))});
  const s = new kv.Session();
  s.setRules('width <= 1400 pixels\r\nheight <= 1050 pixels\r\nfile size <= 300 kilobytes\r\n');
  s.start({year: 2026, month: 12, day: 18});
  s.applySettings({member: '', width: '1400', height: '1050', size: '300', dontShow: true,
    best: false});
  s.setScreen(1920, 1080);
  const v = s.load(basename(photo), bytes.slice());
  if (v.error) throw new Error(`${web}: ${v.error}`);
  return {kv, s, v, times: []};
}

const runs = [await session(beforeWeb), await session(afterWeb)];
const {width, height} = runs[0].v;
// Two drags as a member makes them: across the picture from its top left corner to its bottom
// right one, then back along its middle row, in equal steps.
const parts = [];
for (let i = 0; i <= steps; i++) {
  const left = Math.round(((width - 1920) * i) / steps), top = Math.round(((height - 1080) * i) / steps);
  parts.push({left, top, right: left + 1920, bottom: top + 1080});
}
const middle = Math.round((height - 1080) / 2);
for (let i = steps; i >= 0; i--) {
  const left = Math.round(((width - 1920) * i) / steps);
  parts.push({left, top: middle, right: left + 1920, bottom: middle + 1080});
}
for (const part of parts) {
  const got = runs.map((run) => {
    const t = performance.now();
    const r = run.s.region(part);
    run.times.push(performance.now() - t);
    if (r.error) throw new Error(r.error);
    return r.data;
  });
  if (got[0].length !== got[1].length || !got[0].every((v, i) => v === got[1][i]))
    throw new Error(`different pixels at ${JSON.stringify(part)}`);
}
const report = runs.map((run, i) => {
  const mean = run.times.reduce((a, b) => a + b, 0) / run.times.length;
  return {build: i ? 'after' : 'before', mean, slowest: Math.max(...run.times),
    memory: run.kv.HEAP8.buffer.byteLength / 2 ** 20};
});
console.log(`${basename(photo)}: ${width} x ${height}, ${parts.length} drag steps of the 1920 x 1080 view, same pixels`);
for (const r of report)
  console.log(`${r.build.padEnd(7)} mean ${r.mean.toFixed(1).padStart(7)} ms  slowest ${r.slowest.toFixed(0).padStart(5)} ms  memory ${r.memory.toFixed(0).padStart(5)} MiB`);
const [b, a] = report;
console.log(`ratio   mean ${(a.mean / b.mean).toFixed(3)}  slowest ${(a.slowest / b.slowest).toFixed(2)}  memory ${(a.memory / b.memory).toFixed(2)}`);
