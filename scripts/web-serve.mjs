// Serves a folder over HTTP for the browser build: node scripts/web-serve.mjs DIR [--port N]
// [--host ADDRESS]. 127.0.0.1 and port 8080 unless told; --port 0 takes a free port. Prints the
// address once it listens. Only files inside DIR are served, with the MIME types browsers need
// (application/wasm for the game's module).
import { createServer } from 'node:http';
import { createReadStream, promises as fs } from 'node:fs';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.css': 'text/css', '.txt': 'text/plain',
};

function usage(text) {
  console.error(`web-serve: ${text}\nusage: node scripts/web-serve.mjs DIR [--port N] [--host ADDRESS]`);
  process.exit(2);
}

const args = process.argv.slice(2);
let dir = null, port = 8080, host = '127.0.0.1';
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--port' || args[i] === '--host') {
    const v = args[++i];
    if (v === undefined) usage(`${args[i - 1]} needs a value`);
    if (args[i - 1] === '--port') {
      if (!/^\d+$/.test(v) || Number(v) > 65535) usage(`bad port '${v}'`);
      port = Number(v);
    } else host = v;
  } else if (!dir) dir = args[i];
  else usage(`unexpected '${args[i]}'`);
}
if (!dir) usage('no folder given');
const root = path.resolve(dir);
try {
  if (!(await fs.stat(root)).isDirectory()) usage(`'${dir}' is not a folder`);
} catch { usage(`'${dir}' does not exist`); }

const server = createServer(async (req, res) => {
  let name;
  try {
    name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  } catch { res.writeHead(400).end('bad address\n'); return; }
  if (name.endsWith('/')) name += 'index.html';
  const file = path.resolve(root, '.' + name);
  if (file !== root && !file.startsWith(root + path.sep)) { res.writeHead(403).end('outside the folder\n'); return; }
  if (req.method !== 'GET' && req.method !== 'HEAD') { res.writeHead(405).end(); return; }
  let st;
  try { st = await fs.stat(file); } catch { st = null; }
  if (!st || !st.isFile()) { res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n'); return; }
  res.writeHead(200, {
    'Content-Type': types[path.extname(file).toLowerCase()] || 'application/octet-stream',
    'Content-Length': st.size,
    // Always asks again, so a rebuilt game is what the next load gets (offline, the service
    // worker answers instead).
    'Cache-Control': 'no-cache',
  });
  if (req.method === 'HEAD') { res.end(); return; }
  createReadStream(file).pipe(res);
});
server.on('error', (e) => { console.error(`web-serve: cannot listen on ${host}:${port}: ${e.message}`); process.exit(1); });
server.listen(port, host, () => {
  const a = server.address();
  const shown = a.family === 'IPv6' ? `[${a.address}]` : a.address;
  console.log(`Site Crew is served at http://${shown}:${a.port}/ (Ctrl+C stops it)`);
});
