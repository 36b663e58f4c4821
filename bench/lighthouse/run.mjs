// Lighthouse's performance audit of the browser build as the game's server serves it, by hand
// (not a test):
//   (cd bench/lighthouse && npm ci) && node bench/lighthouse/run.mjs [SITE_DIR] [--runs N] [--json OUT]
// after `scripts/web.sh`. Lighthouse's mobile defaults (simulated slow 4G, CPU slowed 4x) on a
// phone's landscape screen (844x390 at 3x), Debian's Chromium drawing with SwiftShader. Prints
// the score and the metrics of each run and their medians, and the audits that hold the score
// down with what they would save.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const require = createRequire(path.join(here, 'package.json'));
let lighthouse, chromeLauncher;
try {
  lighthouse = (await import(require.resolve('lighthouse'))).default;
  chromeLauncher = await import(require.resolve('chrome-launcher'));
} catch (e) {
  console.error('lighthouse is not installed: (cd bench/lighthouse && npm ci)');
  process.exit(2);
}
const args = process.argv.slice(2);
const opt = (name, def) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : def; };
const site = path.resolve(args.find((a, i) => !a.startsWith('--') && !['--runs', '--json'].includes(args[i - 1])) ||
                          path.join(root, 'build/web'));
const runs = Number(opt('--runs', 3));
const jsonOut = opt('--json', null);

const server = await new Promise((resolve, reject) => {
  const child = spawn(process.execPath, [path.join(root, 'scripts/web-serve.mjs'), site, '--port', '0'],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  child.stdout.on('data', (d) => { const m = String(d).match(/http:\/\/[^ ]+\//); if (m) resolve({ url: m[0], child }); });
  child.on('exit', (c) => reject(new Error(`the server stopped (${c})`)));
});

const config = {
  extends: 'lighthouse:default',
  settings: {
    onlyCategories: ['performance'],
    formFactor: 'mobile',
    screenEmulation: { mobile: true, width: 844, height: 390, deviceScaleFactor: 3, disabled: false },
    throttlingMethod: 'simulate',
  },
};
const flags = ['--headless=new', '--use-angle=swiftshader', '--use-gl=angle', '--enable-unsafe-swiftshader',
               '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
if (process.getuid() === 0) flags.push('--no-sandbox');

const metrics = [['first-contentful-paint', 'FCP'], ['largest-contentful-paint', 'LCP'], ['speed-index', 'SI'],
                 ['total-blocking-time', 'TBT'], ['cumulative-layout-shift', 'CLS'], ['interactive', 'TTI']];
const results = [];
try {
  for (let i = 0; i < runs; ++i) {
    const chrome = await chromeLauncher.launch({ chromePath: process.env.SC_CHROMIUM || '/usr/bin/chromium', chromeFlags: flags });
    try {
      const r = await lighthouse(server.url, { port: chrome.port, output: 'json', logLevel: 'error' }, config);
      const lhr = r.lhr;
      if (lhr.runtimeError) console.log(`run ${i + 1}: ${lhr.runtimeError.code}: ${lhr.runtimeError.message}`);
      results.push(lhr);
      const line = metrics.map(([id, name]) => `${name} ${lhr.audits[id].displayValue} (${lhr.audits[id].score})`).join(', ');
      console.log(`run ${i + 1}: performance ${lhr.categories.performance.score}; ${line}`);
    } finally {
      await chrome.kill();
    }
  }
} finally {
  server.child.kill();
}
if (!results.length) process.exit(1);
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
console.log(`median of ${results.length}: performance ${median(results.map((l) => l.categories.performance.score))}; ` +
            metrics.map(([id, name]) => `${name} ${median(results.map((l) => l.audits[id].numericValue)).toFixed(id === 'cumulative-layout-shift' ? 3 : 0)}` +
                                       (id === 'cumulative-layout-shift' ? '' : ' ms')).join(', '));
// What the last run says would help, largest saving first.
const last = results[results.length - 1];
const held = Object.values(last.audits)
  .filter((a) => a.score !== null && a.score < 0.9 && a.scoreDisplayMode !== 'informative' && a.scoreDisplayMode !== 'notApplicable')
  .map((a) => ({ id: a.id, title: a.title, score: a.score, value: a.displayValue || '',
                 saving: (a.details && (a.details.overallSavingsMs || a.details.overallSavingsBytes)) || 0 }))
  .sort((a, b) => b.saving - a.saving);
if (held.length) {
  console.log('audits below 0.9 in the last run:');
  for (const a of held) console.log(`  ${a.id}: ${a.score} ${a.value}${a.saving ? ` (saves ${Math.round(a.saving)})` : ''} — ${a.title}`);
}
const diag = last.audits['mainthread-work-breakdown'];
if (diag && diag.details) {
  console.log(`main-thread work: ${diag.displayValue}: ` +
              diag.details.items.slice(0, 6).map((it) => `${it.groupLabel} ${Math.round(it.duration)} ms`).join(', '));
}
const long = last.audits['long-tasks'];
if (long && long.details && long.details.items)
  console.log(`long tasks: ${long.details.items.length}, longest ` +
              long.details.items.slice(0, 5).map((t) => `${Math.round(t.duration)} ms at ${Math.round(t.startTime)}`).join(', '));
if (jsonOut) fs.writeFileSync(jsonOut, JSON.stringify(results, null, 1));
