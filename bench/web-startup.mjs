// Where the page's start-up spends the main thread, by hand (not a test):
//   node bench/web-startup.mjs [SITE_DIR] [--seconds S] [--depth N] [--min MS]
// after `scripts/web.sh`. Opens the page in headless Chromium on a phone's landscape screen
// (844x390 at 3x, touch), unthrottled, and records the browser's tasks and a sampling profile
// from the navigation until S seconds (default 6) after the game's first frame. Prints every
// task of MS ms or more (default 50) with the calls it spent its time in (a tree, N levels deep under the
// wrappers, each call of at least 4% of the task), the blocking time of those tasks as measured, and as it would be on a CPU four
// times slower (Lighthouse's mobile setting). Function names need a build linked with
// --profiling-funcs; without them the wasm's functions show as numbers.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const args = process.argv.slice(2);
const opt = (name, def) => { const i = args.indexOf(name); return i >= 0 ? Number(args[i + 1]) : def; };
const site = path.resolve(args.find((a, i) => !a.startsWith('--') && !args[i - 1]?.startsWith('--')) ||
                          path.join(root, 'build/web'));
const seconds = opt('--seconds', 6);
const depth = opt('--depth', 4);
const least = opt('--min', 50);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const server = await new Promise((resolve, reject) => {
  const child = spawn(process.execPath, [path.join(root, 'scripts/web-serve.mjs'), site, '--port', '0'],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  child.stdout.on('data', (d) => { const m = String(d).match(/http:\/\/[^ ]+\//); if (m) resolve({ url: m[0], child }); });
  child.on('exit', (c) => reject(new Error(`the server stopped (${c})`)));
});
const profileDir = fs.mkdtempSync(path.join(os.tmpdir(), 'sitecrew-startup-'));
const flags = ['--headless=new', '--use-angle=swiftshader', '--use-gl=angle', '--enable-unsafe-swiftshader',
               '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
if (process.getuid() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.SC_CHROMIUM || '/usr/bin/chromium',
                                         userDataDir: profileDir, args: flags });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const cdp = await page.createCDPSession();
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await page.tracing.start({ categories: ['disabled-by-default-devtools.timeline', 'devtools.timeline', 'toplevel'] });
  await cdp.send('Profiler.start');
  await page.goto(server.url, { waitUntil: 'load' });
  const end = Date.now() + 60000;
  let firstFrame = null;
  while (Date.now() < end && firstFrame === null) {
    firstFrame = await page.evaluate(() => (window.siteCrewStatus ? window.siteCrewStatus().page.firstFrameAt : null));
    if (firstFrame === null) await sleep(50);
  }
  if (firstFrame === null) throw new Error('the game showed no frame within a minute');
  await sleep(seconds * 1000);
  const marks = await page.evaluate(() => window.siteCrewStatus().page);
  const { profile } = await cdp.send('Profiler.stop');
  const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString());

  // The renderer's main thread and its top-level tasks.
  const events = trace.traceEvents;
  // The page's renderer thread is the busy one; time counts from the navigation.
  const isTask = (e) => e.ph === 'X' && (e.name === 'RunTask' || e.name === 'ThreadControllerImpl::RunTask');
  const busy = new Map();
  for (const e of events) if (isTask(e)) busy.set(`${e.pid}/${e.tid}`, (busy.get(`${e.pid}/${e.tid}`) || 0) + e.dur);
  const mainThread = events.filter((e) => e.name === 'thread_name' && e.args.name === 'CrRendererMain')
    .sort((a, b) => (busy.get(`${b.pid}/${b.tid}`) || 0) - (busy.get(`${a.pid}/${a.tid}`) || 0))[0];
  const nav = events.find((e) => e.name === 'navigationStart' && e.pid === mainThread.pid);
  const t0 = nav ? nav.ts : events.reduce((m, e) => (e.pid === mainThread.pid && e.ts && e.ts < m ? e.ts : m), Infinity);
  // The outermost tasks only: a task's own runner shows as a task inside it.
  const all = events.filter((e) => isTask(e) && e.pid === mainThread.pid && e.tid === mainThread.tid)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const outer = [];
  for (const e of all)
    if (!outer.length || e.ts >= outer[outer.length - 1].ts + outer[outer.length - 1].dur) outer.push(e);
  const tasks = outer.filter((e) => e.dur >= least * 1000).map((e) => ({ start: (e.ts - t0) / 1000, dur: e.dur / 1000, ts: e.ts }));

  // Samples to the functions on their stacks (each function counted once per sample).
  const parent = new Map(), byId = new Map();
  for (const n of profile.nodes) {
    byId.set(n.id, n);
    for (const c of n.children || []) parent.set(c, n.id);
  }
  const name = (n) => n.callFrame.functionName || `(${n.callFrame.url.split('/').pop() || 'anonymous'})`;
  const samples = [];
  let ts = profile.startTime;
  for (let i = 0; i < profile.samples.length; ++i) {
    ts += profile.timeDeltas[i];
    samples.push({ ts, node: profile.samples[i], dt: profile.timeDeltas[i + 1] ?? 0 });
  }
  // A C++ name without its namespaces' noise, template arguments and parameters.
  function short(n) {
    let out = '', depth = 0;
    for (const c of n.replace(/std::__2::/g, 'std::').replace(/\(anonymous namespace\)::/g, '')) {
      if (c === '<' || c === '(') { if (depth++ === 0) out += c === '<' ? '<>' : '()'; continue; }
      if (c === '>' || c === ')') { depth = Math.max(0, depth - 1); continue; }
      if (depth === 0) out += c;
    }
    return out.replace(/\(\)\s*const$/, '()');
  }
  // The task's samples as a tree of calls, from the outermost down.
  function tree(task) {
    const from = task.ts, to = task.ts + task.dur * 1000;
    const root = { name: '', us: 0, kids: new Map() };
    for (const s of samples) {
      if (s.ts < from || s.ts >= to) continue;
      const stack = [];
      for (let id = s.node; id !== undefined; id = parent.get(id)) stack.push(name(byId.get(id)));
      let node = root;
      root.us += s.dt;
      for (const n of stack.reverse()) {
        if (n === '(root)' || n === '(program)' || n === '(idle)') continue;
        if (!node.kids.has(n)) node.kids.set(n, { name: n, us: 0, kids: new Map() });
        node = node.kids.get(n);
        node.us += s.dt;
      }
    }
    return root;
  }
  // Calls of at least `share` of the task, down to `depth` levels under the wrappers (a call that
  // holds nearly all its caller's time stands in for it).
  const sole = (node) => {
    const kids = [...node.kids.values()];
    return kids.length && kids.reduce((a, b) => (a.us > b.us ? a : b)).us >= 0.97 * node.us
      ? kids.reduce((a, b) => (a.us > b.us ? a : b)) : null;
  };
  function print(node, total, depth, indent = '') {
    for (let s = sole(node); s && !indent; s = sole(node)) node = s;
    for (let k of [...node.kids.values()].sort((a, b) => b.us - a.us)) {
      if (k.us < 0.04 * total || depth <= 0) continue;
      for (let s = sole(k); s; s = sole(k)) k = s;  // a chain of calls shows as its last
      console.log(`    ${indent}${Math.round(k.us / 1000)} ms ${short(k.name)}`);
      print(k, total, depth - 1, indent + '  ');
    }
  }
  const ms = (v) => `${Math.round(v)} ms`;
  console.log(`first frame at ${ms(firstFrame)} (page clock), files in at ${ms(marks.downloadedAt)}, ` +
              `game started at ${ms(marks.startedAt)}`);
  let blocking = 0, slowed = 0;
  for (const t of tasks) {
    blocking += Math.max(0, t.dur - 50);
    console.log(`task at ${ms(t.start)}: ${ms(t.dur)}`);
    const calls = tree(t);
    if (calls.us) print(calls, calls.us, depth);
  }
  for (const e of outer) slowed += Math.max(0, (4 * e.dur) / 1000 - 50);
  console.log(`tasks of ${least} ms or more: ${tasks.length}; blocking time as measured ${ms(blocking)}, ` +
              `with the CPU four times slower about ${ms(slowed)} (every task, up to ${seconds} s after the first frame)`);
} finally {
  await browser.close();
  server.child.kill();
  fs.rmSync(profileDir, { recursive: true, force: true });
}
