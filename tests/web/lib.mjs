// What the browser tests share: the page's server, headless Chromium on a phone's landscape
// touch screen, the game's status hook, touches on its controls, and the runner of the cases.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export class Failure extends Error {}
export function check(ok, what) { if (!ok) throw new Failure(what); }

// ---- the server and the browser ----

export function serve(dir, extra = []) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(root, 'scripts/web-serve.mjs'), dir, '--port', '0', ...extra],
                        { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/[^ ]+\//);
      if (m) resolve({ url: m[0], stop: () => child.kill() });
    });
    child.on('exit', (code) => reject(new Error(`the server stopped (${code})`)));
  });
}

const profiles = [];
// A browser on a fresh profile, or on `profile` again (a browser started after another was
// killed, finding what it left).
export async function launch(profile = null) {
  if (!profile) {
    profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sitecrew-chromium-'));
    profiles.push(profile);
  }
  const flags = ['--headless=new', '--use-angle=swiftshader', '--use-gl=angle', '--enable-unsafe-swiftshader',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--no-first-run', '--disable-quic', '--autoplay-policy=user-gesture-required'];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');  // Chromium's sandbox refuses root
  const browser = await puppeteer.launch({ executablePath: process.env.SC_CHROMIUM || '/usr/bin/chromium',
                                           headless: true, userDataDir: profile, args: flags, protocolTimeout: 120000 });
  browser.profile = profile;
  return browser;
}

export const phone = { width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 3, isLandscape: true };

// `within` is a browser or a browser context.
export async function openPage(within, url, before) {
  const page = await within.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('page error: ' + e.message));
  page.log = log;
  await page.setViewport(phone);
  if (before) await before(page);
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

export const status = (page) => page.evaluate(() => window.siteCrewStatus ? window.siteCrewStatus() : null);

// With `closing`, a house advert card that opens meanwhile is closed by its button, as a player
// would: the game stands still under it.
export async function waitFor(page, what, test, ms = 30000, closing = false) {
  const until = Date.now() + ms;
  let last = null;
  while (Date.now() < until) {
    last = await status(page);
    if (last && test(last)) return last;
    if (closing && last && last.advert) {
      const k = last.page.css[0] / last.width;
      await page.touchscreen.tap((last.advert.x + last.advert.w / 2) * k, (last.advert.y + last.advert.h / 2) * k);
    }
    await sleep(100);
  }
  throw new Failure(`${what}: not seen in ${ms / 1000} s; last status ${JSON.stringify(last).slice(0, 600)}`);
}

export const menuShown = (s) => s.page.firstFrameAt !== null && s.scene === 'MainMenu' && s.controls.length > 0;

// A control's centre in page (CSS) pixels: the status gives drawing-buffer pixels.
export function centreOf(s, name) {
  const c = s.controls.find((k) => k.name === name);
  check(c, `no control named ${name} on screen (${s.controls.map((k) => k.name).join(', ')})`);
  const k = s.page.css[0] / s.width;
  return { x: (c.x + c.w / 2) * k, y: (c.y + c.h / 2) * k };
}

export async function tap(page, name) {
  const p = centreOf(await status(page), name);
  await page.touchscreen.tap(p.x, p.y);
}

// Closes a house advert card that is open, by its close button.
export async function closeAdvert(page, s) {
  if (!s.advert) return s;
  const k = s.page.css[0] / s.width;
  // A thumb's size on the phone, whatever the drawing buffer's density.
  check(s.advert.w * k >= 47.9 && s.advert.h * k >= 47.9,
        `the advert's close button is ${(s.advert.w * k).toFixed(1)} x ${(s.advert.h * k).toFixed(1)} CSS px`);
  await page.touchscreen.tap((s.advert.x + s.advert.w / 2) * k, (s.advert.y + s.advert.h / 2) * k);
  return waitFor(page, 'the advert card closed', (t) => !t.advert);
}

// The level selection's buttons that can be played.
export function openLevels(s) {
  return s.controls.filter((c) => /^Level ?\d+$/i.test(c.name) && c.usable).map((c) => Number(c.name.match(/\d+/)[0]));
}

// ---- the browser's storage, as the page keeps it ----

