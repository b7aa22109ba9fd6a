// SPDX-License-Identifier: MIT
'use strict';
// How long the page takes from the start of its load to the first drawn menu frame
// (window.zbFirstFrameMs), over fresh loads in headless chromium, each in a new context
// so nothing is cached between them, and where that time went:
//   node bench/browser_start_up.js [LOADS]   (make bench-web-start sets the environment)
// Environment as for tests/web/harness.js.
const os = require('node:os');
const { startServer, launchBrowser } = require('../tests/web/harness');

const loads = Number(process.argv[2] || process.env.ZB_LOADS || 15);

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const mid = s.length >> 1;
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
}

(async () => {
  const server = await startServer();
  const browser = await launchBrowser();
  const rows = [];
  try {
    for (let i = 0; i < loads; ++i) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
      const page = await context.newPage();
      await page.goto(server.url);
      await page.waitForFunction(() => window.zbFirstFrameMs !== undefined || window.zbState === 'failed', null,
                                 { timeout: 60000 });
      const row = await page.evaluate(() => {
        const entry = (name) => performance.getEntriesByName(new URL(name, location.href).href)[0];
        const end = (name) => (entry(name) ? entry(name).responseEnd : NaN);
        const sent = performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
          .reduce((sum, e) => sum + (e.transferSize || 0), 0);
        return {
          sent,
          state: window.zbState,
          firstFrame: window.zbFirstFrameMs,
          wasmIn: end('index.wasm'),
          dataIn: end('index.data'),
          running: window.zbRunningMs,
          marks: window.zbStartMarks || {},
        };
      });
      if (row.state === 'failed') throw new Error('the page failed to start');
      rows.push(row);
      await context.close();
    }
  } finally {
    await browser.close();
    await server.stop();
  }
  const f = (ms) => (Number.isFinite(ms) ? (ms / 1000).toFixed(2) : '-');
  console.log('load  first frame  wasm in  data in  wasm ready  game running   (s from the start of the load)');
  rows.forEach((r, i) => {
    console.log(`${String(i + 1).padStart(4)}  ${f(r.firstFrame).padStart(11)}  ${f(r.wasmIn).padStart(7)}  ` +
                `${f(r.dataIn).padStart(7)}  ${f(r.marks.wasmReady).padStart(10)}  ${f(r.running).padStart(12)}`);
  });
  const firsts = rows.map((r) => r.firstFrame);
  console.log(`sent over the wire for one load: ${(rows[0].sent / 1e6).toFixed(2)} MB (headers included)`);
  console.log(`first drawn menu frame over ${rows.length} loads: median ${f(median(firsts))} s, ` +
              `min ${f(Math.min(...firsts))} s, max ${f(Math.max(...firsts))} s ` +
              `(load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}, ${os.cpus().length} cores)`);
  const part = (name, pick) => console.log(`  ${name.padEnd(34)} ${f(median(rows.map(pick)))} s`);
  console.log('medians:');
  part('files in (wasm and data)', (r) => Math.max(r.wasmIn, r.dataIn));
  part('wasm compiled, up to', (r) => r.marks.wasmReady);
  part('game started (App::start), up to', (r) => r.running);
  part('first drawn menu frame, up to', (r) => r.firstFrame);
})().catch((e) => { console.error(e); process.exit(1); });
