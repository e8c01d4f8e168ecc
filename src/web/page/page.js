// SPDX-License-Identifier: GPL-3.0-or-later
// The page's main window: the step bar with its prompt and three buttons, the picture area, the
// status line, the Ctrl shortcuts and their buttons, loading by picker or by dropping a file, and
// saving as a download or into the folder the member chose. The module does the work and says what
// to show; this file shows it and asks the member what the window would ask.
import * as engine from './engine.js';
import {anyDialogOpen, askChoice, showError, showErrors, showInformation, showModal} from './dialogs.js';
import {askDetails} from './details.js';
import {helpLines} from './help.js';
import {selectionRatio} from './geometry.js';
import * as picture from './picture.js';
import {download, isForgotten, setRulesOrigin, showLog, showSettingsPage} from './settings.js';
import * as storage from './storage.js';
import * as views from './views.js';

const $ = (id) => document.getElementById(id);
const buttons = [$('button1'), $('button2'), $('button3')];

let view = null, limits = {width: 0, height: 0}, working = false;

// One action at a time, under the busy pointer; a failure of the page itself is shown as an error
// box and leaves the page usable.
async function act(work) {
  if (working) return;
  working = true;
  document.body.classList.add('busy');
  document.body.setAttribute('aria-busy', 'true');
  try {
    await work();
  } catch (e) {
    await showError(String(e && e.message ? e.message : e));
  } finally {
    working = false;
    document.body.classList.remove('busy');
    document.body.removeAttribute('aria-busy');
  }
}

async function keepUserData() {
  if (isForgotten()) return;
  storage.keepUserData(await engine.call('userData'));
  const failure = storage.takeStoreFailure();
  if (failure) await showError(failure);
}

async function render(v) {
  view = v;
  document.body.dataset.step = v.step;
  document.body.classList.toggle('afterSave', v.afterSave);
  $('prompt').textContent = v.prompt;
  v.captions.forEach((caption, i) => {
    buttons[i].hidden = caption === '*';
    buttons[i].textContent = caption;
    buttons[i].title = v.hints[i];
  });
  $('status').textContent = v.status;
  $('info').textContent = v.info === v.status ? '' : v.info;
  for (const b of document.querySelectorAll('#shortcuts button[data-key]'))
    b.setAttribute('aria-disabled', String(!v.settingsValid));
  $('dropHint').hidden = v.width > 0 || !v.settingsValid;
  picture.enableCrop(v.step === 3, selectionRatio(limits.width, limits.height, v.width, v.height));
  await picture.update(v);
}

// A step call: the view it returns is shown, then its error box, then the user data is kept.
async function step(method, ...args) {
  const v = await engine.call(method, ...args);
  await render(v);
  if (v.error) await showError(v.error);
  await keepUserData();
  return v;
}

async function refreshRatio() {
  const st = await engine.call('settings');
  limits = {width: st.width, height: st.height};
}

async function settingsPage(look) {
  const r = await showSettingsPage(look);
  await refreshRatio();
  await render(r);
  await showErrors(r.missing);
  await keepUserData();
  // Complete settings: the keyboard goes on from "yes".
  if (!buttons[0].hidden) buttons[0].focus();
}

// The help text's paragraphs reflow to the page's width; its indented lines (the steps, the
// shortcuts with their tab-separated key and description) stay lines of their own.
function helpParts(lines) {
  const parts = [];
  let paragraph = [];
  const flush = () => {
    if (!paragraph.length) return;
    const p = document.createElement('p');
    p.textContent = paragraph.join(' ');
    parts.push(p);
    paragraph = [];
  };
  for (const line of lines) {
    if (line === '') {
      flush();
    } else if (/^(\t| {3})/.test(line)) {
      flush();
      const row = document.createElement('div');
      row.className = 'line';
      for (const cell of line.trim().split('\t')) {
        const span = document.createElement('span');
        span.textContent = cell;
        row.append(span, '\t');
      }
      parts.push(row);
    } else {
      paragraph.push(line);
    }
  }
  flush();
  return parts;
}

