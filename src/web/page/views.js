// SPDX-License-Identifier: GPL-3.0-or-later
// The two full-screen views: "Full" shows the picture at the largest size that fits the screen,
// "Pixels" one picture pixel per screen pixel, centred, dragged with the mouse or a finger when it
// is larger than the screen. Escape (or leaving the browser's full-screen mode) returns.
import * as engine from './engine.js';

const view = document.getElementById('fullView');
const canvas = document.getElementById('fullCanvas');
const ctx = canvas.getContext('2d');
const message = document.getElementById('viewMessage');

let mode = '', size = {width: 0, height: 0}, closing = null;
let offsetX = 0, offsetY = 0, drag = null, region = null, fetching = false, generation = 0;
// The picture reduced, drawn scaled up under the part at full size: where a drag uncovers what is
// not decoded yet, it shows the picture rather than black until the part comes.
let backdrop = null;

function screenSize() {
  const dpr = window.devicePixelRatio || 1;
  return {w: Math.round(view.clientWidth * dpr), h: Math.round(view.clientHeight * dpr)};
}

function fit() {
  const {w, h} = screenSize();
  if (canvas.width !== w || canvas.height !== h) (canvas.width = w), (canvas.height = h);
  ctx.fillStyle = '#000';
  ctx.fillRect(0, 0, w, h);
  return {w, h};
}

// The screen is cleared only when the new picture is at hand, so a second drawing (after the
// browser's full-screen mode took effect) never shows a black screen in between.
async function drawFull() {
  const {w: W, h: H} = screenSize();
  const {width: w, height: h} = size;
  // The window's placement: the leftover direction is centred, by whole pixels.
  let fw, fh, x, y;
  if (W * h > H * w) (fh = H), (fw = Math.trunc((H * w) / h)), (x = Math.trunc((W - fw) / 2)), (y = 0);
  else (fw = W), (fh = Math.trunc((W * h) / w)), (x = 0), (y = Math.trunc((H - fh) / 2));
  if (fw < 1 || fh < 1) return void fit();
  const gen = generation;
  const p = await engine.call('pixels', fw, fh);
  if (gen !== generation || !p.width) return;
  const image = new ImageData(p.data, p.width, p.height);
  // The module never enlarges: a small picture is scaled up here.
  const bitmap = p.width === fw && p.height === fh ? null : await createImageBitmap(image);
  if (gen !== generation) return;
  fit();
  if (bitmap) {
    ctx.imageSmoothingEnabled = true;
    ctx.drawImage(bitmap, x, y, fw, fh);
  } else {
    ctx.putImageData(image, x, y);
  }
  view.dataset.drawn = `${W}x${H}`; // the screen size the picture was fitted to
}

// The part of the picture that lies on the screen at the current offset.
function visiblePart() {
  const {w, h} = screenSize();
  const left = Math.max(0, -offsetX), top = Math.max(0, -offsetY);
  const right = Math.min(size.width, w - offsetX), bottom = Math.min(size.height, h - offsetY);
  return right > left && bottom > top ? {left, top, right, bottom} : null;
}

function paintPixels() {
  fit();
  view.dataset.offset = offsetX + ',' + offsetY;
  if (backdrop && !(region && covers(region.part, visiblePart()))) {
    ctx.imageSmoothingEnabled = true;
    ctx.drawImage(backdrop, offsetX, offsetY, size.width, size.height);
  }
  if (region) ctx.putImageData(region.image, offsetX + region.part.left, offsetY + region.part.top);
}

const covers = (a, b) =>
  !b || (a.left <= b.left && a.top <= b.top && b.right <= a.right && b.bottom <= a.bottom);

// At most 2048 pixels a side (16 MB): enough to recognise the picture while a part decodes.
async function fetchBackdrop(gen) {
  const p = await engine.call('pixels', 2048, 2048);
  if (gen !== generation || !p.width) return;
  const bitmap = await createImageBitmap(new ImageData(p.data, p.width, p.height));
  if (gen !== generation) return bitmap.close();
  backdrop = bitmap;
  paintPixels();
}

