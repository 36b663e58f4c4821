// Serves a folder over HTTP for the browser build: node scripts/web-serve.mjs DIR [--port N]
// [--host ADDRESS] [--encodings br,gzip|gzip|none]. 127.0.0.1 and port 8080 unless told; --port 0
// takes a free port. Prints the address once it listens.
//
// Only regular files inside DIR are served: a path is resolved through every symlink first and
// refused when it ends outside the folder. A file is opened before it is looked at, so a file
// replaced by a rebuild meanwhile is served whole, old or new, or not found. Every stream is
// closed when its download ends or is cut off, and a failed read ends that one response.
//
// Where a file has a precompressed copy beside it (NAME.br, NAME.gz, made by the build) that is
// not older than it, and the browser accepts that encoding, the copy is sent with
// Content-Encoding (--encodings names which, best first; none, as a plain static host would send
// the files as they are). Every answer carries
// an ETag and Last-Modified and asks the browser to check again before it reuses its copy
// (no-cache), so a rebuilt game is what the next load gets and an unchanged file costs a 304.
import { createServer } from 'node:http';
import { constants, promises as fs } from 'node:fs';
import path from 'node:path';
import { pipeline } from 'node:stream';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.css': 'text/css', '.txt': 'text/plain',
};
// The copies there may be, by encoding.
const suffixes = { br: '.br', gzip: '.gz' };

function usage(text) {
  console.error(`web-serve: ${text}\nusage: node scripts/web-serve.mjs DIR [--port N] [--host ADDRESS] ` +
                '[--encodings br,gzip|gzip|none]');
  process.exit(2);
}

const args = process.argv.slice(2);
let dir = null, port = 8080, host = '127.0.0.1', encodings = ['br', 'gzip'];  // best first
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--port' || args[i] === '--host' || args[i] === '--encodings') {
    const v = args[++i];
    if (v === undefined) usage(`${args[i - 1]} needs a value`);
    if (args[i - 1] === '--port') {
      if (!/^\d+$/.test(v) || Number(v) > 65535) usage(`bad port '${v}'`);
      port = Number(v);
    } else if (args[i - 1] === '--encodings') {
      encodings = v === 'none' ? [] : v.split(',');
      if (encodings.some((e) => !suffixes[e])) usage(`bad encodings '${v}' (br, gzip or none)`);
    } else host = v;
  } else if (!dir) dir = args[i];
  else usage(`unexpected '${args[i]}'`);
}
if (!dir) usage('no folder given');
let root;
try {
  root = await fs.realpath(path.resolve(dir));
  if (!(await fs.stat(root)).isDirectory()) usage(`'${dir}' is not a folder`);
} catch { usage(`'${dir}' does not exist`); }

const inside = (p) => p === root || p.startsWith(root + path.sep);

// The encodings the request accepts (q above 0), by name.
function accepted(header) {
  const out = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) <= 0)) out.add(name);
  }
  return out;
}

// Opens a regular file inside the folder: its handle and what fstat says of it, or null.
async function openInside(file) {
  let real;
  try { real = await fs.realpath(file); } catch { return null; }
  if (!inside(real)) return { outside: true };
  let handle;
  try { handle = await fs.open(real, constants.O_RDONLY | constants.O_NOFOLLOW); } catch { return null; }
  try {
    const st = await handle.stat();
    if (st.isFile()) return { handle, st };
  } catch { /* closed below */ }
  await handle.close().catch(() => {});
  return null;
}

const etagOf = (st, enc) => `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}${enc ? '-' + enc : ''}"`;

// True when the browser's copy is still this one.
function fresh(req, etag, mtime) {
  const match = req.headers['if-none-match'];
  if (match !== undefined)
    return match.split(',').some((t) => { t = t.trim().replace(/^W\//, ''); return t === '*' || t === etag; });
  const since = Date.parse(req.headers['if-modified-since'] || '');
  return !Number.isNaN(since) && Math.floor(mtime.getTime() / 1000) * 1000 <= since;
}

async function answer(req, res) {
  let name;
  try {
    name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  } catch { res.writeHead(400).end('bad address\n'); return; }
  if (name.includes('\0')) { res.writeHead(400).end('bad address\n'); return; }
  if (name.endsWith('/')) name += 'index.html';
  const file = path.resolve(root, '.' + name);
  if (!inside(file)) { res.writeHead(403).end('outside the folder\n'); return; }
  if (req.method !== 'GET' && req.method !== 'HEAD') { res.writeHead(405, { Allow: 'GET, HEAD' }).end(); return; }

  const original = await openInside(file);
  if (original && original.outside) { res.writeHead(403).end('outside the folder\n'); return; }
  if (!original) { res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n'); return; }
  // The best copy the browser takes: a precompressed one made from this file, or the file.
  let sent = original, encoding = null;
  if (encodings.length) {
    const ok = accepted(req.headers['accept-encoding']);
    for (const enc of encodings) {
      if (!ok.has(enc)) continue;
      const copy = await openInside(file + suffixes[enc]);
      if (copy && !copy.outside && copy.st.mtimeMs >= original.st.mtimeMs) {
        sent = copy;
        encoding = enc;
        break;
      }
      if (copy && copy.handle) await copy.handle.close().catch(() => {});
    }
  }
  if (sent !== original) await original.handle.close().catch(() => {});
  const type = types[path.extname(file).toLowerCase()] || 'application/octet-stream';
  const etag = etagOf(sent.st, encoding);
  const headers = {
    'Content-Type': type,
    'Cache-Control': 'no-cache',
    ETag: etag,
    'Last-Modified': original.st.mtime.toUTCString(),
    'X-Content-Type-Options': 'nosniff',
  };
  if (encodings.length) headers.Vary = 'Accept-Encoding';
  if (encoding) headers['Content-Encoding'] = encoding;
  if (fresh(req, etag, original.st.mtime)) {
    await sent.handle.close().catch(() => {});
    res.writeHead(304, headers).end();
    return;
  }
  headers['Content-Length'] = sent.st.size;
  if (req.method === 'HEAD') {
    await sent.handle.close().catch(() => {});
    res.writeHead(200, headers).end();
    return;
  }
  res.writeHead(200, headers);
  // The stream owns the handle from here: it closes it at the end, on a read error and when
  // the browser goes away mid-download (pipeline destroys both sides).
  const stream = sent.handle.createReadStream({ start: 0, end: Math.max(0, sent.st.size - 1), autoClose: true });
  if (sent.st.size === 0) { stream.destroy(); res.end(); return; }
  pipeline(stream, res, (err) => {
    if (err && err.code !== 'ERR_STREAM_PREMATURE_CLOSE') console.error(`web-serve: ${name}: ${err.message}`);
  });
}

const server = createServer((req, res) => {
  answer(req, res).catch((e) => {
    console.error(`web-serve: ${req.url}: ${e.message}`);
    if (!res.headersSent) res.writeHead(500).end();
    else res.destroy();
  });
});
server.on('clientError', (e, socket) => { socket.destroy(); });
server.on('error', (e) => { console.error(`web-serve: cannot listen on ${host}:${port}: ${e.message}`); process.exit(1); });
server.listen(port, host, () => {
  const a = server.address();
  const shown = a.family === 'IPv6' ? `[${a.address}]` : a.address;
  console.log(`Site Crew is served at http://${shown}:${a.port}/ (Ctrl+C stops it)`);
});