async function helpPage() {
  $('helpText').replaceChildren(...helpParts([await engine.free('version'), '', ...helpLines]));
  await showModal($('helpPage'), $('helpText'));
}

// Loading: the picker's or the dropped file; the module refuses other kinds with its message.
async function loadFile(file) {
  const name = file.name;
  const isPicture = /\.(jpg|bmp)$/i.test(name);
  // The worker reads the file in place: a large photograph is never copied into memory whole.
  if (isPicture && engine.inWorker()) {
    $('status').textContent = 'Loading ' + name;
    return step('loadPicture', name, file);
  }
  let bytes = new Uint8Array(0);
  if (isPicture) {
    $('status').textContent = 'Loading ' + name;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      $('status').textContent = view.status;
      return showError(`Cannot read picture "${name}": ${e.message}`);
    }
  }
  await step('load', name, bytes);
}

$('filePicker').addEventListener('change', () => {
  const file = $('filePicker').files[0];
  $('filePicker').value = '';
  if (file) act(() => loadFile(file));
});

const choosePicture = () => $('filePicker').click();

// The folder the member chose for entries, when the browser has one and may still write there.
async function entryFolder() {
  const folder = await storage.entryFolder();
  if (!folder) return null;
  try {
    const options = {mode: 'readwrite'};
    if ((await folder.queryPermission(options)) === 'granted') return folder;
    return (await folder.requestPermission(options)) === 'granted' ? folder : null;
  } catch {
    return null;
  }
}

async function fileExists(folder, name) {
  try {
    await folder.getFileHandle(name);
    return true;
  } catch {
    return false;
  }
}

async function writeInto(folder, name, bytes) {
  const handle = await folder.getFileHandle(name, {create: true});
  const out = await handle.createWritable();
  await out.write(bytes);
  await out.close();
}

// "yes" in step 5, or Ctrl+S from any step: the details, the folder's overwrite question, then the
// entry from the module, downloaded or written into the folder.
async function save(anyStep) {
  const form = await engine.call('entryForm', anyStep);
  if (form.refusal) return showError(form.refusal);
  const named = await askDetails(form, (answers) => engine.call('entryName', answers));
  if (!named) return;
  const answers = named.answers;
  const folder = await entryFolder();
  if (folder && (await fileExists(folder, named.name + '.jpg'))) {
    const question = await engine.free('overwriteQuestion', named.name);
    if ((await askChoice(question, 'yes', '', 'no')) !== 'yes') return;
  }
  const r = await engine.call(anyStep ? 'saveNow' : 'save', answers);
  await render(r);
  if (!r.saved) {
    if (r.error) await showError(r.error);
    return keepUserData();
  }
  $('picture').dataset.saved = r.fileName;
  const blob = new Blob([r.bytes], {type: 'image/jpeg'});
  if (folder) {
    try {
      await writeInto(folder, r.fileName, r.bytes);
    } catch (e) {
      // The entry is not lost: it comes as a download instead.
      await showError(`Cannot write "${r.fileName}" into the folder "${folder.name}" (${e.message}); it is downloaded instead.`);
      download(r.fileName, blob);
    }
  } else {
    download(r.fileName, blob);
  }
  await keepUserData();
}

async function fullView(mode) {
  if (!view.width || !view.height) return showError('No image');
  await views.open(mode, view.width, view.height);
}

const stepActions = {
  1: [choosePicture, () => settingsPage('setup'), async () => {
    await helpPage();
    const v = await engine.call('help');
    await render(v);
    await keepUserData();
  }],
  2: [() => step('toCrop'), () => step('turnLeft'), () => step('turnRight')],
  3: [() => step('fit'), () => step('crop', picture.selection() || {left: 0, top: 0, right: 0, bottom: 0}),
    () => step('back')],
  4: [() => step('keep'), () => step('sharpen', 'low'), () => step('sharpen', 'high')],
  5: [() => save(false), () => step('dontSave'), () => step('back')],
};