// One request at a time, for the part on the screen when it starts: the module serves parts near
// the last one from what it kept, so most come at once. While one runs, the last part drawn follows
// the pointer over the backdrop, and when it ends only the latest position is asked for (moves in
// between are never queued).
let again = false;
async function fetchRegion() {
  if (fetching) return void (again = true);
  const part = visiblePart();
  if (!part) return void ((region = null), paintPixels());
  if (region && sameRect(region.part, part)) return paintPixels();
  fetching = true;
  again = false;
  const gen = generation;
  try {
    const p = await engine.call('region', part);
    // A picture held reduced is read from its file here: when that fails, the view says why.
    message.textContent = gen === generation ? p.error || '' : message.textContent;
    message.hidden = !message.textContent;
    if (gen === generation && p.width) {
      region = {part, image: new ImageData(p.data, p.width, p.height)};
      paintPixels();
    }
  } finally {
    fetching = false;
  }
  if (!view.hidden && (again || gen !== generation || !sameRect(visiblePart() || part, part)))
    fetchRegion();
}

const sameRect = (a, b) =>
  a.left === b.left && a.top === b.top && a.right === b.right && a.bottom === b.bottom;

function redraw() {
  generation++;
  region = null;
  message.hidden = true;
  if (mode === 'Full') return drawFull();
  const {w, h} = screenSize();
  offsetX = Math.trunc((w - size.width) / 2);
  offsetY = Math.trunc((h - size.height) / 2);
  // A picture larger than the screen has parts off it to drag in; the part shown is asked first.
  if (backdrop) backdrop.close(), (backdrop = null);
  const shown = fetchRegion();
  if (draggable()) fetchBackdrop(generation).catch(() => {}); // without it, black meanwhile
  return shown;
}

const draggable = () => {
  const {w, h} = screenSize();
  return mode === 'Pixels' && (size.width > w || size.height > h);
};

canvas.addEventListener('pointerdown', (e) => {
  if (!draggable() || drag) return;
  const dpr = window.devicePixelRatio || 1;
  drag = {id: e.pointerId, x: e.clientX * dpr, y: e.clientY * dpr, ox: offsetX, oy: offsetY};
  canvas.setPointerCapture(e.pointerId);
  canvas.classList.add('dragging');
});

canvas.addEventListener('pointermove', (e) => {
  if (!drag || e.pointerId !== drag.id) return;
  const dpr = window.devicePixelRatio || 1;
  offsetX = drag.ox + Math.round(e.clientX * dpr - drag.x);
  offsetY = drag.oy + Math.round(e.clientY * dpr - drag.y);
  paintPixels();
  fetchRegion();
});

const endDrag = (e) => {
  if (!drag || e.pointerId !== drag.id) return;
  drag = null;
  canvas.classList.remove('dragging');
  fetchRegion();
};
canvas.addEventListener('pointerup', endDrag);
canvas.addEventListener('pointercancel', endDrag);

function close() {
  if (view.hidden) return;
  view.hidden = true;
  // The canvas lets its pixels go, so the next view never shows this one's picture.
  canvas.width = canvas.height = 0;
  delete view.dataset.offset;
  delete view.dataset.drawn;
  generation++;
  region = null;
  if (backdrop) backdrop.close(), (backdrop = null);
  drag = null;
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  if (closing) closing(), (closing = null);
}

// Only Escape closes the view. In "Pixels" the arrow keys move a picture larger than the screen,
// as a drag does, for a member without a mouse; every other key is ignored while it is open.
const arrows = {ArrowLeft: [1, 0], ArrowRight: [-1, 0], ArrowUp: [0, 1], ArrowDown: [0, -1]};
view.addEventListener('keydown', (e) => {
  e.preventDefault();
  e.stopPropagation();
  if (e.key === 'Escape') return close();
  if (e.key in arrows && draggable() && !drag) {
    const [dx, dy] = arrows[e.key];
    offsetX += dx * 100;
    offsetY += dy * 100;
    paintPixels();
    fetchRegion();
  }
});
document.addEventListener('fullscreenchange', () => {
  if (!document.fullscreenElement) close();
});
new ResizeObserver(() => {
  if (!view.hidden) redraw();
}).observe(view);
// Coming back to the page draws afresh, as the window does on activation.
document.addEventListener('visibilitychange', () => {
  if (!view.hidden && document.visibilityState === 'visible') redraw();
});

// Opens the view over the page ("Full" or "Pixels") for a width x height picture; resolves when it
// is closed. Where the browser refuses its full-screen mode, the view fills the page instead.
export function open(which, width, height) {
  mode = which;
  size = {width, height};
  view.hidden = false;
  view.dataset.mode = which;
  view.focus();
  const done = new Promise((resolve) => (closing = resolve));
  const full = view.requestFullscreen ? view.requestFullscreen({navigationUI: 'hide'}) : null;
  Promise.resolve(full).catch(() => {}).then(() => {
    if (!view.hidden) redraw();
  });
  return done;
}

export const isOpen = () => !view.hidden;
