// Bytes on the wire of a first and a repeat visit to the browser build, by hand (not a test):
//   node bench/web-transfer.mjs [SITE_DIR]
// after `scripts/web.sh`. Headless Chromium on a fresh profile loads the page until the menu is
// drawn and the service worker is in charge, then opens it again; every response's bytes as
// the DevTools protocol counts them (Network.loadingFinished's encodedDataLength: headers and
// body as received), the page's and the service worker's alike. Served by the game's own server
// (precompressed copies, validators), by a static host that sends only the .gz copies, and by a
// plain static host (the files as they are, validators); with and without a service worker (none
// runs over plain http to another machine). The service worker's own script is fetched by the
// browser outside any page or worker, so DevTools does not count it: sw.js's size is printed.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const site = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;

function serve(extra) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [path.join(root, 'scripts/web-serve.mjs'), site, '--port', '0', ...extra],
                        { stdio: ['ignore', 'pipe', 'inherit'] });
    child.stdout.on('data', (d) => { const m = String(d).match(/http:\/\/[^ ]+\//); if (m) resolve({ url: m[0], child }); });
  });
}

// Counts what every page and service worker of the browser receives.
function meter(browser) {
  const seen = new Map();  // requestId -> { url, bytes, status, from }
  const watch = async (target, from) => {
    try {
      const cdp = await target.createCDPSession();
      cdp.on('Network.requestWillBeSent', (e) => {
        const r = seen.get(from + e.requestId) || {};
        seen.set(from + e.requestId, Object.assign(r, { url: e.request.url, from }));
      });
      cdp.on('Network.responseReceived', (e) => {
        const r = seen.get(from + e.requestId) || {};
        seen.set(from + e.requestId, Object.assign(r, { url: e.response.url, status: e.response.status, from,
                                                        encoding: e.response.headers['content-encoding'] || e.response.headers['Content-Encoding'] }));
      });
      cdp.on('Network.loadingFinished', (e) => {
        const r = seen.get(from + e.requestId) || { from };
        r.bytes = e.encodedDataLength;
        seen.set(from + e.requestId, r);
      });
      await cdp.send('Network.enable');
    } catch (e) { /* the target went before it could be watched */ }
  };
  browser.on('targetcreated', (t) => { if (t.type() === 'service_worker') watch(t, 'worker'); });
  return {
    watchPage: (page) => watch(page.target(), 'page'),
    take() {
      const list = [...seen.values()].filter((r) => r.bytes !== undefined);
      seen.clear();
      return list;
    },
  };
}

async function visit(browser, m, url, bypassWorker) {
  const page = await browser.newPage();
  await page.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
  // As where the browser keeps service workers from the page (plain http to another machine).
  if (bypassWorker) await page.evaluateOnNewDocument(() => { delete Navigator.prototype.serviceWorker; });
  await m.watchPage(page);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.siteCrewStatus && window.siteCrewStatus().scene === 'MainMenu' &&
                             window.siteCrewStatus().page.firstFrameAt !== null, { timeout: 120000, polling: 200 });
  if (!bypassWorker) {
    // Until the worker has installed and answers for the page (its own fetches counted too).
    await page.waitForFunction(async () => navigator.serviceWorker.controller !== null, { timeout: 60000, polling: 200 })
      .catch(() => {});
  }
  await sleep(1500);  // what is still on its way
  await page.close();
  return m.take();
}

function report(name, list) {
  const total = list.reduce((a, r) => a + r.bytes, 0);
  console.log(`  ${name}: ${kb(total)} in ${list.length} responses`);
  for (const r of list.sort((a, b) => b.bytes - a.bytes).slice(0, 12))
    console.log(`    ${String(r.bytes).padStart(9)}  ${r.status || '   '} ${(r.encoding || '').padEnd(4)} ${r.from.padEnd(6)} ${(r.url || '?').replace(/^http:\/\/[^/]+/, '').slice(0, 60)}`);
  return total;
}

const flags = ['--headless=new', '--use-angle=swiftshader', '--use-gl=angle', '--enable-unsafe-swiftshader',
               '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
               '--disable-quic'];
if (process.getuid() === 0) flags.push('--no-sandbox');
const ways = [['the game\'s server (web-serve.mjs: br or gzip copies; ETag, Last-Modified)', [], false],
              ['a static host sending the .gz copies only (ETag, Last-Modified)', ['--encodings', 'gzip'], false],
              ['a plain static host (no Content-Encoding; ETag, Last-Modified)', ['--encodings', 'none'], false],
              ['the game\'s server where no service worker runs (plain http)', [], true],
              ['a plain static host where no service worker runs', ['--encodings', 'none'], true]];
for (const f of ['sw.js', 'sw.js.br', 'sw.js.gz'])
  if (fs.existsSync(path.join(site, f))) console.log(`${f}: ${fs.statSync(path.join(site, f)).size} bytes`);
for (const [name, extra, bypass] of ways) {
  const server = await serve(extra);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sitecrew-transfer-'));
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', userDataDir: profile, args: flags });
  try {
    const m = meter(browser);
    console.log(`${name}:`);
    report('first visit', await visit(browser, m, server.url, bypass));
    report('repeat visit', await visit(browser, m, server.url, bypass));
  } finally {
    await browser.close();
    server.child.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}
