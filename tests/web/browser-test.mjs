// The browser build in headless Chromium on a phone's landscape screen with touch:
//   node tests/web/browser-test.mjs SITE_DIR [--shots DIR] [--only NAME]
// Serves SITE_DIR on a free local port and plays the page as a player would, by touch, reading
// the game's state through the page's status hook (window.siteCrewStatus). Exit status 0 when
// every case passed.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const args = process.argv.slice(2);
const site = args.find((a, i) => !a.startsWith('--') && !['--shots', '--only'].includes(args[i - 1]));
const opt = (name) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : null; };
const shots = opt('--shots');
const only = opt('--only');
if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
  console.error('usage: node tests/web/browser-test.mjs SITE_DIR [--shots DIR] [--only NAME]');
  process.exit(2);
}
if (shots) fs.mkdirSync(shots, { recursive: true });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
class Failure extends Error {}
function check(ok, what) { if (!ok) throw new Failure(what); }

// ---- the server and the browser ----

function serve(dir) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(root, 'scripts/web-serve.mjs'), dir, '--port', '0'],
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
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sitecrew-chromium-'));
  profiles.push(profile);
  const flags = ['--headless=new', '--use-angle=swiftshader', '--use-gl=angle', '--enable-unsafe-swiftshader',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--no-first-run', '--disable-quic', '--autoplay-policy=user-gesture-required'];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');  // Chromium's sandbox refuses root
  return puppeteer.launch({ executablePath: process.env.SC_CHROMIUM || '/usr/bin/chromium', headless: true,
                            userDataDir: profile, args: flags, protocolTimeout: 120000 });
}

const phone = { width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 3, isLandscape: true };

async function openPage(browser, url, before) {
  const page = await browser.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('page error: ' + e.message));
  page.log = log;
  await page.setViewport(phone);
  if (before) await before(page);
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

const status = (page) => page.evaluate(() => window.siteCrewStatus ? window.siteCrewStatus() : null);

