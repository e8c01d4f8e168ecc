// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the page's module under node as the page does: node SessionSteps.mjs WEB_OUTPUT JOB.json
// JOB: {rules, picture, name, member, number, screen, steps: [[method, ...arguments]], out}. Prints one
// JSON line: every call's error, the last view, and the entry saved (its bytes written to out).
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [webOutput, jobPath] = process.argv.slice(2);
const job = JSON.parse(readFileSync(jobPath, 'utf8'));
const { default: createKestrovane } = await import(pathToFileURL(join(webOutput, 'kestrovane.mjs')));
const kv = await createKestrovane({ wasmBinary: readFileSync(join(webOutput, 'kestrovane.wasm')) });
const s = new kv.Session();

const errors = [];
const keep = (result) => {
  errors.push(result.error ?? '');
  return result;
};
keep(s.setRules(new Uint8Array(readFileSync(job.rules))));
let view = keep(s.start({ year: 2026, month: 12, day: 17 }));
const settings = s.settings();
view = keep(s.applySettings({ member: job.member, width: String(settings.defaultWidth),
  height: String(settings.defaultHeight), size: String(settings.defaultSize), dontShow: true,
  best: !!job.best }));
// A small screen holds a larger picture reduced, as the page holds a large photograph.
if (job.screen) s.setScreen(job.screen, job.screen);
view = keep(s.load(job.name, new Uint8Array(readFileSync(job.picture))));

let saved = null;
for (const [method, ...args] of job.steps) {
  if (method === 'save' || method === 'saveNow') {
    // The details form left as it opens, but for the entry number.
    const form = s.entryForm(method === 'saveNow');
    const answers = form.rows.map((row) => row.kind === 'number' ? job.number
      : row.choices.length && row.selected >= 0 ? row.choices[row.selected] : row.text);
    view = saved = keep(s[method](answers));
    if (saved.saved) writeFileSync(job.out, saved.bytes);
  } else {
    view = keep(s[method](...args));
  }
}
process.stdout.write(JSON.stringify({ errors, step: view.step, status: view.status,
  saved: saved?.saved ?? false, fileName: saved?.fileName ?? '' }) + '\n');
