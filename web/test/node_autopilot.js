'use strict';
// node web/test/node_autopilot.js BUILD_WEB: the browser build's program under node, headless, plays
// the autopilot once through the play order (as the desktop does without a display): every level
// must be won. Exit 77 (skipped) without a web build.
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const js = path.join(process.argv[2] || 'build/web', 'src/app/ruttrack-node.js');
if (!fs.existsSync(js)) {
  console.log('skipped: no browser build (scripts/web --build-only makes one)');
  process.exit(77);
}
const data = fs.mkdtempSync(path.join(os.tmpdir(), 'ruttrack-node-autopilot-'));
const r = spawnSync('node', ['--no-experimental-fetch', js, '--data-dir', data], { encoding: 'utf8', timeout: 1500000, maxBuffer: 1 << 26 });
fs.rmSync(data, { recursive: true, force: true });
const out = (r.stdout || '') + (r.stderr || '');
const runs = out.split('\n').filter((l) => /^run \d+ /.test(l));
runs.forEach((l) => console.log(l));
const summary = /one pass: (\d+) runs for (\d+) levels, (\d+) won, (\d+) lost/.exec(out);
const ok = r.status === 0 && summary && summary[1] === summary[2] && summary[3] === summary[2] && summary[4] === '0';
console.log(summary ? summary[0] : 'no summary line (exit ' + r.status + ')\n' + out.slice(-2000));
console.log(ok ? 'passed: every level of the play order won under node' : 'FAILED: not every level won under node');
process.exit(ok ? 0 : 1);
