// The browser build in headless Chromium on a phone's landscape screen with touch:
//   node tests/web/browser-test.mjs SITE_DIR [--shots DIR] [--only NAME] [--desktop GAME]
// Serves SITE_DIR on a free local port and plays the page as a player would, by touch, reading
// the game's state through the page's status hook (window.siteCrewStatus). Exit status 0 when
// every case passed. With --desktop, a run recorded in the page is replayed by that desktop build
// of the game, which must end it on the same frame, object for object.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { check, closeAdvert, centreOf, Failure, menuShown, openLevels, openPage, parseArgs, prefsText, root, runCases, setHidden,
         sleep, status, storeRecords, tap, waitFor } from './lib.mjs';

const { site, shots, only, desktop } = parseArgs('tests/web/browser-test.mjs');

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
  // A page in a tab has nothing to quit to.
  check(!s.controls.some((c) => /quit/i.test(c.name)), 'the menu offers Quit in a browser tab');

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
  const visibility = (hidden) => setHidden(page, hidden);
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
  // Progress as an earlier visit would have left it in the browser's storage: three levels open.
  await storeRecords(page, { '/libsdl/sitecrew/prefs.json': { text: prefsText({ jeepLevelCompleted: 3 }) } });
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
  // No WebGL2: a message, no game. A browser without it at all is told at once; one that has it
  // but will not make a context (a GPU it keeps off) once the game finds it cannot draw.
  let page = await openPage(browser, url, (p) => p.evaluateOnNewDocument(() => { delete window.WebGL2RenderingContext; }));
  await sleep(500);
  let text = await page.$eval('#problem', (e) => (e.hidden ? '' : e.textContent));
  check(/WebGL2/.test(text), `no message about WebGL2: '${text}'`);
  check(await page.evaluate(() => !window.Module), 'the game started without WebGL2');
  await page.close();
  page = await openPage(browser, url, (p) => p.evaluateOnNewDocument(() => {
    const real = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : real.call(this, kind, ...rest);
    };
  }));
  await page.waitForSelector('#problem:not([hidden])', { timeout: 60000 });
  text = await page.$eval('#problem-text', (e) => e.textContent);
  check(/WebGL2/.test(text), `no message about WebGL2 when no context can be made: '${text}'`);
  check((await status(page)).page.firstFrameAt === null, 'a frame was drawn without a context');
  await page.close();

  // The data fails to download once: a message with a button that tries again. (A profile of
  // its own: the page above left an offline copy that would answer instead of the network.)
  let failed = 0;
  const fresh = await browser.createBrowserContext();
  page = await openPage(fresh, url, async (p) => {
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

// A newcomer's first crane job, by touch only: level 2 from its link, the truck driven to its bay
// on the on-screen arrows and pedals, the crane stood, and every load placed by holding whichever
// pad button pulses, as the crane's guide shows; for the loads after the first, the guide is
// asked for again from the pause panel.
const LEVEL2_ROUTE = [  // where the road goes: into the house lot and onto the yellow bay
  { x: 52, z: 117, kmh: 22, within: 4 }, { x: 60, z: 132, kmh: 12, within: 3 },
  { x: 60, z: 146, kmh: 9, within: 2 }, { x: 60, z: 150, kmh: 5, within: 1.5 },
];

// Holds at most one on-screen control at a time, by name; null lets go.
function oneFinger(page) {
  let held = null, finger = null, since = 0;
  return {
    get held() { return held; },
    get since() { return since; },
    async hold(s, name) {
      if (name === held) return;
      if (finger) { await finger.end(); finger = null; }
      held = name;
      since = Date.now();
      if (name) { const p = centreOf(s, name); finger = await page.touchscreen.touchStart(p.x, p.y); }
    },
  };
}

async function driveByTouch(page, route) {
  const steer = oneFinger(page), pedal = oneFinger(page);
  let represses = 0;
  try {
    for (const w of route) {
      const until = Date.now() + 90000;
      let last = null;
      for (;;) {
        if (Date.now() >= until) await shot(page, 'crane-drive-stuck');
        check(Date.now() < until, `the truck did not reach (${w.x}, ${w.z}); pedal pressed again ${represses} times; last seen ${JSON.stringify(last && { vehicle: last.vehicle, frame: last.frame, timeScale: last.timeScale, panels: last.panels, guide: last.guide, advert: last.advert })}`);
        const s = await status(page);
        last = s;
        const v = s.vehicle;
        const d = Math.hypot(w.x - v.x, w.z - v.z);
        if (d <= w.within) break;
        let err = Math.atan2(w.x - v.x, w.z - v.z) * 180 / Math.PI - v.heading;
        err = ((err % 360) + 540) % 360 - 180;
        await steer.hold(s, Math.abs(err) < 4 ? null : (err > 0 ? 'Right' : 'Left'));
        const kmh = v.speed * 1.2, want = Math.min(w.kmh, 4 + d * 2.5);
        // A pedal held for seconds that moves nothing is lifted and pressed again, as a player would.
        if (pedal.held === 'Throttle' && Math.abs(kmh) < 0.5 && Date.now() - pedal.since > 3000) {
          await pedal.hold(s, null);
          ++represses;
        }
        await pedal.hold(s, kmh < want - 1 ? 'Throttle' : (kmh > want + 3 ? 'Brake' : null));
      }
    }
    if (represses) console.log(`  (the pedal was pressed again ${represses} times on the way)`);
    await steer.hold(null, null);
    for (;;) {  // to a stop on the bay
      const s = await status(page);
      if (Math.abs(s.vehicle.speed * 1.2) < 0.5) break;
      await pedal.hold(s, 'Brake');
    }
  } finally { await steer.hold(null, null); await pedal.hold(null, null); }
}

// Holds the pulsing pad button until none pulses or `done` says so. A button that keeps giving
// way to its opposite (the hook past the point, and back) is tapped, ever shorter, rather than held.
async function followThePulse(page, done, ms) {
  const finger = oneFinger(page);
  const opposite = { 'Rotate Left': 'Rotate Right', 'Arm Out': 'Arm In', 'Hook Up': 'Hook Down', 'Boom Up': 'Boom Down' };
  for (const [a, b] of Object.entries(opposite)) opposite[b] = a;
  let last = null, tapMs = 0;
  const until = Date.now() + ms, seen = [];
  try {
    for (;;) {
      const s = await status(page);
      if (done(s)) return s;
      check(!s.panels.GameOver, `the level was lost; guide at ${s.guide}, pulses ${seen.join(' ')}`);
      if (Date.now() >= until) {
        await shot(page, 'crane-stuck');
        throw new Failure(`the job did not get done by following the pulse; guide at ${s.guide}, pulses ${seen.join(' ')}`);
      }
      if (s.advert) { await closeAdvert(page, s); continue; }
      const marked = s.controls.find((c) => c.marked);
      const name = marked ? marked.name : null;
      if (!seen.length || seen[seen.length - 1].split('@')[0] !== String(name))
        seen.push(`${name}@${((Date.now() - until + ms) / 1000).toFixed(1)}s`);
      if (name && last && opposite[name] === last) tapMs = tapMs ? Math.max(30, tapMs / 2) : 200;
      if (name) last = name;
      if (name && tapMs) {
        await finger.hold(s, name);
        await sleep(tapMs);
        await finger.hold(s, null);
      } else {
        await finger.hold(s, name);
        await sleep(40);
      }
    }
  } finally { await finger.hold(null, null); }
}

cases['crane by touch'] = async ({ browser, url }) => {
  const page = await openPage(browser, url + '?level=2&ads=off');
  let s = await waitFor(page, 'level 2 with the crane truck', (t) => t.vehicle && t.controls.some((c) => c.name === 'Stand'),
                        60000, true);
  await driveByTouch(page, LEVEL2_ROUTE);
  await tap(page, 'Stand');
  s = await waitFor(page, 'the operator pad and the guide', (t) => t.controls.some((c) => c.name === 'Hook Down') && t.guide);
  await shot(page, 'crane-stand');
  // The first load with the guide it shows by itself, the others with it asked for again.
  for (let load = 1; load <= 3; ++load) {
    if (load > 1) {
      await tap(page, 'Pause');
      s = await waitFor(page, 'the pause panel', (t) => t.panels.PausePanel === true);
      await tap(page, 'Guide');
      s = await waitFor(page, 'the guide again', (t) => t.guide && t.timeScale > 0);
    }
    s = await followThePulse(page, (t) => t.guide === 'DONE' || t.panels.LevelComplete, 120000);
    await shot(page, `crane-load-${load}`);
    s = await waitFor(page, 'the guide done', (t) => !t.guide || t.panels.LevelComplete, 15000);
    check(!s.panels.GameOver, `the level was lost at load ${load}`);
  }
  s = await waitFor(page, 'the level complete', (t) => t.panels.LevelComplete === true, 20000);
  await shot(page, 'crane-complete');
  await page.close();
};

// A level played by touch in the page, written down by the game as it went, replays on the
// desktop build to the same end: the same frame, every object where the page had it.
cases['recording replays on the desktop'] = async ({ browser, url }) => {
  if (!desktop) return;
  check(fs.existsSync(desktop), `no desktop build at ${desktop}`);
  const page = await openPage(browser, url);
  let s = await waitFor(page, 'the menu', menuShown);
  await tap(page, 'Play');
  s = await waitFor(page, 'the level selection', (t) => openLevels(t).length > 0);
  await tap(page, s.controls.find((c) => openLevels({ controls: [c] })[0] === 1).name);
  s = await waitFor(page, 'level 1 with its truck', (t) => t.vehicle && t.panels && 'PausePanel' in t.panels &&
                    t.controls.some((c) => /throttle|gas|accel/i.test(c.name)), 60000, true);
  s = await closeAdvert(page, s);
  const start = s.vehicle;
  // The pedal held, a turn with a second finger, a pause and a resume, the pedal again.
  const pedal = centreOf(s, s.controls.find((c) => /throttle|gas|accel/i.test(c.name)).name);
  let finger = await page.touchscreen.touchStart(pedal.x, pedal.y);
  const moved = await waitFor(page, 'the truck moving', (t) => t.vehicle &&
    Math.hypot(t.vehicle.x - start.x, t.vehicle.z - start.z) > 4, 30000);
  const right = centreOf(moved, 'Right');
  const second = await page.touchscreen.touchStart(right.x, right.y);
  await sleep(700);
  await second.end();
  await finger.end();
  await tap(page, 'Pause');
  s = await waitFor(page, 'the pause panel', (t) => t.panels.PausePanel === true && t.timeScale === 0);
  s = await closeAdvert(page, s);
  await sleep(500);  // an advert the pause asks for comes up first
  s = await closeAdvert(page, await status(page));
  await tap(page, s.controls.find((c) => /resume|continue/i.test(c.name)).name);
  s = await waitFor(page, 'the pause panel gone', (t) => t.panels.PausePanel === false, 30000, true);
  s = await closeAdvert(page, s);
  s = await waitFor(page, 'the game going on', (t) => t.timeScale > 0, 30000, true);
  finger = await page.touchscreen.touchStart(pedal.x, pedal.y);
  await sleep(800);
  await finger.end();
  await sleep(300);
  const rec = await page.evaluate(() => window.siteCrewRecording());
  await page.close();
  check(rec && rec.level === 1 && rec.text, `no recording of level 1 from the page: ${JSON.stringify(rec).slice(0, 300)}`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sitecrew-replay-'));
  try {
    fs.writeFileSync(path.join(dir, 'run.scn'), rec.text);
    if (shots) fs.writeFileSync(path.join(shots, 'page-run.scn'), rec.text);
    const r = spawnSync(desktop, ['--headless', '--script', path.join(dir, 'run.scn'), '--trace',
                                  path.join(dir, 'trace.jsonl'), '--data-dir', path.join(dir, 'data')],
                        { cwd: root, encoding: 'utf8' });
    check(r.status === 0, `the desktop build did not play the page's run to its end (exit ${r.status}): ${r.stderr}`);
    const lines = fs.readFileSync(path.join(dir, 'trace.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    const end = lines[lines.length - 1];
    check(end.kind === 'end' && end.state === rec.state,
          `the desktop build ended the page's run (${end.frames} frames) in another state: ${end.state}, the page ${rec.state}`);
  } finally { fs.rmSync(dir, { recursive: true, force: true }); }
};

// A run a player shares plays in the page as a watched demo, from a dropped file or from a link
// that carries it; a run of other scenes is refused with a word that says so.
cases['shared runs'] = async ({ browser, url }) => {
  // A bot is a run of the game too (it names no scenes, so it plays anywhere).
  const run = fs.readFileSync(path.join(root, 'assets/bots/level02.scn'), 'utf8');
  let page = await openPage(browser, url);
  let s = await waitFor(page, 'the menu', menuShown);
  const refused = await page.evaluate((t) => window.siteCrewWatchRun(t, 'old.scn'),
                                      '# scenes 0000000000000000\n' + run);
  check(/another version of the game's scenes/.test(refused), `a run of other scenes was not refused: '${refused}'`);
  const toastText = await page.$eval('#toast', (e) => (e.hidden ? '' : e.textContent));
  check(/cannot be played/.test(toastText), `the player was not told: '${toastText}'`);
  // Dropped on the page.
  await page.evaluate((t) => {
    const dt = new DataTransfer();
    dt.items.add(new File([t], 'level02.scn', { type: 'text/plain' }));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, run);
  s = await waitFor(page, 'the dropped run playing as a demo', (t) => t.demo && t.demo.playing && t.demo.level === 2);
  await shot(page, 'shared-run');
  // A link carrying the run: the page makes one of a kept best run, and a new page plays it.
  await page.evaluate((t) => Module.FS.writeFile('/libsdl/sitecrew/best-level02.scn', t), run);
  const link = await page.evaluate(() => window.siteCrewRunLink(2));
  check(link && link.includes('#run='), `no link made of a kept run: ${link}`);
  check(await page.evaluate(() => window.siteCrewRunLink(7)) === null, 'a link made of a run not kept');
  // When the game keeps a best run the page offers to share it.
  await page.evaluate(() => Module.siteCrewRunKept(2));
  const offer = await page.$eval('#toast', (e) => (e.hidden ? '' : e.innerText));
  check(/best run of level 2 is kept/.test(offer) && /Share/.test(offer), `no offer to share a kept run: '${offer}'`);
  await shot(page, 'run-kept');
  await page.close();
  page = await openPage(browser, link);
  await waitFor(page, 'the linked run playing as a demo', (t) => t.demo && t.demo.playing && t.demo.level === 2, 60000);
  await page.close();
  page = await openPage(browser, url + '#run=notarun');
  await waitFor(page, 'the menu', menuShown);
  await page.waitForFunction(() => /does not carry a run/.test(document.getElementById('toast').textContent), { timeout: 10000 });
  await page.close();
};

// ---- run ----

await runCases(cases, { site, only });
