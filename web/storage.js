// The game's data folder in the browser's storage: read into the page's in-memory files before
// the game starts, written back after each change the game makes.
//
// The storage is one IndexedDB object store, a record per file or folder keyed by its path
// ({timestamp, mode, contents}, the layout emscripten's IDBFS used, so saves made by earlier
// builds read as they are). The commit point of a save is that store's own transaction: a
// write-back puts every changed file in one transaction, which holds all of it or none.
//
// A save never goes backwards:
// - prefs.json is merged, not written over: inside the write's transaction the stored copy is
//   read and merged with this tab's by the game's own rule (the unlocked level, best times and
//   stars keep the higher value), so a tab that writes last cannot lower what another has won;
//   what another tab had is taken back into this one's game as well.
// - A small record of progress is written to localStorage at once, synchronously with the
//   change, so a tab closed right after a win keeps it even when its transaction never ran; the
//   next visit merges it back in.
// - Tabs tell each other when they have saved (BroadcastChannel), and take what the other won.
//
// A store that fails is retried (after 1, 2, 4 ... 30 s, and at every change) and named: "storage
// is full" for a quota error, the error itself otherwise; it is never switched off for good. A
// record that cannot be read is set aside under PATH.damaged (what was in it, as text) and the
// rest is read as usual; a record read in part (its mode or its date amiss) is kept.
'use strict';
window.siteCrewStorage = function (options) {
  const root = options.root;              // where the folder is in the page's files, and the database's name
  const prefsPath = options.prefsPath;    // the game's preferences file, merged rather than written over
  const onState = options.onState || (() => {});
  const STORE = 'FILE_DATA', VERSION = 21, QUICK = 'sitecrew.progress';
  const DIR = 0o040000, FILE = 0o100000, TYPE = 0o170000;
  let db = null, FS = null, merge = null, adopt = null;
  let synced = new Map();                 // path -> the bytes the store holds, as this tab last saw them
  let busy = false, again = false, failures = 0, retryTimer = 0, generation = 0;
  const state = { storage: 'pending', writing: false, writeBacks: 0, failing: null, aside: [], quick: null };
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('sitecrew-saves') : null;

  function setState(storage, failing) {
    state.storage = storage;
    state.failing = failing || null;
    onState(state);
  }

  function openDb() {
    if (db) return Promise.resolve(db);
    return new Promise((resolve, reject) => {
      let req;
      try { req = indexedDB.open(root, VERSION); } catch (e) { reject(e); return; }
      req.onupgradeneeded = () => {
        const d = req.result;
        const s = d.objectStoreNames.contains(STORE) ? req.transaction.objectStore(STORE) : d.createObjectStore(STORE);
        if (!s.indexNames.contains('timestamp')) s.createIndex('timestamp', 'timestamp', { unique: false });
      };
      req.onsuccess = () => {
        db = req.result;
        // Another tab of a newer build wants the database: let it, and open again when needed.
        db.onversionchange = () => { db.close(); db = null; };
        db.onclose = () => { db = null; };
        resolve(db);
      };
      req.onerror = () => reject(req.error || new Error('the browser refused the storage'));
      req.onblocked = () => reject(new Error('the storage is held by another tab of an older build'));
    });
  }

  const isUnder = (key) => typeof key === 'string' && key.startsWith(root + '/');
  const text = (bytes) => new TextDecoder().decode(bytes);
  const sameBytes = (a, b) => a && b && a.length === b.length && a.every((x, i) => x === b[i]);

  // The bytes of a file record, or null when it holds none that can be read.
  function bytesOf(record) {
    if (!record || typeof record !== 'object') return null;
    const c = record.contents;
    if (c instanceof Uint8Array) return c;
    if (ArrayBuffer.isView(c)) return new Uint8Array(c.buffer, c.byteOffset, c.byteLength);
    if (c instanceof ArrayBuffer) return new Uint8Array(c);
    if (typeof c === 'string') return new TextEncoder().encode(c);
    if (Array.isArray(c) && c.every((x) => Number.isInteger(x) && x >= 0 && x < 256)) return Uint8Array.from(c);
    return null;
  }
  const isFolder = (record) => record && typeof record === 'object' && record.contents === undefined &&
                               typeof record.mode === 'number' && (record.mode & TYPE) === DIR;
  function describe(record) {
    try {
      return JSON.stringify(record, (k, v) => (ArrayBuffer.isView(v) ? Array.from(v) : v)) ?? String(record);
    } catch (e) { return String(record); }
  }
  const fileRecord = (bytes) => ({ timestamp: new Date(), mode: FILE | 0o666, contents: bytes });
  const folderRecord = () => ({ timestamp: new Date(), mode: DIR | 0o777 });

  function mkdirs(path) {
    const parts = path.split('/').filter(Boolean);
    let at = '';
    for (const p of parts) {
      at += '/' + p;
      const node = FS.analyzePath(at);
      if (!node.exists) FS.mkdir(at);
      else if (!FS.isDir(node.object.mode)) throw new Error(at + ' is a file');
    }
  }

  // The first free name to set a record aside under.
  function asideKey(key, taken) {
    for (let i = 0; ; ++i) {
      const k = key + '.damaged' + (i ? '.' + i : '');
      if (!taken.has(k)) return k;
    }
  }

  // Reads the whole folder from the store into the page's files. Resolves with what happened;
  // never rejects: a game without storage still plays.
  async function load(fs) {
    FS = fs;
    mkdirs(root);
    try { state.quick = localStorage.getItem(QUICK); } catch (e) { state.quick = null; }
    let keys, values;
    try {
      const d = await openDb();
      [keys, values] = await new Promise((resolve, reject) => {
        const tx = d.transaction(STORE, 'readonly');
        const s = tx.objectStore(STORE);
        const k = s.getAllKeys(), v = s.getAll();
        tx.oncomplete = () => resolve([k.result, v.result]);
        tx.onabort = tx.onerror = () => reject(tx.error || new Error('the storage could not be read'));
      });
    } catch (e) {
      console.warn('storage: cannot be read:', e);
      setState('refused', { kind: 'refused', message: String(e && e.message || e) });
      return state;
    }
    const taken = new Set(keys.filter(isUnder));
    const aside = [];
    // Folders before the files in them.
    const order = keys.map((k, i) => i).filter((i) => isUnder(keys[i])).sort((a, b) => (keys[a] < keys[b] ? -1 : 1));
    for (const i of order) {
      const key = keys[i], record = values[i];
      try {
        if (isFolder(record)) {
          mkdirs(key);
          synced.set(key, null);
          continue;
        }
        const bytes = bytesOf(record);
        if (!bytes) throw new Error('no contents that can be read');
        mkdirs(key.slice(0, key.lastIndexOf('/')));
        FS.writeFile(key, bytes);
        synced.set(key, bytes.slice());
      } catch (e) {
        const to = asideKey(key, taken);
        taken.add(to);
        aside.push({ key, to, why: e.message, record });
        console.warn(`storage: ${key} cannot be read (${e.message}); set aside as ${to}`);
      }
    }
    state.aside = aside.map((a) => ({ key: a.key, to: a.to, why: a.why }));
    if (aside.length) {
      // What it held goes beside it, as text; the record itself goes, so the backup is read.
      const puts = [];
      for (const a of aside) {
        const bytes = new TextEncoder().encode(`${a.key} could not be read (${a.why}); its record was:\n${describe(a.record)}\n`);
        try {
          mkdirs(a.to.slice(0, a.to.lastIndexOf('/')));
          FS.writeFile(a.to, bytes);
        } catch (e) { /* the record is in the store all the same */ }
        puts.push([a.to, bytes, a.key]);
      }
      try {
        await new Promise((resolve, reject) => {
          const tx = db.transaction(STORE, 'readwrite', { durability: 'strict' });
          const s = tx.objectStore(STORE);
          for (const [to, bytes, from] of puts) {
            s.put(fileRecord(bytes), to);
            s.delete(from);
          }
          tx.oncomplete = resolve;
          tx.onabort = tx.onerror = () => reject(tx.error);
        });
        for (const [to, bytes] of puts) synced.set(to, bytes);
      } catch (e) {
        console.warn('storage: the records that cannot be read could not be set aside:', e);
      }
    }
    setState('ok');
    if (channel) channel.onmessage = (m) => { if (m.data === 'saved') takeTheirs(); };
    return state;
  }

  // Another tab saved: what it won is taken into this tab's game too.
  function takeTheirs() {
    if (!adopt || !db || busy) return;  // a save under way merges it anyway
    try {
      const tx = db.transaction(STORE, 'readonly');
      const g = tx.objectStore(STORE).get(prefsPath);
      g.onsuccess = () => {
        const theirs = bytesOf(g.result), base = synced.get(prefsPath);
        if (!theirs || busy || sameBytes(theirs, base)) return;
        synced.set(prefsPath, theirs.slice());  // what the store holds now
        adopt(text(theirs), base ? text(base) : '');
      };
      tx.onerror = (e) => e.preventDefault();
    } catch (e) { /* read at the next save */ }
  }

  // Every file and folder under the root, with its bytes (files) or null (folders).
  function localFiles() {
    const out = new Map();
    const walk = (dir) => {
      for (const name of FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const p = dir + '/' + name;
        const st = FS.stat(p);
        if (FS.isDir(st.mode)) { out.set(p, null); walk(p); } else if (FS.isFile(st.mode)) out.set(p, FS.readFile(p));
      }
    };
    walk(root);
    return out;
  }

  // The quick record: this tab's progress merged with what the record holds, written at once.
  function writeQuick(mine) {
    if (!merge) return;
    try {
      const old = localStorage.getItem(QUICK);
      const next = merge(old || '', mine, '', true);
      if (next !== old) localStorage.setItem(QUICK, next);
    } catch (e) { /* no localStorage here (or it is full): the store's transaction is all there is */ }
  }

  // opening: the failure came from opening the database (refused, rather than failing).
  function failed(e, token, opening) {
    if (token !== generation) return;
    generation++;
    busy = state.writing = false;
    failures++;
    const quota = e && (e.name === 'QuotaExceededError' || /quota/i.test(String(e.message)));
    const refused = !quota && opening;
    console.warn('storage: the save failed:', e);
    setState(refused ? 'refused' : 'failing', { kind: quota ? 'full' : refused ? 'refused' : 'error',
                                                 message: String(e && e.message || e) });
    clearTimeout(retryTimer);
    retryTimer = setTimeout(() => writeBack(), Math.min(30, 2 ** (failures - 1)) * 1000);
    again = false;  // the retry writes whatever is there by then
  }

  // Writes what changed in the folder back to the store, prefs.json merged with the stored copy.
  // A write-back asked for while one runs follows it.
  function writeBack() {
    if (!FS || state.storage === 'pending') return;
    let files;
    try { files = localFiles(); } catch (e) { console.warn('storage: the folder cannot be read:', e); return; }
    const mine = files.get(prefsPath) || null;
    if (mine) writeQuick(text(mine));
    if (busy) { again = true; return; }
    const puts = [], deletes = [];
    for (const [p, bytes] of files) {
      if (p.endsWith('.tmp')) continue;  // a write under way; its rename follows
      if (p === prefsPath && !merge) continue;  // never written unmerged: waits for the game
      if (bytes === null) { if (!synced.has(p)) puts.push([p, null]); continue; }
      if (!sameBytes(bytes, synced.get(p))) puts.push([p, bytes]);
    }
    for (const p of synced.keys()) if (!files.has(p)) deletes.push(p);
    if (!puts.length && !deletes.length && state.storage === 'ok') return;
    busy = state.writing = true;
    const token = ++generation;
    clearTimeout(retryTimer);
    // A transaction that answers neither way in time counts as failed, so saving goes on.
    const watchdog = setTimeout(() => failed(new Error('the storage did not answer'), token), 20000);
    openDb().then((d) => {
      if (token !== generation) return;
      let tx;
      try {
        tx = d.transaction(STORE, 'readwrite', { durability: 'strict' });
        fill(tx);
      } catch (e) {
        clearTimeout(watchdog);
        failed(e, token);
        try { if (tx) tx.abort(); } catch (x) { /* it has ended */ }
      }
    }, (e) => { clearTimeout(watchdog); failed(e, token, true); });

    function fill(tx) {
      const s = tx.objectStore(STORE);
      let merged = null;
      for (const [p, bytes] of puts) {
        if (p === prefsPath) continue;
        s.put(bytes === null ? folderRecord() : fileRecord(bytes.slice()), p);
      }
      for (const p of deletes) s.delete(p);
      const finish = () => { if (tx.commit) tx.commit(); };
      if (puts.some(([p]) => p === prefsPath)) {
        const g = s.get(prefsPath);
        g.onsuccess = () => {
          try {
            const theirs = bytesOf(g.result);
            const base = synced.get(prefsPath);
            merged = theirs && merge ? merge(text(theirs), text(mine), base ? text(base) : '', false) : text(mine);
            s.put(fileRecord(new TextEncoder().encode(merged)), prefsPath);
            finish();
          } catch (e) { failed(e, token); try { tx.abort(); } catch (x) { /* ended */ } }
        };
      } else finish();
      tx.oncomplete = () => {
        clearTimeout(watchdog);
        if (token !== generation) return;
        for (const [p, bytes] of puts)
          synced.set(p, p === prefsPath ? new TextEncoder().encode(merged) : bytes === null ? null : bytes.slice());
        for (const p of deletes) synced.delete(p);
        busy = state.writing = false;
        state.writeBacks++;
        const wasFailing = state.storage !== 'ok';
        failures = 0;
        setState('ok');
        if (wasFailing) onState(state, 'saved again');
        if (channel) channel.postMessage('saved');
        // What another tab had won comes into this one's game (which saves, and so follows here).
        if (merged !== null && adopt && merged !== text(mine)) Promise.resolve().then(() => adopt(merged, text(mine)));
        if (again) { again = false; writeBack(); }
      };
      // A request that fails aborts the whole transaction: the store keeps what it had.
      tx.onabort = tx.onerror = () => {
        clearTimeout(watchdog);
        failed(tx.error || new Error('the save was cut off'), token);
      };
    }
  }

  return {
    state,
    load,
    writeBack,
    // The game's merge and adopt, once it runs: merge(theirs, mine, base, risingOnly) -> text
    // (base: the copy both came from); adopt(text, base) takes what another copy holds into the
    // running game.
    connect(m, a) { merge = m; adopt = a; },
  };
};