// With `closing`, a house advert card that opens meanwhile is closed by its button, as a player
// would: the game stands still under it.
async function waitFor(page, what, test, ms = 30000, closing = false) {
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

const menuShown = (s) => s.page.firstFrameAt !== null && s.scene === 'MainMenu' && s.controls.length > 0;

// A control's centre in page (CSS) pixels: the status gives drawing-buffer pixels.
function centreOf(s, name) {
  const c = s.controls.find((k) => k.name === name);
  check(c, `no control named ${name} on screen (${s.controls.map((k) => k.name).join(', ')})`);
  const k = s.page.css[0] / s.width;
  return { x: (c.x + c.w / 2) * k, y: (c.y + c.h / 2) * k };
}

async function tap(page, name) {
  const p = centreOf(await status(page), name);
  await page.touchscreen.tap(p.x, p.y);
}

// Distinct colours in a screenshot, counted on a coarse grid in a page of its own: a blank or
// one-colour canvas has one or two.
async function colours(browser, png) {
  const p = await browser.newPage();
  try {
    return await p.evaluate(async (b64) => {
      const img = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
      const c = new OffscreenCanvas(img.width, img.height);
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const seen = new Set();
      for (let y = 0; y < img.height; y += 17)
        for (let x = 0; x < img.width; x += 17) {
          const d = g.getImageData(x, y, 1, 1).data;
          seen.add((d[0] >> 3) << 10 | (d[1] >> 3) << 5 | (d[2] >> 3));
        }
      return seen.size;
    }, Buffer.from(png).toString('base64'));
  } finally { await p.close(); }
}

async function shot(page, name) {
  const png = await page.screenshot();
  if (shots) fs.writeFileSync(path.join(shots, name + '.png'), png);
  return png;
}

// Closes a house advert card that is open, by its close button.
async function closeAdvert(page, s) {
  if (!s.advert) return s;
  const k = s.page.css[0] / s.width;
  // A thumb's size on the phone, whatever the drawing buffer's density.
  check(s.advert.w * k >= 47.9 && s.advert.h * k >= 47.9,
        `the advert's close button is ${(s.advert.w * k).toFixed(1)} x ${(s.advert.h * k).toFixed(1)} CSS px`);
  await page.touchscreen.tap((s.advert.x + s.advert.w / 2) * k, (s.advert.y + s.advert.h / 2) * k);
  return waitFor(page, 'the advert card closed', (t) => !t.advert);
}

// The level selection's buttons that can be played.
function openLevels(s) {
  return s.controls.filter((c) => /^Level ?\d+$/i.test(c.name) && c.usable).map((c) => Number(c.name.match(/\d+/)[0]));
}

// ---- the cases ----

const cases = {};

// A new player: the menu draws, only level 1 is open, level 1 plays by touch, pauses, and
// leaving the page pauses it too.
cases['new player'] = async ({ browser, url }) => {
  const page = await openPage(browser, url);
  let s = await waitFor(page, 'the menu', menuShown);
  check(s.page.storage === 'ok', `the browser's storage should be in use, is ${s.page.storage}`);
  // Drawn at a capped density: the phone's 3 would be 2532 pixels across.
  check(s.width <= 1280 && s.width >= 844, `drawing buffer ${s.width} wide, expected 844..1280`);
  const menu = await shot(page, 'menu');
  const n = await colours(browser, menu);
  check(n > 40, `the menu screenshot looks blank (${n} colours)`);

  await tap(page, 'Play');
  s = await waitFor(page, 'the level selection', (t) => openLevels(t).length > 0);
  check(JSON.stringify(openLevels(s)) === '[1]', `a new player should see only level 1 open, sees ${openLevels(s)}`);
  await shot(page, 'levels-new');

  const level = s.controls.find((c) => openLevels({ controls: [c] })[0] === 1).name;
  await tap(page, level);
  s = await waitFor(page, 'level 1 with its truck', (t) => t.vehicle && t.panels && 'PausePanel' in t.panels &&
                    t.controls.some((c) => /throttle|gas|accel/i.test(c.name)), 60000, true);
  // A house advert card may open over the level's start: closed by its button, as a player would.
  s = await closeAdvert(page, s);
  await shot(page, 'level-start');
  const start = s.vehicle;
  const pedal = s.controls.find((c) => /throttle|gas|accel/i.test(c.name)).name;
  const p = centreOf(s, pedal);
  const finger = await page.touchscreen.touchStart(p.x, p.y);
  let moved = null;
  try {
    try {
      moved = await waitFor(page, 'the truck moving under the held pedal', (t) => t.vehicle &&
        Math.hypot(t.vehicle.x - start.x, t.vehicle.z - start.z) > 2 && t.vehicle.speed > 1, 30000);
    } finally { await shot(page, 'level'); }
    // A second finger on an arrow while the first holds the pedal: the truck turns.
    const r = centreOf(moved, 'Right');
    const heading = (a, b) => Math.atan2(b.x - a.x, b.z - a.z);
    const straight = heading(start, moved.vehicle);
    const second = await page.touchscreen.touchStart(r.x, r.y);
    try {
      await waitFor(page, 'the truck turning with a second finger on an arrow', (t) => {
        const d = Math.hypot(t.vehicle.x - moved.vehicle.x, t.vehicle.z - moved.vehicle.z);
        return d > 3 && Math.abs(Math.sin(heading(moved.vehicle, t.vehicle) - straight)) > 0.08;
      }, 30000);
    } finally { await second.end(); }
  } finally { await finger.end(); }
  check(moved.panels.PausePanel === false, 'the pause panel showed while driving');

  await tap(page, 'Pause');
  s = await waitFor(page, 'the pause panel', (t) => t.panels.PausePanel === true && t.timeScale === 0);
  if (s.advert) await shot(page, 'pause-advert');
  s = await closeAdvert(page, s);
  await shot(page, 'pause');
  await tap(page, s.controls.find((c) => /resume|continue/i.test(c.name)).name);
  s = await waitFor(page, 'the pause panel gone', (t) => t.panels.PausePanel === false);
  s = await closeAdvert(page, s);
  await waitFor(page, 'the game going on after resume', (t) => t.timeScale > 0);

  // A page sent to the background stands the game still as leaving the window does (no frame of
  // the level, no advert), and the pause panel is there when the player comes back.
  const visibility = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await visibility(true);
  await sleep(300);
  const away = await status(page);
  await sleep(1000);
  const later = await status(page);
  check(later.frame === away.frame, `the game ran ${later.frame - away.frame} frames on a hidden page`);
  check(!later.advert && later.panels.PausePanel === false, 'a hidden page showed an advert or the pause panel');
  await visibility(false);
  s = await waitFor(page, 'the pause panel on coming back', (t) => t.panels.PausePanel === true && t.timeScale === 0);
  check(!s.advert, 'coming back to the page brought an advert up');
  await page.close();
};

// A returning player: progress and settings in the browser's storage survive a reload.
cases['returning player'] = async ({ browser, url }) => {
  let page = await openPage(browser, url);
  await waitFor(page, 'the menu', menuShown);
  // Progress as an earlier visit would have left it: three levels open.
  await page.evaluate(() => new Promise((resolve, reject) => {
    const FS = Module.FS;
    FS.writeFile('/libsdl/sitecrew/prefs.json',
      '{"format":"sitecrew-prefs","version":1,"entries":[\n{"k":"jeepLevelCompleted","t":"int","v":3}\n]}\n');
    FS.syncfs(false, (e) => (e ? reject(e) : resolve()));
  }));
  await page.reload({ waitUntil: 'load' });
  let s = await waitFor(page, 'the menu after a reload', menuShown);
  check(s.unlocked === 3, `stored progress should open 3 levels, the game read ${s.unlocked}`);
  await tap(page, 'Play');
  s = await waitFor(page, 'the level selection', (t) => openLevels(t).length > 0);
  check(JSON.stringify(openLevels(s)) === '[1,2,3]', `levels 1-3 should be open, are ${openLevels(s)}`);
  await shot(page, 'levels-returning');

  // A choice made in the game itself is written back at once: a reload right after keeps it.
  await page.close();
  page = await openPage(browser, url);
  s = await waitFor(page, 'the menu', menuShown);
  await tap(page, 'Settings');
  s = await waitFor(page, 'the settings', (t) => t.controls.some((c) => /steer/i.test(c.name)));
  // Tilt on a device that has not reported any motion: a note says the arrows steer.
  await tap(page, 'Tilt');
  s = await waitFor(page, 'tilt chosen', (t) => t.prefs.Controls === 'Tilt' && t.tilt.available === false);
  await shot(page, 'settings-tilt');
  // The phone tipped to one side: the game gets the tilt, in the screen's axes.
  await page.evaluate(() => window.dispatchEvent(new DeviceMotionEvent('devicemotion', {
    accelerationIncludingGravity: { x: -3, y: -3, z: -8.5 }, interval: 16 })));
  s = await waitFor(page, 'the tilt reaching the game', (t) => t.tilt.available && Math.abs(t.tilt.x) > 0.2);
  const before = s.prefs;
  await tap(page, s.controls.find((c) => /steer/i.test(c.name)).name);
  // Stored, and in the browser's storage once the write-back is done.
  s = await waitFor(page, 'the steering choice stored', (t) => t.prefs.Controls === 'Steering' &&
                    t.page.writeBacks > s.page.writeBacks && !t.page.writing);
  await page.reload({ waitUntil: 'load' });
  s = await waitFor(page, 'the menu after a reload', menuShown);
  check(s.prefs.Controls === 'Steering', `the steering choice was lost in the reload (${JSON.stringify(before)} -> ${JSON.stringify(s.prefs)})`);
  check(s.unlocked === 3, `progress was lost after a settings change: ${s.unlocked}`);

  // The keys panel takes a key from the page's keyboard and keeps it over a reload.
  await tap(page, 'Settings');
  await waitFor(page, 'the settings', (t) => t.controls.some((c) => c.name === 'Keys'));
  await tap(page, 'Keys');
  await waitFor(page, 'the keys panel', (t) => t.controls.some((c) => c.name === 'Key 5'));
  await tap(page, 'Key 5');
  await waitFor(page, 'the keys panel waiting for a key', (t) => t.keysListening);
  // Keys go to the page in front, as they would to the tab a player types in.
  await page.bringToFront();
  await page.focus('#canvas');
  await page.keyboard.press('KeyQ');
  s = await waitFor(page, 'turn left moved to Q', (t) => t.prefs['sc.bind.turnLeft'] === 'Q' && !t.page.writing);
  await shot(page, 'keys-bound');
  await page.reload({ waitUntil: 'load' });
  s = await waitFor(page, 'the menu after a reload', menuShown);
  check(s.prefs['sc.bind.turnLeft'] === 'Q', `the key binding was lost in the reload (${JSON.stringify(s.prefs)})`);
  await page.close();
};

// Once opened, the page plays without a network: the service worker has kept its files.
cases['offline'] = async ({ browser, url }) => {
  const page = await openPage(browser, url);
  await waitFor(page, 'the menu', menuShown);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(async () => navigator.serviceWorker.controller !== null && (await caches.keys()).length > 0,
                             { timeout: 30000 });
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: 'load' });
  await waitFor(page, 'the menu with no network', menuShown);
  await tap(page, 'Play');
  await waitFor(page, 'the level selection with no network', (t) => openLevels(t).length > 0);
  await page.close();
};

