// The browser build's frame on a phone-sized page, by hand (not a test):
//   node bench/web-frame.mjs [--site DIR] [--levels 2,7] [--rounds N] [--seconds S] [--calls]
// after `scripts/web.sh`. Headless Chromium (SwiftShader: the GPU is software here, so frame
// rates are not a phone's) on an 844x390 touch screen at 3x, the canvas capped as the page does.
// Each level is started from a link, its pedal held by a finger, and measured at 1x, 4x and 6x CPU
// throttling (the DevTools protocol's Emulation.setCPUThrottlingRate, a stand-in for a phone's
// slower processor): the page's main-loop work per frame (Module.preMainLoop to postMainLoop),
// then, with the WebGL context's methods counted (and timed), its WebGL calls and draw calls per
// frame and the time spent in them. Then
// the pause panel: main-loop work, WebGL calls, the page's main-thread time and the processor time
// of the renderer processes and of the GPU process per second, beside those of a playing second.
// Figures are medians over the rounds; the load average is printed beside them: the machine may
// be shared, so compare ratios rather than absolute times.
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
const levels = opt('--levels', '2,7').split(',').map(Number);
const rounds = Number(opt('--rounds', 2));
const seconds = Number(opt('--seconds', 4));
const throttles = opt('--throttles', '1,4,6').split(',').map(Number);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s.length ? s[Math.floor((s.length - 1) / 2)] : NaN; };
const load = () => os.loadavg()[0].toFixed(1);

if (!fs.existsSync(path.join(site, 'index.html'))) {
  console.error(`no page in ${site}: run scripts/web.sh first`);
  process.exit(2);
}

