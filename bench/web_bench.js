'use strict';
// The browser build's speed: node bench/web_bench.js SITE NODE_JS [NATIVE_RUTTRACK]
//  - headless Chromium (SwiftShader): page load to the first frame, and frame times while the
//    autopilot drives, at 390x844 CSS pixels x3 and at 540x960 x1;
//  - the download: the wasm and the asset package, gzip as served;
//  - under node: the 600 s autopilot as times real time, against the native build in the same run.
// Figures, not pass or fail: speed is never a test.
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Browser } = require('../web/test/cdp');

const [, , site, nodeJs, native] = process.argv;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function serve() {
  const proc = spawn('python3', [path.join(__dirname, '..', 'web', 'serve.py'), '--root', site, '--port', '0'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise((resolve) => {
    let out = '';
    proc.stdout.on('data', (d) => { out += d; const m = /(http:\/\/[^ \n]+)/.exec(out); if (m) resolve(m[1]); });
  });
  return { address, stop: () => proc.kill() };
}

function stats(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const mean = s.reduce((a, b) => a + b, 0) / Math.max(1, s.length);
  return { mean, p50: s[Math.floor(s.length / 2)] || 0, p95: s[Math.floor(s.length * 0.95)] || 0, n: s.length };
}

async function page(address, view, seconds) {
  const b = await Browser.launch();
  const p = await b.newPage();
  await p.init(view);
  await p.goto(address + '?autopilot&trace-every=60');
  await p.waitFor('window.ruttrackStats && window.ruttrackStats.firstFrameAt > 0', 120000, 'the first frame');
  // performance.now() counts from the navigation's start.
  const load = await p.eval('window.ruttrackStats.firstFrameAt');
  await sleep(5000); // into the level
  await p.eval('window.ruttrackStats.intervals.length = 0; window.ruttrackStats.frameMs.length = 0; 1');
  await sleep(seconds * 1000);
  const s = await p.eval('({i: window.ruttrackStats.intervals, f: window.ruttrackStats.frameMs, scene: (window.ruttrackLast||{}).scene})');
  await b.close();
  return { firstFrameMs: load, interval: stats(s.i), cpu: stats(s.f), scene: s.scene };
}

function timed(cmd, args) {
  const t0 = process.hrtime.bigint();
  const r = spawnSync(cmd, args, { encoding: 'utf8', maxBuffer: 1 << 28 });
  const s = Number(process.hrtime.bigint() - t0) / 1e9;
  if (r.status !== 0) throw new Error(cmd + ' failed: ' + (r.stderr || '').slice(-400));
  return s;
}

(async () => {
  const size = (f) => fs.statSync(path.join(site, f)).size;
  console.log(`download: wasm ${(size('ruttrack.wasm.gz') / 1048576).toFixed(2)} MB gzip (${(size('ruttrack.wasm') / 1048576).toFixed(2)} raw), ` +
    `assets ${(size('assets.data.gz') / 1048576).toFixed(2)} MB gzip (${(size('assets.data') / 1048576).toFixed(2)} raw, one package), ` +
    `script ${((size('ruttrack.js.gz') + size('assets.js.gz') + size('ruttrack.worker.js.gz')) / 1024).toFixed(0)} KB gzip`);
  const server = await serve();
  for (const [name, view] of [['390x844x3', { width: 390, height: 844, dpr: 3, touch: true }], ['540x960x1', { width: 540, height: 960, dpr: 1, touch: true }]]) {
    const r = await page(server.address, view, 15);
    console.log(`chromium ${name}: first frame ${r.firstFrameMs.toFixed(0)} ms after the page's start; ` +
      `frame interval mean ${r.interval.mean.toFixed(1)} ms (p50 ${r.interval.p50.toFixed(1)}, p95 ${r.interval.p95.toFixed(1)}, ${r.interval.n} frames), ` +
      `game+draw on the main thread mean ${r.cpu.mean.toFixed(1)} ms (p95 ${r.cpu.p95.toFixed(1)}) in ${r.scene}`);
  }
  server.stop();
  if (nodeJs) {
    const data = fs.mkdtempSync(path.join(os.tmpdir(), 'ruttrack-bench-'));
    const args = ['--headless', '--autopilot', '--seconds', '600'];
    const n = timed('node', ['--no-experimental-fetch', nodeJs, ...args, '--data-dir', path.join(data, 'node')]);
    let line = `autopilot 600 s: node ${(600 / n).toFixed(1)}x real time (${n.toFixed(1)} s)`;
    if (native) {
      const c = timed(native, [...args, '--data-dir', path.join(data, 'native')]);
      line += `, native ${(600 / c).toFixed(1)}x (${c.toFixed(1)} s); node takes ${(n / c).toFixed(2)} times the native time`;
    }
    console.log(line);
    fs.rmSync(data, { recursive: true, force: true });
  }
})();