// The records of the page's store (IndexedDB '/libsdl', one record a file or folder): by key,
// {text} a file holding that text, {folder: true}, a raw {timestamp, mode, contents} (a
// timestamp or mode given as is, contents as text unless `contentsAs` says otherwise), or null
// to delete the record. Run on a page of the site, after it has made the store.
export async function storeRecords(page, records) {
  await page.evaluate(async (records) => {
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('/libsdl', 21);
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    await new Promise((resolve, reject) => {
      const tx = db.transaction('FILE_DATA', 'readwrite');
      const s = tx.objectStore('FILE_DATA');
      for (const [key, r] of Object.entries(records)) {
        if (r === null) { s.delete(key); continue; }
        const rec = { timestamp: 'timestamp' in r ? r.timestamp : new Date(),
                      mode: 'mode' in r ? r.mode : r.folder ? 0o40777 : 0o100666 };
        if ('text' in r) rec.contents = new TextEncoder().encode(r.text);
        if ('contents' in r) rec.contents = r.contents;
        s.put(rec, key);
      }
      tx.oncomplete = resolve;
      tx.onabort = tx.onerror = () => reject(tx.error);
    });
    db.close();
  }, records);
}

// What the store holds: by key, {text} for a file (null when its contents are no bytes),
// {folder: true} for a folder.
export async function storeContents(page) {
  return page.evaluate(async () => {
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('/libsdl', 21);
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    const out = await new Promise((resolve, reject) => {
      const tx = db.transaction('FILE_DATA', 'readonly');
      const k = tx.objectStore('FILE_DATA').getAllKeys(), v = tx.objectStore('FILE_DATA').getAll();
      tx.oncomplete = () => {
        const o = {};
        k.result.forEach((key, i) => {
          const c = v.result[i] && v.result[i].contents;
          o[key] = c === undefined ? { folder: true } : { text: c instanceof Uint8Array ? new TextDecoder().decode(c) : null };
        });
        resolve(o);
      };
      tx.onabort = () => reject(tx.error);
    });
    db.close();
    return out;
  });
}

// The text of a preferences file holding these ints and strings.
export function prefsText(values) {
  const lines = Object.entries(values).map(([k, v]) =>
    JSON.stringify(typeof v === 'number' ? { k, t: 'int', v } : { k, t: 'string', v }));
  return '{"format":"sitecrew-prefs","version":1,"entries":[\n' + lines.join(',\n') + '\n]}\n';
}

// Tells the page it went to the background (or came back), as a phone's browser would.
export async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// ---- running the cases ----

// The command line of a test program: SITE_DIR [--shots DIR] [--only NAME] [--desktop GAME].
export function parseArgs(program) {
  const args = process.argv.slice(2);
  const site = args.find((a, i) => !a.startsWith('--') && !['--shots', '--only', '--desktop'].includes(args[i - 1]));
  const opt = (name) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : null; };
  if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
    console.error(`usage: node ${program} SITE_DIR [--shots DIR] [--only NAME]`);
    process.exit(2);
  }
  const shots = opt('--shots');
  if (shots) fs.mkdirSync(shots, { recursive: true });
  return { site, shots, only: opt('--only'), desktop: opt('--desktop') };
}

// Serves the site and runs each case (or only the one named) on a fresh browser profile (no
// storage, no service worker); a case may launch browsers of its own. Exits 0 when all passed.
export async function runCases(cases, { site, only }) {
  const server = await serve(site);
  let failures = 0;
  try {
    for (const [name, run] of Object.entries(cases)) {
      if (only && name !== only) continue;
      const browsers = [];
      const browser = await launch();
      browsers.push(browser);
      const t0 = Date.now();
      try {
        await run({ browser, url: server.url, launch: async (p) => { const b = await launch(p); browsers.push(b); return b; } });
        console.log(`pass  ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
      } catch (e) {
        failures++;
        console.log(`FAIL  ${name}: ${e instanceof Failure ? e.message : e.stack}`);
        for (const b of browsers) {
          try {
            for (const p of await b.pages()) if (p.log && p.log.length) console.log('  page said:\n    ' + p.log.slice(-15).join('\n    '));
          } catch (x) { /* that browser is gone */ }
        }
      } finally {
        for (const b of browsers) await b.close().catch(() => {});
      }
    }
  } finally {
    server.stop();
    for (const p of profiles) fs.rmSync(p, { recursive: true, force: true });
  }
  process.exit(failures ? 1 : 0);
}
