// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the module off the page's thread, so that a large picture never freezes the page: each
// message names a session method and its arguments; the answer carries the result or the failure.
import createKestrovane from './kestrovane.mjs';

let session = null, kv = null;
const ready = createKestrovane().then((m) => {
  kv = m;
  session = new m.Session();
});

// The member's file is mounted read-only (WORKERFS reads the slices asked for, on demand), never
// copied: the session keeps its path and reads it again at the fit and in the Pixels view. Each
// load has its own mount point; the one of the picture in use stays until another one loads.
let mounted = null, mounts = 0, readsGuarded = false;
function loadPicture(name, file) {
  const FS = kv.FS;
  if (!readsGuarded) {
    // A file changed or removed since it was picked cannot be read (the browser throws
    // NotReadableError): the module sees a read error (EIO, 29 in its numbering) and says so in
    // its own words, instead of the exception unwinding through it.
    const ops = FS.filesystems.WORKERFS.stream_ops, read = ops.read;
    ops.read = function (...args) {
      try {
        return read.apply(this, args);
      } catch (e) {
        if (e instanceof FS.ErrnoError) throw e;
        throw new FS.ErrnoError(29);
      }
    };
    readsGuarded = true;
  }
  const point = '/picture-' + ++mounts;
  FS.mkdir(point);
  FS.mount(FS.filesystems.WORKERFS, {files: [file]}, point);
  const before = session.view().picture;
  const result = session.loadFile(name, point + '/' + file.name);
  // A load the session refused or did not make (the settings incomplete) leaves the picture in
  // use, and with it its mount.
  const loaded = !result.error && result.picture !== before;
  const gone = loaded ? mounted : point;
  if (loaded) mounted = point;
  if (gone) {
    FS.unmount(gone);
    FS.rmdir(gone);
  }
  return result;
}

// The worker's own calls: the load of a file in place, and the size the module's memory has grown
// to (it never shrinks: the peak so far), for the benchmarks.
const own = {loadPicture, memoryBytes: () => kv.HEAP8.buffer.byteLength};

// The byte arrays go back without a copy.
function transferables(value) {
  const out = [];
  if (value && typeof value === 'object')
    for (const key of ['bytes', 'data'])
      if (ArrayBuffer.isView(value[key])) out.push(value[key].buffer);
  return out;
}

self.onmessage = async (event) => {
  const {id, method, args, free} = event.data;
  try {
    await ready;
    const target = free ? kv : session;
    const result = method in own ? own[method](...args) : target[method](...args);
    self.postMessage({id, result}, transferables(result));
  } catch (e) {
    self.postMessage({id, failure: String(e && e.message ? e.message : e)});
  }
};
