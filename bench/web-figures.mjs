// Figures of the browser build beside the native one, by hand (not a test):
//   node bench/web-figures.mjs [--runs N]
// after `scripts/web.sh` and a release build. Download size (br and gzip), navigation to the first
// menu frame, level 2's frame time at 844x390 and at 1280x720, wasm memory at the menu and in
// the level; the native game under Xvfb for the same things where it has them. Software
// rendering on both sides here (SwiftShader in Chromium, llvmpipe under Xvfb).
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const site = path.join(root, 'build/web');
const native = path.join(root, 'build/release/app/sitecrew');
const runsArg = process.argv.indexOf('--runs');
const runs = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 3;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
const mb = (n) => `${(n / 1048576).toFixed(1)} MB`;

// ---- download size ----
// What the files weigh as they are and as their precompressed copies (made when the page is put
// together); bench/web-transfer.mjs measures the bytes a visit really takes.
let total = 0, totalGz = 0;
console.log('download (as is -> .br, .gz):');
for (const f of ['sitecrew.wasm', 'sitecrew.data', 'sitecrew.js', 'index.html', 'sw.js', 'manifest.webmanifest', 'icon-192.png']) {
  const size = (name) => (fs.existsSync(path.join(site, name)) ? fs.statSync(path.join(site, name)).size : null);
  const raw = size(f), br = size(f + '.br') ?? raw, gz = size(f + '.gz') ?? zlib.gzipSync(fs.readFileSync(path.join(site, f)), { level: 9 }).length;
  total += br;
  totalGz += gz;
  console.log(`  ${f.padEnd(22)} ${kb(raw).padStart(9)} -> ${kb(br).padStart(8)}, ${kb(gz).padStart(8)}`);
}
console.log(`  total ${mb(total)} with br, ${mb(totalGz)} with gzip (goal at most 1.7 MB)`);

