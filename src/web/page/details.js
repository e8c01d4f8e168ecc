// SPDX-License-Identifier: GPL-3.0-or-later
// The "Enter file details" form, one row per field of the club's file-name template, laid out from
// the module's description of it. A wrong answer is shown in the error box, then the form comes
// back as the member left it, on the box to correct; only "cancel" (or an error no answer can
// mend) ends the save.
import {showError, showModal} from './dialogs.js';

const $ = (id) => document.getElementById(id);

function editRow(row, id) {
  const input = document.createElement('input');
  input.id = id;
  input.value = row.text;
  input.placeholder = row.hint || '';
  input.autocomplete = 'off';
  if (row.kind === 'number') (input.inputMode = 'numeric'), input.classList.add('narrow');
  // The text is selected, so typing replaces it.
  input.addEventListener('focus', () => input.select());
  return {box: input, answer: () => input.value, restore: (a) => (input.value = a)};
}

function listRow(row, id) {
  const select = document.createElement('select');
  select.id = id;
  for (const c of row.choices) select.add(new Option(c, c));
  select.selectedIndex = row.selected;
  // An item no longer in the list leaves the preselected one.
  const restore = (a) => {
    const index = row.choices.indexOf(a);
    if (index >= 0) select.selectedIndex = index;
  };
  return {box: select, answer: () => (select.selectedIndex >= 0 ? select.value : ''), restore};
}

// The member row takes a code that is not in the list: a text box offering the list.
function editableListRow(row, id) {
  const input = document.createElement('input');
  input.id = id;
  input.autocomplete = 'off';
  const list = document.createElement('datalist');
  list.id = id + 'List';
  for (const c of row.choices) list.append(new Option(c, c));
  input.setAttribute('list', list.id);
  input.value = row.selected >= 0 ? row.choices[row.selected] : '';
  input.addEventListener('focus', () => input.select());
  return {box: input, answer: () => input.value, restore: (a) => (input.value = a), extra: list};
}

// One showing of the form: typed (answers of an earlier showing) back in the boxes, the focus on
// row focus (-1: "save"). Resolves with one answer per row, or null when cancelled.
async function showDetails(form, typed, focus) {
  $('detailsTitle').textContent = form.title;
  const rows = $('detailsRows');
  rows.replaceChildren();
  const answers = form.rows.map((row, k) => {
    const line = document.createElement('div');
    line.className = 'row';
    const label = document.createElement('label');
    label.textContent = row.label;
    line.append(label);
    const id = 'detail' + k;
    let made = null;
    if (row.kind === 'title' || row.kind === 'text' || row.kind === 'number') made = editRow(row, id);
    else if (row.kind === 'member' || row.kind === 'list')
      made = row.editable ? editableListRow(row, id) : listRow(row, id);
    rows.append(line);
    // A row for a field the rules do not define shows its label only.
    if (!made) return line.classList.add('error'), () => '';
    label.htmlFor = id;
    line.append(made.box);
    if (made.extra) line.append(made.extra);
    if (typed && k < typed.length) made.restore(typed[k]);
    return made.answer;
  });
  const save = $('detailsSave'), cancel = $('detailsCancel');
  save.textContent = form.saveCaption;
  save.title = form.saveHint;
  cancel.textContent = form.cancelCaption;
  cancel.title = form.cancelHint;
  const box = focus >= 0 ? $('detail' + focus) : save;
  const result = await showModal($('detailsForm'), box || save);
  return result === 'save' ? answers.map((a) => a()) : null;
}

// The form until its answers make an entry name (check: answers -> {name, message, row}, the
// module's entryName). Resolves with {answers, name}, or null when the save ends.
export async function askDetails(form, check) {
  let typed = null, focus = form.focus;
  for (;;) {
    typed = await showDetails(form, typed, focus);
    if (!typed) return null;
    const named = await check(typed);
    if (!named.message) return {answers: typed, name: named.name};
    await showError(named.message);
    if (named.row < 0) return null;
    focus = named.row;
  }
}