// What a player sees when the browser will not do its part.
cases['faults'] = async ({ browser, url }) => {
  // No WebGL2: a message, no game.
  let page = await openPage(browser, url, (p) => p.evaluateOnNewDocument(() => {
    const real = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : real.call(this, kind, ...rest);
    };
  }));
  await sleep(500);
  let text = await page.$eval('#problem', (e) => (e.hidden ? '' : e.textContent));
  check(/WebGL2/.test(text), `no message about WebGL2: '${text}'`);
  check(await page.evaluate(() => !window.Module), 'the game started without WebGL2');
  await page.close();

  // The data fails to download once: a message with a button that tries again.
  let failed = 0;
  page = await openPage(browser, url, async (p) => {
    await p.setRequestInterception(true);
    p.on('request', (r) => {
      if (r.url().endsWith('/sitecrew.data') && failed === 0) { failed++; r.abort('internetdisconnected'); } else r.continue();
    });
  });
  await page.waitForSelector('#retry:not([hidden])', { timeout: 15000 });
  text = await page.$eval('#problem-text', (e) => e.textContent);
  check(/could not be downloaded/.test(text), `unclear download message: '${text}'`);
  const r = await page.$eval('#retry', (e) => { const b = e.getBoundingClientRect(); return { x: b.x + b.width / 2, y: b.y + b.height / 2 }; });
  await page.touchscreen.tap(r.x, r.y);
  await waitFor(page, 'the menu after trying again', menuShown);
  await page.close();

  // Storage refused (private mode, quota): the game plays and says so once.
  page = await openPage(browser, url, (p) => p.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'indexedDB', { get: () => { throw new DOMException('refused', 'SecurityError'); } });
  }));
  const s = await waitFor(page, 'the menu without storage', menuShown);
  check(s.page.storage === 'refused', `storage state ${s.page.storage}`);
  text = await page.$eval('#toast', (e) => (e.hidden ? '' : e.textContent));
  check(/progress will not be kept/.test(text), `no word that progress is not kept: '${text}'`);
  await tap(page, 'Play');
  await waitFor(page, 'the level selection without storage', (t) => openLevels(t).length > 0);
  await page.close();
};

// ---- run ----

const server = await serve(site);
let failures = 0;
try {
  for (const [name, run] of Object.entries(cases)) {
    if (only && name !== only) continue;
    // Each case starts from a fresh browser profile (no storage, no service worker).
    const browser = await launch();
    const t0 = Date.now();
    try {
      await run({ browser, url: server.url });
      console.log(`pass  ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
    } catch (e) {
      failures++;
      console.log(`FAIL  ${name}: ${e instanceof Failure ? e.message : e.stack}`);
      for (const p of await browser.pages()) if (p.log && p.log.length) console.log('  page said:\n    ' + p.log.slice(-15).join('\n    '));
    } finally {
      await browser.close();
    }
  }
} finally {
  server.stop();
  for (const p of profiles) fs.rmSync(p, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
