// Saves in the browser that never go backwards, in headless Chromium on a phone's screen:
//   node tests/web/saves-test.mjs SITE_DIR [--only NAME]
// A win kept through a tab closed at once and a browser killed, two tabs that both write, a full
// store, records that cannot be read, and the one line the player is told after a recovery.
// Exit status 0 when every case passed.
import { check, menuShown, openPage, parseArgs, prefsText, runCases, setHidden, sleep, status, storeContents,
         storeRecords, tap, waitFor } from './lib.mjs';

const { site, only } = parseArgs('tests/web/saves-test.mjs');
const prefs = '/libsdl/sitecrew/prefs.json', backup = prefs + '.bak';
// The game without its house adverts, which would cover the menu now and then.
const game = (url, query = '') => `${url}?ads=off${query}`;

// A level on screen, started from the page's address.
async function playLevel(within, url, n) {
  const page = await openPage(within, game(url, `&level=${n}`));
  await waitFor(page, `level ${n}`, (t) => t.vehicle && t.panels && 'LevelComplete' in t.panels, 60000);
  return page;
}
// The level's goal met: the same path as a win by driving (progress, best time, stars, panel).
async function win(page) {
  check(await page.evaluate(() => Module._sc_complete_level()) === 1, 'no level to complete');
}
async function menu(page, what = 'the menu') { return waitFor(page, what, menuShown, 60000); }
// Opens the game in a new tab, reads the status at the menu, and closes the tab.
async function visit(within, url) {
  const page = await openPage(within, game(url));
  const s = await menu(page);
  await page.close();
  return s;
}
const toast = (page) => page.$eval('#toast', (e) => (e.hidden ? '' : e.textContent));
// Chooses a steering method in the settings (Arrows, Steering or Tilt).
async function chooseControls(page, name) {
  await page.bringToFront();
  await tap(page, 'Settings');
  await waitFor(page, 'the settings', (t) => t.controls.some((c) => c.name === name));
  await tap(page, name);
  await waitFor(page, `${name} chosen`, (t) => t.prefs.Controls === name);
  await tap(page, 'Close');
  await waitFor(page, 'the settings closed', (t) => t.controls.some((c) => c.name === 'Play'));
}

const cases = {};

// 1. The tab closed at once after a win, at once or a little later: the next visit has the next
// level open every time. And a browser killed once the page said the win was stored keeps it.
cases['a win kept through a closed tab and a killed browser'] = async ({ browser, url, launch }) => {
  for (const [level, delay] of [[1, 0], [2, 0], [3, 0], [4, 5], [5, 20], [6, 60]]) {
    const page = await playLevel(browser, url, level);
    await win(page);
    if (delay) await sleep(delay);
    await page.close();
    const s = await visit(browser, url);
    check(s.unlocked === level + 1, `level ${level} won, the tab closed ${delay} ms later: the next visit ` +
                                    `has ${s.unlocked} open, not ${level + 1}`);
  }
  const page = await playLevel(browser, url, 7);
  await win(page);
  await waitFor(page, 'the win stored', (t) => t.unlocked === 8 && t.saved);
  browser.process().kill('SIGKILL');
  await new Promise((r) => browser.process().once('exit', r)).catch(() => {});
  const again = await launch(browser.profile);
  const s = await visit(again, url);
  check(s.unlocked === 8, `the browser killed after the page said the win was stored: ${s.unlocked} open, not 8`);
};

// 2. Two tabs: B wins level 1; A, open since before and idle in the menu, then changes a setting,
// goes to the background and closes. Level 2 stays open, and A's setting is kept too.
cases['two tabs keep every win'] = async ({ browser, url }) => {
  const a = await openPage(browser, game(url));
  await menu(a, 'tab A');
  const b = await playLevel(browser, url, 1);
  await win(b);
  await waitFor(b, 'the win stored', (t) => t.unlocked === 2 && t.saved);
  await b.goto(game(url), { waitUntil: 'load' });
  check((await menu(b, 'tab B again')).unlocked === 2, 'tab B lost its own win');
  await chooseControls(a, 'Steering');
  await waitFor(a, "A's choice stored", (t) => t.saved);
  await setHidden(a, true);
  await sleep(200);
  await a.close();
  await b.close();
  const s = await visit(browser, url);
  check(s.unlocked === 2, `B's win was lost to A's save: ${s.unlocked} open`);
  check(s.prefs.Controls === 'Steering', `A's choice was lost: ${s.prefs.Controls}`);
};

// 3. The store fails with a quota error: the page says the storage is full (not that it is not
// allowed) and the game does not claim it saved; once there is room the save goes through by
// itself, and choices made before and after are there after a reload.
cases['a full store is retried and named'] = async ({ browser, url }) => {
  const page = await openPage(browser, game(url));
  await menu(page);
  await page.evaluate(() => {
    const put = IDBObjectStore.prototype.put;
    window.storageFull = true;
    IDBObjectStore.prototype.put = function (...args) {
      if (window.storageFull) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      return put.apply(this, args);
    };
  });
  await chooseControls(page, 'Steering');
  let s = await waitFor(page, 'the failed save seen', (t) => t.saved === false && t.page.failing);
  await sleep(1500);  // a retry or two, failing too
  s = await status(page);
  const said = await toast(page);
  check(/storage is full/i.test(said) && !/does not let/.test(said), `the page said: '${said}'`);
  check(s.saved === false, 'the game says it saved while the store is full');
  await page.evaluate(() => { window.storageFull = false; });
  s = await waitFor(page, 'the save going through once there is room', (t) => t.saved && t.page.storage === 'ok', 40000);
  check(!/storage is full/i.test(await toast(page)), 'the page still says the storage is full');
  await chooseControls(page, 'Arrows');
  await chooseControls(page, 'Tilt');
  await waitFor(page, 'the last choice stored', (t) => t.saved);
  await page.reload({ waitUntil: 'load' });
  s = await menu(page, 'the menu after a reload');
  check(s.prefs.Controls === 'Tilt', `the choices made after the failure were lost: ${s.prefs.Controls}`);
};

