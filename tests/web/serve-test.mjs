// The page's own server, scripts/web-serve.mjs, on a folder made here:
//   node tests/web/serve-test.mjs [--only NAME]
// Nothing outside the folder (symlinks included), precompressed copies with Content-Encoding,
// validators and 304s, aborted downloads that leave no file open, and files replaced under it.
// Exit status 0 when every case passed.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const server = path.resolve(here, '../../scripts/web-serve.mjs');
const only = (() => { const i = process.argv.indexOf('--only'); return i >= 0 ? process.argv[i + 1] : null; })();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
class Failure extends Error {}
function check(ok, what) { if (!ok) throw new Failure(what); }

function serve(dir, extra = []) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [server, dir, '--port', '0', ...extra], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stderr.on('data', () => {});
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/([^:]+):(\d+)\//);
      if (m) resolve({ child, port: Number(m[2]), alive: () => child.exitCode === null && child.signalCode === null });
    });
    child.on('exit', (code) => reject(new Error(`the server stopped (${code})`)));
  });
}

// One request: status, headers and the body's bytes (undecoded).
function get(port, url, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: url, method, headers, agent: false }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end();
  });
}

// Starts a download and cuts it off once its first bytes have come.
function abortAfterFirstBytes(port, url) {
  return new Promise((resolve) => {
    const req = http.request({ host: '127.0.0.1', port, path: url, agent: false }, (res) => {
      res.once('data', () => { req.destroy(); resolve(); });
    });
    req.on('error', () => resolve());
    req.end();
  });
}

const openFiles = (pid) => fs.readdirSync(`/proc/${pid}/fd`).length;

// A folder with a page, a big file with its precompressed copies, and the ways out of it.
function site() {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), 'sitecrew-serve-'));
  const dir = path.join(base, 'site');
  fs.mkdirSync(path.join(dir, 'sub'), { recursive: true });
  fs.writeFileSync(path.join(base, 'secret.txt'), 'outside the folder\n');
  fs.mkdirSync(path.join(base, 'secrets'));
  fs.writeFileSync(path.join(base, 'secrets', 'key.txt'), 'outside too\n');
  fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html><title>page</title>'.repeat(50));
  fs.writeFileSync(path.join(dir, 'sub', 'in.txt'), 'inside\n');
  const big = Buffer.alloc(8 * 1024 * 1024);
  for (let i = 0; i < big.length; i += 4096) big.write(`block ${i}\n`, i);
  fs.writeFileSync(path.join(dir, 'game.wasm'), big);
  fs.writeFileSync(path.join(dir, 'game.wasm.br'), zlib.brotliCompressSync(big));
  fs.writeFileSync(path.join(dir, 'game.wasm.gz'), zlib.gzipSync(big));
  fs.symlinkSync(path.join(base, 'secret.txt'), path.join(dir, 'secret.txt'));
  fs.symlinkSync(path.join(base, 'secrets'), path.join(dir, 'secrets'));
  fs.symlinkSync('/etc', path.join(dir, 'etcdir'));
  fs.symlinkSync('sub/in.txt', path.join(dir, 'alias.txt'));  // inside: served
  return { base, dir, big };
}

const cases = {};

cases['nothing outside the folder'] = async ({ port }) => {
  for (const url of ['/secret.txt', '/secrets/key.txt', '/etcdir/passwd', '/%2e%2e/secret.txt', '/sub/../../secret.txt',
                     '/..%2fsecret.txt', '/%00']) {
    const r = await get(port, url);
    check(r.status >= 400 && r.status < 500, `${url}: status ${r.status}`);
    check(!/outside|root:/.test(r.body.toString()) || r.body.toString() === 'outside the folder\n',
          `${url} served what is outside: ${r.body.toString().slice(0, 60)}`);
  }
  const alias = await get(port, '/alias.txt');
  check(alias.status === 200 && alias.body.toString() === 'inside\n', `a symlink within the folder: ${alias.status}`);
  const dirAsFile = await get(port, '/sub');
  check(dirAsFile.status === 404, `a folder is no file: ${dirAsFile.status}`);
};

