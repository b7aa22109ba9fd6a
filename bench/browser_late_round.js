// SPDX-License-Identifier: MIT
'use strict';
// The late-round frames of bench/late_round.zbs timed in the browser build, in
// headless chromium, beside the same script run by the desktop program:
//   node bench/browser_late_round.js   (make bench-web sets the environment)
// Environment as for tests/web/harness.js, plus ZB_PROGRAM, the desktop zamborel.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startServer, launchBrowser, Player } = require('../tests/web/harness');

const seed = process.env.ZB_SEED || '1';
const script = path.join(__dirname, 'late_round.zbs');

function figure(output) {
  const m = /timed (\d+) frames: ([\d.]+) s, ([\d.]+) frames\/s/.exec(output);
  if (!m) throw new Error('no timing in:\n' + output);
  return { frames: Number(m[1]), seconds: Number(m[2]), perSecond: Number(m[3]) };
}

(async () => {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'zamborel-bench-'));
  const nativeOut = execFileSync(process.env.ZB_PROGRAM, ['--script', script, '--bot', '--seed', seed,
                                                          '--data-dir', data], { encoding: 'utf8' });
  fs.rmSync(data, { recursive: true, force: true });
  const native = figure(nativeOut);

  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    await page.goto(server.url + '?script=/bench/late_round.zbs&bot&seed=' + seed);
    await page.waitForFunction(() => window.zbState === 'finished' || window.zbState === 'failed', null,
                               { timeout: 600000 });
    const web = figure(lines.join('\n'));
    const round = (text) => (/@GameManager.round = (\d+)/.exec(text) || [])[1];
    console.log(`late round of Scene01 (round ${round(nativeOut)}, seed ${seed}), ${native.frames} fixed frames:`);
    console.log(`  desktop program: ${native.perSecond.toFixed(0)} frames/s`);
    console.log(`  browser build:   ${web.perSecond.toFixed(0)} frames/s (headless chromium; round ${round(lines.join('\n'))})`);
    await context.close();
  } finally {
    await browser.close();
    await server.stop();
  }
})().catch((e) => { console.error(e); process.exit(1); });