// Fresh storage for each variant: a browser context of its own, with the store made by a first
// visit and then the records given.
async function withRecords(browser, url, records) {
  const context = await browser.createBrowserContext();
  const page = await openPage(context, game(url));
  await menu(page);
  await storeRecords(page, records);
  await page.reload({ waitUntil: 'load' });
  return { context, page, s: await menu(page, 'the menu on the stored records') };
}

// 4. One record that cannot be read, beside a whole backup holding level 7 (and a prefs.json that
// held 8): the game starts with what can be read, the bad record is set aside, and saving goes on
// on this visit and the next.
cases['a record that cannot be read is set aside'] = async ({ browser, url }) => {
  const good = { backup: prefsText({ jeepLevelCompleted: 7 }), main: prefsText({ jeepLevelCompleted: 8 }) };
  const variants = [
    { name: 'contents null', records: { [prefs]: { contents: null } }, unlocked: 7, aside: true },
    { name: 'contents not bytes', records: { [prefs]: { contents: { what: 'not a file' } } }, unlocked: 7, aside: true },
    { name: 'mode 0', records: { [prefs]: { mode: 0, text: good.main } }, unlocked: 8 },
    { name: 'the folder record missing', records: { '/libsdl/sitecrew': null, [prefs]: { text: good.main } }, unlocked: 8 },
  ];
  for (const v of variants) {
    const { context, page, s } = await withRecords(browser, url, { [backup]: { text: good.backup }, ...v.records });
    try {
      check(s.unlocked === v.unlocked, `${v.name}: ${s.unlocked} levels open, not ${v.unlocked}`);
      check(s.page.storage === 'ok', `${v.name}: storage ${s.page.storage}`);
      if (v.aside) {
        const stored = await storeContents(page);
        check(stored[prefs + '.damaged'] && /could not be read/.test(stored[prefs + '.damaged'].text),
              `${v.name}: the bad record was not set aside (${Object.keys(stored).join(', ')})`);
      }
      await chooseControls(page, 'Tilt');
      await waitFor(page, `${v.name}: the choice stored`, (t) => t.saved);
      await page.reload({ waitUntil: 'load' });
      const t = await menu(page, `${v.name}: the next visit`);
      check(t.page.storage === 'ok' && t.prefs.Controls === 'Tilt' && t.unlocked === v.unlocked,
            `${v.name}: the next visit has storage ${t.page.storage}, ${t.prefs.Controls}, ${t.unlocked} open`);
    } finally { await context.close(); }
  }
};

// 5. A record whose date is no Date: read all the same, and saving is not stuck.
cases['a record dated oddly is read and saving goes on'] = async ({ browser, url }) => {
  for (const timestamp of [1700000000000, 'yesterday']) {
    const { context, page, s } = await withRecords(browser, url,
                                                   { [prefs]: { timestamp, text: prefsText({ jeepLevelCompleted: 5 }) } });
    try {
      check(s.unlocked === 5, `dated ${timestamp}: ${s.unlocked} levels open, not 5`);
      await chooseControls(page, 'Steering');
      await waitFor(page, `dated ${timestamp}: the choice stored`, (t) => t.saved && !t.page.writing, 20000);
      await page.reload({ waitUntil: 'load' });
      const t = await menu(page, 'the next visit');
      check(t.prefs.Controls === 'Steering' && t.unlocked === 5, `dated ${timestamp}: lost on reload (${t.prefs.Controls})`);
    } finally { await context.close(); }
  }
};

// 6. Preferences recovered from the backup, or with both copies damaged from nothing: the game
// says so once, in plain words, in the menu.
cases['a recovery is told once'] = async ({ browser, url }) => {
  const variants = [
    { name: 'backup', records: { [prefs]: { text: 'garbage' }, [backup]: { text: prefsText({ jeepLevelCompleted: 6 }) } },
      unlocked: 6, notice: 'Your progress could not be read; restored from the backup.' },
    { name: 'both damaged', records: { [prefs]: { text: 'garbage' }, [backup]: { text: '{"format":' } },
      unlocked: 1, notice: 'Your progress could not be read; the game starts afresh.' },
  ];
  for (const v of variants) {
    const { context, page, s } = await withRecords(browser, url, v.records);
    try {
      check(s.unlocked === v.unlocked, `${v.name}: ${s.unlocked} levels open, not ${v.unlocked}`);
      check(s.notice === v.notice, `${v.name}: the menu says '${s.notice}', not '${v.notice}'`);
      await waitFor(page, 'the recovered file stored', (t) => t.saved);
      await page.reload({ waitUntil: 'load' });
      const t = await menu(page, 'the next visit');
      check(t.notice === '' && t.unlocked === v.unlocked, `${v.name}: the next visit says '${t.notice}' with ${t.unlocked} open`);
    } finally { await context.close(); }
  }
};

await runCases(cases, { site, only });