const server = await new Promise((resolve) => {
  const child = spawn(process.execPath, [path.join(root, 'scripts/web-serve.mjs'), site, '--port', '0'],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.on('data', (d) => { out += d; const m = out.match(/http:\/\/[^ ]+\//); if (m) resolve({ url: m[0], child }); });
});
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sitecrew-frame-'));
const flags = ['--headless=new', '--use-angle=swiftshader', '--use-gl=angle', '--enable-unsafe-swiftshader',
               '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
               '--disable-quic'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.SC_CHROMIUM || '/usr/bin/chromium', userDataDir: profile,
                                         args: flags, protocolTimeout: 180000 });

// Processor time (seconds) of the browser's renderer processes (the page's) and of its GPU process,
// as the DevTools protocol counts them.
let browserCdp = null;
async function processSeconds() {
  browserCdp ??= await browser.target().createCDPSession();
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  const sum = (type) => processInfo.filter((p) => p.type === type).reduce((a, p) => a + p.cpuTime, 0);
  return { renderer: sum('renderer'), gpu: sum('GPU') };
}

const status = (page) => page.evaluate(() => window.siteCrewStatus());
async function until(page, what, test, ms = 90000) {
  const end = Date.now() + ms;
  let last = null;
  while (Date.now() < end) {
    last = await status(page);
    if (test(last)) return last;
    await sleep(100);
  }
  throw new Error(`${what}: not seen; last ${JSON.stringify(last).slice(0, 300)}`);
}
function centreOf(s, test) {
  const c = s.controls.find((k) => test(k.name));
  if (!c) throw new Error(`no such control (${s.controls.map((k) => k.name).join(', ')})`);
  const k = s.page.css[0] / s.width;
  return { x: (c.x + c.w / 2) * k, y: (c.y + c.h / 2) * k };
}

// Runs in the page: the main loop's work, and (with count) the WebGL context's calls.
function installProbe() {
  const probe = { work: [], ends: [], game: [], clock: [], draw: [], ui: [], prep: [], calls: 0, draws: 0, glMs: 0, counting: false, began: 0,
                  byName: {} };
  window.__frameProbe = probe;
  const post = Module.postMainLoop;
  Module.preMainLoop = () => { probe.began = performance.now(); };
  Module.postMainLoop = () => {
    if (post) post();
    const t = performance.now();
    probe.ends.push(t);
    probe.work.push(t - probe.began);
    // The game's own account of the frame: its logic (physics steps among it) and its clock.
    if (Module._sc_frame_timing) {
      probe.game.push(Module._sc_frame_timing(0));
      probe.clock.push(Module._sc_frame_timing(4));
      probe.draw.push(Module._sc_frame_timing(1));
      probe.ui.push(Module._sc_frame_timing(2));
      probe.prep.push(Module._sc_frame_timing(3));
    }
  };
  const gl = Module.canvas.getContext('webgl2');
  const proto = Object.getPrototypeOf(gl);
  for (const name of Object.getOwnPropertyNames(proto)) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (!d || typeof d.value !== 'function') continue;
    const f = d.value;
    const draw = /^draw(Arrays|Elements|RangeElements)/.test(name);
    gl[name] = function (...a) {
      if (!probe.counting) return f.apply(gl, a);
      ++probe.calls;
      if (draw) ++probe.draws;
      probe.byName[name] = (probe.byName[name] || 0) + 1;
      const t0 = performance.now();
      const r = f.apply(gl, a);
      probe.glMs += performance.now() - t0;
      return r;
    };
  }
}
// Frames and work over `ms`, then WebGL calls over `countMs` (counting costs a little itself).
async function measure(page, ms, countMs) {
  return page.evaluate(async (ms, countMs) => {
    const p = window.__frameProbe;
    const sleep = (t) => new Promise((r) => setTimeout(r, t));
    p.work.length = p.ends.length = p.game.length = p.clock.length = p.draw.length = p.ui.length = p.prep.length = 0;
    const t0 = performance.now();
    await sleep(ms);
    const span = performance.now() - t0;
    const work = p.work.slice();
    const frames = work.length;
    const game = p.game.slice(), clock = p.clock.slice();
    const mean = (a) => (a.length ? a.reduce((x, y) => x + y, 0) / a.length : 0);
    const drawMean = mean(p.draw), uiMean = mean(p.ui), prepMean = mean(p.prep);
    let counted = { calls: 0, draws: 0, countedFrames: 0 };
    if (countMs > 0) {
      p.calls = p.draws = p.glMs = 0;
      p.byName = {};
      const f0 = p.work.length;
      p.counting = true;
      await sleep(countMs);
      p.counting = false;
      counted = { calls: p.calls, draws: p.draws, glMs: p.glMs, countedFrames: p.work.length - f0, byName: p.byName };
    }
    const sum = work.reduce((a, b) => a + b, 0);
    const sorted = work.sort((a, b) => a - b);
    // Game frames (a fixed 1/60 s each) a drawn frame, from the game clock; the logic's time a frame.
    const steps = clock.length > 1 ? (clock[clock.length - 1] - clock[0]) * 60 / (clock.length - 1) : 0;
    const gameMean = game.length ? game.reduce((a, b) => a + b, 0) / game.length : 0;
    return { frames, span, workSum: sum, workMean: sum / Math.max(1, frames), steps, gameMean, drawMean, uiMean, prepMean,
             workMedian: sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : 0, ...counted };
  }, ms, countMs);
}
async function mainThreadSeconds(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

const phone = { width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 3, isLandscape: true };
async function openLevel(level) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(phone);
  await page.goto(`${server.url}?level=${level}&ads=off`, { waitUntil: 'load' });
  const s = await until(page, `level ${level}`, (t) => t.vehicle && t.scene !== 'MainMenu' &&
                        t.controls.some((c) => /throttle|gas|accel/i.test(c.name)));
  await page.evaluate(installProbe);
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  return { context, page, cdp, s };
}

const results = {};  // level -> throttle -> [{...}]
const idle = {};     // level -> [{...}]
console.log(`web frame bench: ${site}, levels ${levels.join(', ')}, ${rounds} rounds, ${seconds} s a figure; ` +
            `load ${load()} on ${os.cpus().length} cores`);
for (let round = 0; round < rounds; ++round) {
  for (const level of levels) {
    for (const rate of throttles) {
      const { context, page, cdp, s } = await openLevel(level);
      const pedal = centreOf(s, (n) => /throttle|gas|accel/i.test(n));
      const finger = await page.touchscreen.touchStart(pedal.x, pedal.y);
      await sleep(1500);
      await cdp.send('Emulation.setCPUThrottlingRate', { rate });
      await sleep(500);
      const p0 = await processSeconds(), m0 = await mainThreadSeconds(cdp);
      const m = await measure(page, seconds * 1000, 1000);
      const p1 = await processSeconds(), m1 = await mainThreadSeconds(cdp);
      const playSpan = (m.span + 1000) / 1000;
      // The page here may draw fewer than 60 frames a second (a software GPU on a shared machine), so
      // a drawn frame catches up several game frames; at 60 frames a second each runs one.
      const at60 = m.steps > 0 ? m.workMean - m.gameMean + m.gameMean / m.steps : m.workMean;
      const r = { ...m, at60, gpuPerSecond: (p1.gpu - p0.gpu) / playSpan, rendererPerSecond: (p1.renderer - p0.renderer) / playSpan,
                  mainPerSecond: (m1 - m0) / playSpan, load: load() };
      ((results[level] ??= {})[rate] ??= []).push(r);
      if (args.includes('--calls') && rate === 1) {
        const perFrame = Object.entries(r.byName).sort((a, b) => b[1] - a[1])
          .map(([n, c]) => `${n} ${(c / Math.max(1, r.countedFrames)).toFixed(1)}`);
        console.log(`    WebGL calls a frame by name: ${perFrame.join(', ')}`);
      }
      console.log(`  round ${round + 1} level ${level} ${rate}x: work ${r.workMean.toFixed(2)} ms a frame ` +
                  `(median ${r.workMedian.toFixed(2)}), ${(m.frames / (m.span / 1000)).toFixed(1)} fps, ` +
                  `${(r.calls / Math.max(1, r.countedFrames)).toFixed(0)} WebGL calls (${(r.glMs / Math.max(1, r.countedFrames)).toFixed(2)} ms) and ` +
                  `${(r.draws / Math.max(1, r.countedFrames)).toFixed(1)} draws a frame; ${r.steps.toFixed(1)} game frames and ` +
                  `${r.gameMean.toFixed(2)} ms of logic a frame, so ${r.at60.toFixed(2)} ms at 60 fps (drawing ${r.drawMean.toFixed(2)} ms, of it ${r.prepMean.toFixed(2)} ms what is in view and what moved; UI ` +
                  `${r.uiMean.toFixed(2)} ms); load ${r.load}`);
      if (rate === 1) {
        // The pause panel, against this playing second.
        await finger.end();
        const s2 = await status(page);
        const pause = centreOf(s2, (n) => n === 'Pause');
        await page.touchscreen.tap(pause.x, pause.y);
        await until(page, 'the pause panel', (t) => t.panels && t.panels.PausePanel === true && t.timeScale === 0);
        await sleep(1500);
        const h0 = await processSeconds(), n0 = await mainThreadSeconds(cdp);
        const q = await measure(page, seconds * 1000, 1000);
        const h1 = await processSeconds(), n1 = await mainThreadSeconds(cdp);
        const span = (q.span + 1000) / 1000;
        const i = { workPerSecond: q.workSum / (q.span / 1000), playWorkPerSecond: m.workSum / (m.span / 1000),
                    callsPerSecond: q.calls, playCallsPerSecond: m.calls, gpuPerSecond: (h1.gpu - h0.gpu) / span,
                    playGpuPerSecond: r.gpuPerSecond, mainPerSecond: (n1 - n0) / span, playMainPerSecond: r.mainPerSecond,
                    rendererPerSecond: (h1.renderer - h0.renderer) / span, playRendererPerSecond: r.rendererPerSecond,
                    play60WorkPerSecond: r.at60 * 60,
                    framesPerSecond: q.frames / (q.span / 1000), load: load() };
        (idle[level] ??= []).push(i);
        console.log(`  round ${round + 1} level ${level} paused: main-loop work ${i.workPerSecond.toFixed(1)} ms/s ` +
                    `(playing ${i.playWorkPerSecond.toFixed(1)}), ${i.callsPerSecond} WebGL calls/s ` +
                    `(playing ${i.playCallsPerSecond}), page main thread ${(i.mainPerSecond * 1000).toFixed(0)} ms/s ` +
                    `(playing ${(i.playMainPerSecond * 1000).toFixed(0)}), renderer processes ${(i.rendererPerSecond * 1000).toFixed(0)} ms/s ` +
                    `(playing ${(i.playRendererPerSecond * 1000).toFixed(0)}), GPU process ` +
                    `${(i.gpuPerSecond * 1000).toFixed(0)} ms/s (playing ${(i.playGpuPerSecond * 1000).toFixed(0)}); load ${i.load}`);
      } else {
        await finger.end();
      }
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
      await context.close();
    }
  }
}

console.log(`\nmedians of ${rounds} rounds (load now ${load()}):`);
console.log('| level | throttle | main-loop work a frame | median frame | fps | game frames a frame | logic a frame | a frame at 60 fps (one game frame each) | WebGL calls a frame | of which in WebGL calls | draws a frame |');
console.log('|---|---|---|---|---|---|---|---|---|---|---|');
for (const level of levels)
  for (const rate of throttles) {
    const a = results[level][rate];
    const pick = (f) => median(a.map(f));
    console.log(`| ${level} | ${rate}x | ${pick((r) => r.workMean).toFixed(2)} ms | ${pick((r) => r.workMedian).toFixed(2)} ms | ` +
                `${pick((r) => r.frames / (r.span / 1000)).toFixed(1)} | ${pick((r) => r.steps).toFixed(1)} | ` +
                `${pick((r) => r.gameMean).toFixed(2)} ms | ${pick((r) => r.at60).toFixed(2)} ms | ${pick((r) => r.calls / Math.max(1, r.countedFrames)).toFixed(0)} | ` +
                `${pick((r) => r.glMs / Math.max(1, r.countedFrames)).toFixed(2)} ms | ` +
                `${pick((r) => r.draws / Math.max(1, r.countedFrames)).toFixed(1)} |`);
  }
console.log('\n| level | paused, per second: main-loop work | WebGL calls | page main thread | renderer processes | GPU process | of a playing second (work, main thread, renderer, GPU) | work, of a 60 fps playing second |');
console.log('|---|---|---|---|---|---|---|---|');
for (const level of levels) {
  const a = idle[level];
  const pick = (f) => median(a.map(f));
  const pct = (x, y) => `${(100 * x / Math.max(1e-9, y)).toFixed(1)}%`;
  console.log(`| ${level} | ${pick((i) => i.workPerSecond).toFixed(1)} ms | ${pick((i) => i.callsPerSecond)} | ` +
              `${(pick((i) => i.mainPerSecond) * 1000).toFixed(0)} ms | ${(pick((i) => i.rendererPerSecond) * 1000).toFixed(0)} ms | ` +
              `${(pick((i) => i.gpuPerSecond) * 1000).toFixed(0)} ms | ` +
              `${pct(pick((i) => i.workPerSecond), pick((i) => i.playWorkPerSecond))}, ` +
              `${pct(pick((i) => i.mainPerSecond), pick((i) => i.playMainPerSecond))}, ` +
              `${pct(pick((i) => i.rendererPerSecond), pick((i) => i.playRendererPerSecond))}, ` +
              `${pct(pick((i) => i.gpuPerSecond), pick((i) => i.playGpuPerSecond))} | ` +
              `${pct(pick((i) => i.workPerSecond), pick((i) => i.play60WorkPerSecond))} |`);
}
await browser.close();
server.child.kill();
fs.rmSync(profile, { recursive: true, force: true });