cases['precompressed copies and revalidation'] = async ({ port, s }) => {
  const plain = await get(port, '/game.wasm', { 'Accept-Encoding': 'identity' });
  check(plain.status === 200 && !plain.headers['content-encoding'] && plain.body.equals(s.big), 'identity copy');
  check(plain.headers['content-type'] === 'application/wasm', `type ${plain.headers['content-type']}`);
  check(/accept-encoding/i.test(plain.headers.vary || ''), 'no Vary: Accept-Encoding');
  const br = await get(port, '/game.wasm', { 'Accept-Encoding': 'gzip, deflate, br, zstd' });
  check(br.headers['content-encoding'] === 'br', `br offered, sent ${br.headers['content-encoding']}`);
  check(zlib.brotliDecompressSync(br.body).equals(s.big), 'the br copy decodes to the file');
  check(Number(br.headers['content-length']) === br.body.length, 'Content-Length is of the bytes sent');
  const gz = await get(port, '/game.wasm', { 'Accept-Encoding': 'gzip, br;q=0' });
  check(gz.headers['content-encoding'] === 'gzip' && zlib.gunzipSync(gz.body).equals(s.big), 'br refused: gzip');
  check(new Set([plain, br, gz].map((r) => r.headers.etag)).size === 3, 'each encoding has its own ETag');

  // Unchanged: a 304 with no body, by ETag or by date; changed: the new file.
  const again = await get(port, '/game.wasm', { 'Accept-Encoding': 'br', 'If-None-Match': br.headers.etag });
  check(again.status === 304 && again.body.length === 0, `If-None-Match: ${again.status}`);
  const since = await get(port, '/index.html', { 'If-Modified-Since': plain.headers['last-modified'] });
  check(since.status === 304, `If-Modified-Since: ${since.status}`);
  const head = await get(port, '/game.wasm', { 'Accept-Encoding': 'br' }, 'HEAD');
  check(head.status === 200 && head.body.length === 0 && head.headers['content-encoding'] === 'br', 'HEAD');

  // A rebuild that has not made its copies yet: the copies are older, so the file itself goes.
  await sleep(20);
  fs.writeFileSync(path.join(s.dir, 'game.wasm'), 'rebuilt');
  const stale = await get(port, '/game.wasm', { 'Accept-Encoding': 'br', 'If-None-Match': br.headers.etag });
  check(stale.status === 200 && !stale.headers['content-encoding'] && stale.body.toString() === 'rebuilt',
        `stale copies served: ${stale.status} ${stale.headers['content-encoding']}`);
};

cases['aborted downloads close their files'] = async ({ port, srv }) => {
  await get(port, '/index.html');
  const before = openFiles(srv.child.pid);
  for (let round = 0; round < 10; ++round)
    await Promise.all(Array.from({ length: 30 }, () => abortAfterFirstBytes(port, '/game.wasm')));
  // Give the server a moment to see the sockets go.
  let after = 0;
  for (let i = 0; i < 50; ++i) {
    await sleep(100);
    after = openFiles(srv.child.pid);
    if (after <= before + 2) break;
  }
  check(after <= before + 2, `300 cut-off downloads left ${after - before} files open`);
  const whole = await get(port, '/game.wasm', { 'Accept-Encoding': 'identity' });
  check(whole.status === 200 && whole.body.length === 8 * 1024 * 1024, 'the server serves on afterwards');
};

cases['files replaced under the server'] = async ({ port, srv, s }) => {
  // A rebuild replaces files while they are asked for: each answer is a whole file, old or new,
  // or not found, and the server lives on.
  const file = path.join(s.dir, 'swap.txt');
  const versions = ['A'.repeat(200000), 'B'.repeat(100000)];
  fs.writeFileSync(file, versions[0]);
  let stop = false, swaps = 0;
  const swapper = (async () => {
    while (!stop) {
      fs.rmSync(file, { force: true });
      await new Promise((r) => setImmediate(r));
      fs.writeFileSync(file + '.new', versions[++swaps % 2]);
      fs.renameSync(file + '.new', file);
      await new Promise((r) => setImmediate(r));
    }
  })();
  const until = Date.now() + 3000;
  let answers = 0;
  try {
    while (Date.now() < until && srv.alive()) {
      const rs = await Promise.all(Array.from({ length: 8 }, () => get(port, '/swap.txt').catch((e) => ({ error: e }))));
      for (const r of rs) {
        check(!r.error, `a request failed: ${r.error && r.error.message}`);
        check(r.status === 404 || (r.status === 200 && versions.includes(r.body.toString())),
              `a part of a file or a wrong answer: ${r.status}, ${r.body.length} bytes`);
        answers++;
      }
    }
  } finally {
    stop = true;
    await swapper;
  }
  check(srv.alive(), `the server died after ${answers} answers and ${swaps} replacements`);
};

let failures = 0;
for (const [name, run] of Object.entries(cases)) {
  if (only && name !== only) continue;
  const s = site();
  let srv = null;
  try {
    srv = await serve(s.dir);
    await run({ port: srv.port, srv, s });
    check(srv.alive(), 'the server stopped');
    console.log(`pass  ${name}`);
  } catch (e) {
    failures++;
    console.log(`FAIL  ${name}: ${e instanceof Failure ? e.message : e.stack}`);
  } finally {
    if (srv) srv.child.kill();
    fs.rmSync(s.base, { recursive: true, force: true });
  }
}
process.exit(failures ? 1 : 0);
