'use strict';
// The browser build's tests: node web/test/page_test.js CASE SITE [DESKTOP_RUTTRACK]
// Each case serves SITE (build/web/site) on a free loopback port, drives headless Chromium at a
// phone's size (390 x 844 CSS pixels, pixel ratio 3, touch) and reads the game's trace from
// window.ruttrackTrace. Exit 0: passed; 1: failed; 77: skipped (no web build here).
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Browser } = require('./cdp');
const png = require('./png');

const [, , which, site, desktop] = process.argv;
const DPR = 3;
const VIEW = { width: 390, height: 844, dpr: DPR, touch: true };

class Skip extends Error {}
function skip(why) {
  throw new Skip(why);
}
function check(ok, what) {
  if (!ok) throw new Error(what);
  console.log('ok: ' + what);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function serve() {
  const proc = spawn('python3', [path.join(__dirname, '..', 'serve.py'), '--root', site, '--port', '0'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise((resolve, reject) => {
    let out = '';
    proc.stdout.on('data', (d) => {
      out += d;
      const m = /(http:\/\/[^ \n]+)/.exec(out);
      if (m) resolve(m[1]);
    });
    proc.on('exit', () => reject(new Error('the server did not start')));
  });
  process.on('exit', () => proc.kill());
  return { address, stop: () => proc.kill() };
}

// The centre of a UI object in CSS pixels, from its trace rect (window pixels).
function centre(line, name) {
  const e = line && line.ui && line.ui[name];
  if (!e || !e.rect) return null;
  const [x, y, w, h] = e.rect;
  return { x: (x + w / 2) / DPR, y: (y + h / 2) / DPR, r: Math.min(w, h) / 2 / DPR };
}
const last = (p) => p.eval('window.ruttrackLast || null');

async function waitUi(p, name, ms, want = (e) => e && e.rect && e.interactable !== false) {
  const until = Date.now() + ms;
  for (;;) {
    const l = await last(p);
    if (l && want(l.ui[name])) return l;
    if (Date.now() > until) throw new Error('no ' + name + ' to touch within ' + ms / 1000 + ' s');
    await sleep(100);
  }
}

async function tap(p, at, id = 1) {
  await p.touch('touchStart', [{ id, ...at }]);
  await sleep(80);
  await p.touch('touchEnd', []);
}

async function openGame(b, address, query = '') {
  const p = await b.newPage();
  await p.init(VIEW);
  await p.goto(address + query);
  await p.waitFor('window.ruttrackStats && window.ruttrackStats.firstFrameAt > 0', 90000, 'the first frame');
  return p;
}

async function startLevel(p) {
  const l = await waitUi(p, 'TapToStartButton', 60000);
  await tap(p, centre(l, 'TapToStartButton'));
  await waitUi(p, 'SteeringWheel', 20000);
}

// Holds the wheel with finger `id` and circles it by `turns` of a half circle over `ms`.
async function holdAndTurn(p, wheel, id, ms, turn) {
  const r = wheel.r * 0.7;
  const at = (a) => ({ id, x: wheel.x + r * Math.sin(a), y: wheel.y - r * Math.cos(a) });
  await p.touch('touchStart', [at(0)]);
  const steps = Math.max(2, Math.round(ms / 50));
  for (let i = 1; i <= steps; i++) {
    await p.touch('touchMove', [at(turn * Math.min(1, (2 * i) / steps))]);
    await sleep(ms / steps);
  }
  return at(turn);
}

const cases = {
  // The home screen's frame 120 against the desktop's screenshot of the same frame.
  async 'first-frame'(b, address) {
    if (!desktop || !fs.existsSync(desktop)) skip('no desktop build to compare with');
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruttrack-web-shot-'));
    const shot = path.join(dir, 'desktop.png');
    const r = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24', desktop, '--size', '1170x2532',
      '--data-dir', path.join(dir, 'data'), '--screenshot', shot, '--at-frame', '120'], { encoding: 'utf8', timeout: 300000 });
    check(r.status === 0 && fs.existsSync(shot), 'the desktop screenshot of frame 120 (' + (r.stderr || '').slice(-300) + ')');
    const p = await b.newPage();
    await p.init(VIEW);
    await p.goto(address + '?frames=120');
    await p.waitFor('window.ruttrackStats && window.ruttrackStats.ended', 120000, 'frame 120');
    await sleep(300);
    const line = await last(p);
    const web = png.decode(await p.screenshot());
    const ref = png.decode(fs.readFileSync(shot));
    fs.writeFileSync(path.join(dir, 'web.png'), await p.screenshot());
    check(web.width === ref.width && web.height === ref.height, `the page is ${web.width}x${web.height} device pixels, as the desktop's ${ref.width}x${ref.height}`);
    let mask = null;
    const tile = line.ui.CrossPromoButton;
    if (tile && tile.rect) mask = tile.rect;
    let sum = [0, 0, 0], n = 0, mean = [0, 0, 0], sq = 0;
    for (let y = 0; y < web.height; y++) {
      for (let x = 0; x < web.width; x++) {
        if (mask && x >= mask[0] && x < mask[0] + mask[2] && y >= mask[1] && y < mask[1] + mask[3]) continue;
        const i = (y * web.width + x) * 4;
        for (let c = 0; c < 3; c++) {
          sum[c] += Math.abs(web.data[i + c] - ref.data[i + c]);
          mean[c] += web.data[i + c];
        }
        sq += web.data[i] * web.data[i];
        n++;
      }
    }
    const m0 = mean[0] / n;
    const spread = Math.sqrt(sq / n - m0 * m0);
    check(spread > 10, 'the first frame is not blank (red spread ' + spread.toFixed(1) + ')');
    const diff = sum.map((s) => s / n);
    console.log('mean absolute difference per channel: ' + diff.map((d) => d.toFixed(2)).join(', ') + ' of 255' + (mask ? ' (promotion tile masked)' : '') + '; pictures in ' + dir);
    check(diff.every((d) => d <= 6), 'the page matches the desktop picture within 6/255 a channel');
    check(p.errors.length === 0, 'no console error: ' + p.errors.join(' | '));
  },

  // A touch on TAP TO START starts the level; holding and circling the wheel drives and steers.
  async 'touch-drive'(b, address) {
    const p = await openGame(b, address);
    await startLevel(p);
    check(true, 'a touch on TAP TO START starts the level');
    const l = await last(p);
    const wheel = centre(l, 'SteeringWheel');
    const before = l.car.position;
    const end = await holdAndTurn(p, wheel, 1, 3000, Math.PI / 2);
    await sleep(1500);
    const held = await last(p);
    await p.touch('touchEnd', []);
    const moved = Math.hypot(held.car.position[0] - before[0], held.car.position[2] - before[2]);
    // The top speed while held: a slow page may have the turned truck on the bank's fail volume by
    // the last line, standing.
    const peak = await p.eval('Math.max(0, ...window.ruttrackTrace.filter(t => t.car).map(t => t.car.kmh))');
    check(peak > 5 && moved > 3, `holding the wheel drives the truck (${moved.toFixed(1)} m, up to ${peak} km/h)`);
    // Steering: the heading of the velocity turns away from the start's.
    const trace = await p.eval('window.ruttrackTrace.filter(t => t.car).map(t => t.car.velocity)');
    const headings = trace.filter((v) => Math.hypot(v[0], v[2]) > 1).map((v) => Math.atan2(v[0], v[2]));
    const turnDeg = headings.length > 1 ? Math.abs(headings[headings.length - 1] - headings[0]) * 180 / Math.PI : 0;
    check(turnDeg > 5, `turning the wheel steers the truck (heading turned ${turnDeg.toFixed(0)} degrees)`);
    check(p.errors.length === 0, 'no console error: ' + p.errors.join(' | '));
    void end;
  },

  // A second finger's tap on D / R while the first holds the wheel switches the gear.
  async 'second-finger'(b, address) {
    const p = await openGame(b, address);
    await startLevel(p);
    const l = await waitUi(p, 'GearButton', 10000);
    const wheel = centre(l, 'SteeringWheel');
    const gear = centre(l, 'GearButton');
    const before = l.ui.GearLabel.text;
    const hold = await holdAndTurn(p, wheel, 1, 600, 0.2);
    await p.touch('touchStart', [{ id: 2, ...gear }, hold]);
    await sleep(100);
    // The protocol releases a point by leaving it out of the next event's list.
    await p.touch('touchMove', [hold]);
    await sleep(400);
    const after = await last(p);
    await p.touch('touchEnd', []);
    check(before !== after.ui.GearLabel.text, `the gear switched from ${before} to ${after.ui.GearLabel.text} while the wheel was held`);
    check(p.errors.length === 0, 'no console error: ' + p.errors.join(' | '));
  },

  // A purchase made by touch is still there after a reload (the store on IndexedDB).
  async 'purchase-reload'(b, address) {
    const p = await openGame(b, address, '?pref=money=int:1500&pref=isMenuBtClicked=int:1');
    const l = await waitUi(p, 'UpgradeFuelButton', 60000);
    const level = (t) => (t.prefs.getUpgradeLevel_0 || 0);
    const was = level(l);
    await tap(p, centre(l, 'UpgradeFuelButton'));
    await p.waitFor('window.ruttrackLast.prefs.getUpgradeLevel_0 > ' + was, 10000, 'the upgrade');
    const bought = await last(p);
    check(level(bought) === was + 1 && bought.prefs.money < 1500, `the fuel upgrade was bought (level ${level(bought)}, ${bought.prefs.money} coins left)`);
    await sleep(1000);
    await p.goto(address);
    await p.waitFor('window.ruttrackLast && window.ruttrackLast.frame > 5', 90000, 'the reloaded game');
    const again = await last(p);
    check(level(again) === was + 1 && again.prefs.money === bought.prefs.money, `after a reload the upgrade is kept (level ${level(again)}, ${again.prefs.money} coins)`);
    check(p.errors.length === 0, 'no console error: ' + p.errors.join(' | '));
  },
};

(async () => {
  if (!cases[which]) {
    console.error('cases: ' + Object.keys(cases).join(', '));
    process.exit(2);
  }
  const absent = !site || !fs.existsSync(path.join(site, 'ruttrack.wasm')) ? 'no browser build (scripts/web --build-only makes one)'
    : !fs.existsSync(process.env.RUT_CHROMIUM || '/usr/bin/chromium') ? 'no Chromium' : '';
  if (absent) {
    console.log('skipped: ' + absent);
    process.exit(77);
  }
  const server = await serve();
  let b = null;
  let code = 0;
  try {
    b = await Browser.launch();
    await cases[which](b, server.address);
    console.log('passed: ' + which);
  } catch (e) {
    if (e instanceof Skip) {
      console.log('skipped: ' + e.message);
      code = 77;
    } else {
      console.log('FAILED: ' + which + ': ' + e.message);
      code = 1;
    }
  } finally {
    server.stop();
    if (b) await b.close().catch(() => {});
  }
  process.exit(code);
})();