buttons.forEach((b, i) => b.addEventListener('click', () => {
  if (!view || b.hidden) return;
  const action = stepActions[view.step][i];
  // The picker opens at once, while the click still counts as the member's own.
  if (action === choosePicture) return working || choosePicture();
  act(action);
}));

const shortcuts = {
  H: helpPage,
  F: () => fullView('Full'),
  P: () => fullView('Pixels'),
  Z: () => step('undo'),
  C: () => step('clear'),
  L: null, // the picker, opened at once
  S: () => save(true),
};

function shortcut(key) {
  if (!view || !view.settingsValid || working || anyDialogOpen()) return;
  if (key === 'L') return choosePicture();
  act(shortcuts[key]);
}

for (const b of document.querySelectorAll('#shortcuts button[data-key]'))
  b.addEventListener('click', () => shortcut(b.dataset.key));
$('logButton').addEventListener('click', () => working || anyDialogOpen() || act(showLog));

document.addEventListener('keydown', (e) => {
  if (!(e.ctrlKey || e.metaKey)) return;
  const key = e.key.length === 1 ? e.key.toUpperCase() : '';
  if (!(key in shortcuts) || anyDialogOpen()) return;
  const editing = e.target.closest?.('input, textarea, select, [contenteditable]');
  if (editing) return;
  // Ctrl+C still copies text that the member has selected on the page.
  if (key === 'C' && !window.getSelection().isCollapsed) return;
  if (!view || !view.settingsValid) return;
  e.preventDefault();
  shortcut(key);
});

// A picture dropped anywhere on the page loads as "yes" in step 1 does, from any step.
document.addEventListener('dragover', (e) => {
  if (e.dataTransfer.types.includes('Files')) e.preventDefault();
});
document.addEventListener('drop', (e) => {
  e.preventDefault();
  const file = e.dataTransfer.files[0];
  if (!file || !view || anyDialogOpen()) return;
  if (!view.settingsValid) return void showError(view.prompt);
  act(() => loadFile(file));
});

picture.onSelection(async (crop) => {
  if (!view || view.step !== 3) return;
  $('info').textContent = await engine.call('info', crop);
});
picture.watchResize(() => view);

// The club's rules: the site's rules.txt first, else the file the member opened once.
async function siteRules() {
  try {
    const r = await fetch('rules.txt', {cache: 'no-cache', credentials: 'same-origin'});
    const type = r.headers.get('content-type') || '';
    if (!r.ok || type.includes('html')) return null;
    return new Uint8Array(await r.arrayBuffer());
  } catch {
    return null;
  }
}

async function start() {
  try {
    await engine.open();
  } catch (e) {
    $('prompt').textContent = 'This browser cannot run Kestrovane';
    $('status').textContent = String(e && e.message ? e.message : e);
    return;
  }
  // The held copy of a large picture covers this screen, in device pixels.
  const dpr = window.devicePixelRatio || 1;
  await engine.call('setScreen', Math.round(screen.width * dpr), Math.round(screen.height * dpr));
  const fromSite = await siteRules();
  const kept = fromSite ? null : storage.keptRules();
  const rules = fromSite || kept?.bytes;
  if (rules) {
    const {error} = await engine.call('setRules', rules);
    if (error) await showError(error);
  }
  setRulesOrigin(!!fromSite, async () => {
    await render(await engine.call('start'));
    await refreshRatio();
  });
  const stored = storage.userData();
  storage.moveLogToEarlier(stored);
  const given = stored ? await engine.call('setUserData', stored) : {error: '', notes: []};
  const started = await engine.call('start');
  await refreshRatio();
  await render(started);
  document.body.classList.remove('busy');
  // A damaged text is kept aside before this visit's replaces it, as the window keeps a copy.
  if (given.error || given.notes.length) storage.keepDamagedUserData(stored);
  // From now on the kept text holds this visit's log only: the earlier one moved away above.
  await keepUserData();
  if (given.error) await showError(given.error);
  if (given.notes.length) await showInformation(given.notes);
  if (started.showSettings) await act(() => settingsPage('banner'));
  document.body.dataset.ready = 'true';
  if (!buttons[0].hidden) buttons[0].focus();
}

start();
