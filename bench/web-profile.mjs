// Where the browser build's main thread spends a playing level's frames, by function, by hand
// (not a test):
//   node bench/web-profile.mjs --site DIR [--level 2] [--throttle 4] [--seconds 4] [--top 40]
// DIR is a copy of build/web whose sitecrew.wasm was linked again with --profiling-funcs (the
// game's link command from `ninja -t commands app/sitecrew.js` in build/wasm, with -o into DIR),
// its .br and .gz copies removed. Headless Chromium on the phone-sized page of web-frame.mjs, the
// level's pedal held, the DevTools protocol's sampling profiler over the seconds asked for at that
// CPU throttling; prints each function's own time and its share of the samples.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const args = process.argv.slice(2);
const opt = (name, fallback) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : fallback; };
const site = path.resolve(opt('--site', path.join(root, 'build/web')));
const level = Number(opt('--level', 2));
const rate = Number(opt('--throttle', 4));
const seconds = Number(opt('--seconds', 4));
const top = Number(opt('--top', 40));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
if (!fs.existsSync(path.join(site, 'index.html'))) {
  console.error(`no page in ${site}`);
  process.exit(2);
}
const server = await new Promise((resolve) => {
  const child = spawn(process.execPath, [path.join(root, 'scripts/web-serve.mjs'), site, '--port', '0'],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.on('data', (d) => { out += d; const m = out.match(/http:\/\/[^ ]+\//); if (m) resolve({ url: m[0], child }); });
});
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sitecrew-profile-'));
const flags = ['--headless=new', '--use-angle=swiftshader', '--use-gl=angle', '--enable-unsafe-swiftshader',
               '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.SC_CHROMIUM || '/usr/bin/chromium', userDataDir: profile,
                                         args: flags, protocolTimeout: 180000 });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 3, isLandscape: true });
  await page.goto(`${server.url}?level=${level}&ads=off`, { waitUntil: 'load' });
  let s = null;
  for (const end = Date.now() + 90000; Date.now() < end; await sleep(100)) {
    s = await page.evaluate(() => window.siteCrewStatus());
    if (s.vehicle && s.scene !== 'MainMenu' && s.controls.some((c) => /throttle|gas|accel/i.test(c.name))) break;
  }
  const c = s.controls.find((k) => /throttle|gas|accel/i.test(k.name));
  const k = s.page.css[0] / s.width;
  await page.touchscreen.touchStart((c.x + c.w / 2) * k, (c.y + c.h / 2) * k);
  await sleep(1500);
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  await sleep(seconds * 1000);
  const { profile: p } = await cdp.send('Profiler.stop');
  const self = new Map();
  const byId = new Map(p.nodes.map((n) => [n.id, n]));
  const counts = new Map();
  for (const id of p.samples) counts.set(id, (counts.get(id) || 0) + 1);
  let total = 0;
  for (const [id, n] of counts) {
    const f = byId.get(id).callFrame;
    const name = f.functionName || `(${f.url.split('/').pop() || 'program'})`;
    self.set(name, (self.get(name) || 0) + n);
    total += n;
  }
  const span = (p.endTime - p.startTime) / 1e3;  // ms
  console.log(`level ${level} at ${rate}x, ${seconds} s, ${total} samples; load ${os.loadavg()[0].toFixed(1)}`);
  for (const [name, n] of [...self].sort((a, b) => b[1] - a[1]).slice(0, top))
    console.log(`${(100 * n / total).toFixed(1).padStart(5)}%  ${(span * n / total / seconds).toFixed(1).padStart(6)} ms/s  ${name}`);
} finally {
  await browser.close();
  server.child.kill();
  fs.rmSync(profile, { recursive: true, force: true });
}