// ---- the browser ----
const server = await new Promise((resolve) => {
  const child = spawn(process.execPath, [path.join(root, 'scripts/web-serve.mjs'), site, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  child.stdout.on('data', (d) => { const m = String(d).match(/http:\/\/[^ ]+\//); if (m) resolve({ url: m[0], child }); });
});
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sitecrew-bench-'));
const flags = ['--headless=new', '--use-angle=swiftshader', '--use-gl=angle', '--enable-unsafe-swiftshader',
               '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'];
if (process.getuid() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', userDataDir: profile, args: flags });
const status = (page) => page.evaluate(() => window.siteCrewStatus());
async function until(page, test, ms = 60000) {
  const end = Date.now() + ms;
  while (Date.now() < end) { const s = await status(page); if (test(s)) return s; await sleep(50); }
  throw new Error('timed out');
}
async function open(viewport, query = '') {
  const context = await browser.createBrowserContext();  // nothing cached from an earlier run
  const page = await context.newPage();
  await page.setViewport(viewport);
  await page.goto(server.url + query, { waitUntil: 'load' });
  return { page, context };
}
// Frames over a few seconds: the interval between frames, and the game's own work in each.
async function frames(page, seconds) {
  return page.evaluate((ms) => new Promise((resolve) => {
    const ends = [], work = [];
    let began = 0;
    Module.preMainLoop = () => { began = performance.now(); };
    const post = Module.postMainLoop;
    Module.postMainLoop = () => { if (post) post(); const t = performance.now(); ends.push(t); if (began) work.push(t - began); };
    setTimeout(() => {
      const gaps = ends.slice(1).map((t, i) => t - ends[i]);
      const avg = (a) => a.reduce((x, y) => x + y, 0) / Math.max(1, a.length);
      resolve({ frames: ends.length, interval: avg(gaps), work: avg(work) });
    }, ms);
  }), seconds * 1000);
}
const heap = (page) => page.evaluate(() => Module.HEAP8.buffer.byteLength);

const phone = { width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 1 };
const firstFrames = [];
let menuHeap = 0;
for (let i = 0; i < runs; ++i) {
  const { page, context } = await open(phone);
  const s = await until(page, (t) => t.page.firstFrameAt !== null && t.scene === 'MainMenu');
  firstFrames.push(s.page.firstFrameAt);
  await sleep(1000);
  menuHeap = await heap(page);
  await context.close();
}
console.log(`browser: navigation to the first menu frame, median of ${runs}: ${median(firstFrames).toFixed(0)} ms ` +
            `(${firstFrames.map((t) => t.toFixed(0)).join(', ')}; goal under 1500 ms)`);
console.log(`browser: wasm memory at the menu ${mb(menuHeap)}`);

const sizes = [['844x390', phone], ['1280x720', { width: 1280, height: 720, deviceScaleFactor: 1 }],
               ['844x390 at 3x, capped', { ...phone, deviceScaleFactor: 3 }]];
for (const [name, viewport] of sizes) {
  const { page, context } = await open(viewport, '?level=2&ads=off');
  const s = await until(page, (t) => t.vehicle && t.scene !== 'MainMenu');
  await sleep(3000);
  const f = await frames(page, 6);
  const h = await heap(page);
  console.log(`browser: level 2 at ${name} (drawing ${s.width}x${s.height}): frame every ${f.interval.toFixed(1)} ms, ` +
              `game work ${f.work.toFixed(1)} ms (${f.frames} frames); wasm memory ${mb(h)}`);
  await context.close();
}
await browser.close();
server.child.kill();
fs.rmSync(profile, { recursive: true, force: true });

// ---- native, under Xvfb ----
if (!fs.existsSync(native)) {
  console.log('native: no release build (cmake --build --preset release)');
  process.exit(0);
}
function nativeRun(args) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'sitecrew-bench-data-'));
  const t0 = process.hrtime.bigint();
  const out = execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24', native, '--data-dir', data, '--ads', 'off', ...args],
                           { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
  fs.rmSync(data, { recursive: true, force: true });
  return { seconds, out };
}
function nativeRss(args) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'sitecrew-bench-data-'));
  const res = execFileSync('bash', ['-c', `xvfb-run -a -s "-screen 0 1920x1080x24" /usr/bin/time -f maxrss=%M "$@" 2>&1 >/dev/null | grep maxrss`, '_',
                                        native, '--data-dir', data, '--ads', 'off', ...args], { encoding: 'utf8' });
  fs.rmSync(data, { recursive: true, force: true });
  return Number(res.match(/maxrss=(\d+)/)[1]) * 1024;
}
const shot = path.join(os.tmpdir(), 'sitecrew-bench.png');
const starts = [];
for (let i = 0; i < runs; ++i) starts.push(nativeRun(['--width', '844', '--height', '390', '--frames', '1', '--screenshot', shot]).seconds * 1000);
console.log(`native: process start to the first menu frame saved, median of ${runs}: ${median(starts).toFixed(0)} ms ` +
            `(with Xvfb's own start)`);
console.log(`native: most memory at the menu ${mb(nativeRss(['--frames', '60', '--screenshot', shot]))} (resident, whole process)`);
for (const [w, h] of [[844, 390], [1280, 720]]) {
  const few = nativeRun(['--level', '2', '--width', String(w), '--height', String(h), '--frames', '120', '--screenshot', shot]).seconds;
  const many = nativeRun(['--level', '2', '--width', String(w), '--height', String(h), '--frames', '420', '--screenshot', shot]).seconds;
  const rss = nativeRss(['--level', '2', '--width', String(w), '--height', String(h), '--frames', '300', '--screenshot', shot]);
  console.log(`native: level 2 at ${w}x${h}: ${((many - few) / 300 * 1000).toFixed(1)} ms a frame (300 frames, no vsync); ` +
              `most memory ${mb(rss)}`);
}
fs.rmSync(shot, { force: true });
