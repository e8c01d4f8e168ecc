// SPDX-License-Identifier: GPL-3.0-or-later
// The page's one line to the module: calls go to a worker, one at a time and in order, and come
// back as promises. Where a module worker cannot start, the module runs on the page's thread.

let worker = null, direct = null, nextId = 1, workerFailure = null;
const waiting = new Map();

function startWorker() {
  const w = new Worker('worker.js', {type: 'module'});
  w.onmessage = ({data}) => {
    const pending = waiting.get(data.id);
    if (!pending) return;
    waiting.delete(data.id);
    if ('failure' in data) pending.reject(new Error(data.failure));
    else pending.resolve(data.result);
  };
  // A worker that dies leaves no call hanging: each waiting one fails with the reason, and so does
  // every later one.
  w.onerror = (e) => {
    e.preventDefault();
    workerFailure = e.message || 'worker failed';
    for (const pending of waiting.values()) pending.reject(new Error(workerFailure));
    waiting.clear();
  };
  return w;
}

async function startDirect() {
  const {default: createKestrovane} = await import('./kestrovane.mjs');
  const kv = await createKestrovane();
  return {kv, session: new kv.Session()};
}

// Calls the worker's module first with version(); a worker that cannot load it gives way.
export async function open() {
  try {
    worker = startWorker();
    await send('version', [], true);
  } catch (e) {
    worker?.terminate();
    worker = null;
    direct = await startDirect();
  }
}

// Whether the module runs in the worker, where the member's file can be read in place.
export const inWorker = () => !!worker && !direct;

function send(method, args, free) {
  if (direct) {
    const target = free ? direct.kv : direct.session;
    return Promise.resolve().then(() => target[method](...args));
  }
  if (workerFailure) return Promise.reject(new Error(workerFailure));
  const id = nextId++;
  return new Promise((resolve, reject) => {
    waiting.set(id, {resolve, reject});
    const transfer = args.filter((a) => a instanceof Uint8Array).map((a) => a.buffer);
    worker.postMessage({id, method, args, free}, transfer);
  });
}

let queue = Promise.resolve();
// A session method, after every call made before it.
export function call(method, ...args) {
  const result = queue.then(() => send(method, args, false));
  queue = result.catch(() => {});
  return result;
}

// A free function of the module (version, overwriteQuestion).
export function free(method, ...args) {
  const result = queue.then(() => send(method, args, true));
  queue = result.catch(() => {});
  return result;
}
