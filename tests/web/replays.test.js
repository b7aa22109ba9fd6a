// SPDX-License-Identifier: MIT
'use strict';
// The same match in the desktop program and in the page: seeded bot matches recorded by
// the desktop program re-play in the browser build with every digest equal, and the
// reverse. Each replay holds a digest of the whole match every 60 steps, so a match that
// parts anywhere (a position a bit off, a shot at another enemy) does not hold.
//
// Environment as for harness.js, plus ZB_PROGRAM (the desktop zamborel); ZB_REPLAY_SEEDS
// (how many seeds per map, 10) and ZB_REPLAY_STEPS (the length of each match).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFile } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { promisify } = require('node:util');
const { startServer, launchBrowser } = require('./harness');

const run = promisify(execFile);
const program = process.env.ZB_PROGRAM;
const seeds = Number(process.env.ZB_REPLAY_SEEDS || 10);
const steps = Number(process.env.ZB_REPLAY_STEPS || 9000);
const maps = ['Scene01', 'Scene02'];
const matches = [];
for (const map of maps) for (let s = 1; s <= seeds; ++s) matches.push({ map, seed: s, fast: s % 2 === 0 });

let server;
let browser;
let work;

before(async () => {
  if (!program) throw new Error('set ZB_PROGRAM to the desktop zamborel');
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'zamborel-replays-'));
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// A few at once: the machine is shared, and each run is one thread.
async function inTurns(items, width, fn) {
  const results = new Array(items.length);
  let next = 0;
  await Promise.all(Array.from({ length: width }, async () => {
    while (next < items.length) {
      const i = next++;
      results[i] = await fn(items[i], i);
    }
  }));
  return results;
}

async function verifyOnDesktop(file) {
  try {
    const { stdout } = await run(program, ['--verify', file], { encoding: 'utf8', maxBuffer: 1 << 24 });
    return { code: 0, stdout };
  } catch (e) {
    return { code: e.code, stdout: String(e.stdout || '') + String(e.stderr || '') };
  }
}

// Opens the page with the query and waits until the run is over; its printed lines back.
async function runInPage(query, { files = {}, keep } = {}) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push('page error: ' + e.stack));
  for (const [name, bytes] of Object.entries(files)) {
    await page.route('**/under-test/' + name, (route) => route.fulfill({ body: bytes, contentType: 'application/octet-stream' }));
  }
  try {
    await page.goto(server.url + query);
    await page.waitForFunction(() => window.zbState === 'finished' || window.zbState === 'failed', null,
                               { timeout: 600000 });
    const state = await page.evaluate(() => ({ state: window.zbState, code: window.zbExitCode }));
    const kept = keep ? await page.evaluate((p) => {
      try { return Array.from(Module.FS.readFile(p)); } catch (e) { return null; }
    }, keep) : null;
    return { ...state, lines, kept };
  } finally {
    await context.close();
  }
}

test('bot matches recorded by the desktop program re-play in the desktop program and in the page', async () => {
  const recorded = await inTurns(matches, 4, async (m) => {
    const data = path.join(work, `desktop-${m.map}-${m.seed}`);
    const args = ['--headless', '--scene', m.map, '--bot', '--seed', String(m.seed), '--frames', String(steps),
                  '--data-dir', data];
    if (m.fast) args.push('--fast');
    await run(program, args, { maxBuffer: 1 << 24 });
    const file = path.join(data, 'replays', m.map + '.zbr');
    assert.ok(fs.existsSync(file), `no replay of ${m.map} seed ${m.seed}`);
    const desktop = await verifyOnDesktop(file);
    assert.equal(desktop.code, 0, `${m.map} seed ${m.seed} does not hold on the desktop:\n${desktop.stdout}`);
    assert.match(desktop.stdout, /hashes (\d+) of \1 match/);
    return { ...m, file, desktop: desktop.stdout };
  });
  // Something must have happened in them, or the comparison proves nothing.
  for (const r of recorded) assert.match(r.desktop, /final score [1-9]/, r.desktop);

  await inTurns(recorded, 2, async (r) => {
    const name = path.basename(path.dirname(path.dirname(r.file))) + '.zbr';
    const page = await runInPage('?verify=under-test/' + name, { files: { [name]: fs.readFileSync(r.file) } });
    const out = page.lines.join('\n');
    assert.equal(page.state, 'finished', `${r.map} seed ${r.seed}: the page did not run the replay:\n${out}`);
    assert.equal(page.code, 0, `${r.map} seed ${r.seed} recorded on the desktop does not hold in the page:\n${out}`);
    // The very same verdict, digest for digest.
    const verdict = (text) => text.split('\n').filter((l) => /^(map|seed|steps|final|continues|hashes) /.test(l)).join('\n');
    assert.equal(verdict(out), verdict(r.desktop));
  });
});

test('bot matches recorded in the page re-play in the desktop program', async () => {
  await inTurns(matches, 2, async (m) => {
    let query = `?scene=${m.map}&bot&seed=${m.seed}&frames=${steps}&headless`;
    if (m.fast) query += '&fast';
    const page = await runInPage(query, { keep: `/player/replays/${m.map}.zbr` });
    assert.equal(page.state, 'finished', page.lines.join('\n'));
    assert.ok(page.kept, `the page kept no replay of ${m.map} seed ${m.seed}`);
    const file = path.join(work, `page-${m.map}-${m.seed}.zbr`);
    fs.writeFileSync(file, Buffer.from(page.kept));
    const desktop = await verifyOnDesktop(file);
    assert.equal(desktop.code, 0, `${m.map} seed ${m.seed} recorded in the page does not hold on the desktop:\n${desktop.stdout}`);
    assert.match(desktop.stdout, new RegExp(`steps ${steps} of ${steps}`));
  });
});
