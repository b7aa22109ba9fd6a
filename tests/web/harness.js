// SPDX-License-Identifier: MIT
'use strict';
// The browser build as a player meets it: the page served by zamborel-server --web,
// opened in Debian's chromium, headless, driven by touches through the DevTools
// protocol. What the game shows is read through the page's inspector (print and
// locate lines of the scenario language), and every test leaves a screenshot.
//
// Environment:
//   ZB_SERVER     the zamborel-server program (required unless ZB_WEB_URL is given)
//   ZB_WEB_DIR    the page's folder (build/web)
//   ZB_WEB_URL    an already served page to test instead of starting a server
//   ZB_SHOTS      folder for the screenshots
//   ZB_CHROMIUM   the browser; otherwise chromium (or chromium-browser) on PATH

const { chromium } = require('playwright-core');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');

const startTimeoutMs = 60000;

function findChromium() {
  if (process.env.ZB_CHROMIUM) return process.env.ZB_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', 'command -v "$0"', name], { encoding: 'utf8' }).trim();
    } catch (e) {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (set ZB_CHROMIUM to the browser to use)');
}

// Starts zamborel-server on a free loopback port with its own database and waits for
// the line that names the address. `again` (a server this returned, stopped with
// `keep`) starts the same server anew: the same port and the same data folder.
async function startServer(again) {
  if (process.env.ZB_WEB_URL) return { url: process.env.ZB_WEB_URL.replace(/\/?$/, '/'), stop: async () => {} };
  const program = process.env.ZB_SERVER;
  const webDir = process.env.ZB_WEB_DIR;
  if (!program || !webDir) throw new Error('set ZB_SERVER and ZB_WEB_DIR (or ZB_WEB_URL)');
  const work = again ? again.work : fs.mkdtempSync(path.join(os.tmpdir(), 'zamborel-web-'));
  const port = again ? String(new URL(again.url).port) : '0';
  const child = spawn(program, ['--web', webDir, '--host', '127.0.0.1', '--port', port, '--quiet',
                                '--data-dir', work],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('zamborel-server did not start: ' + stderr)), startTimeoutMs);
    child.on('exit', (code) => reject(new Error('zamborel-server exited with ' + code + ': ' + stderr)));
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      const m = /listening on (http:\/\/\S+)/.exec(line);
      if (m) { clearTimeout(timer); resolve(m[1].replace(/\/?$/, '/')); }
    });
  });
  return {
    url,
    work,
    // `keep`: the data folder stays, for startServer(this) to start it again.
    stop: async (keep = false) => {
      if (child.exitCode === null) {
        const gone = new Promise((resolve) => child.on('exit', resolve));
        child.kill('SIGTERM');
        await gone;
      }
      if (!keep) fs.rmSync(work, { recursive: true, force: true });
    },
  };
}

async function launchBrowser() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    // No calls home (this machine's network is closed), WebGL in software.
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
           '--disable-quic', '--enable-unsafe-swiftshader'],
  });
}

// One player's browser: its own storage, a landscape touch screen (1280x720 unless
// `options` says otherwise: viewport, deviceScaleFactor, permissions), with `initScript`
// run in the page before its own scripts.
class Player {
  static async open(browser, baseUrl, query = '', { initScript, ...options } = {}) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, hasTouch: true,
                                                deviceScaleFactor: 1, ...options });
    if (initScript) await context.addInitScript(initScript);
    const page = await context.newPage();
    const player = new Player(context, page, baseUrl);
    page.on('console', (m) => player.console.push(m.type() + ': ' + m.text()));
    page.on('pageerror', (e) => player.console.push('page error: ' + e.stack));
    await player.load(query);
    return player;
  }

  constructor(context, page, baseUrl) {
    this.context = context;
    this.page = page;
    this.baseUrl = baseUrl;
    this.console = [];
  }

  // Loads (or reloads) the page and waits until the game runs and has drawn frames.
  async load(query = '') {
    const started = Date.now();
    await this.page.goto(this.baseUrl + query);
    await this.page.waitForFunction(() => window.zbState && window.zbState !== 'loading', null,
                                    { timeout: startTimeoutMs });
    const state = await this.page.evaluate(() => window.zbState);
    if (state !== 'running') {
      const reason = await this.page.evaluate(() => document.getElementById('reason').textContent);
      throw new Error('the page did not start the game: ' + reason + '\n' + this.console.join('\n'));
    }
    if (this.cdp) await this.cdp.detach().catch(() => {});
    this.cdp = await this.context.newCDPSession(this.page);
    await this.waitFor('time.frame', (frame) => frame >= 3);
    return Date.now() - started;
  }

  async inspect(lines) {
    const answer = await this.page.evaluate((text) => Module.zbInspect(text), lines);
    if (answer.startsWith('error:')) throw new Error('inspector: ' + answer + ' (asked: ' + lines + ')');
    return answer;
  }

  // The value of a PATH as the scenario language prints it: a number, a bool, a string.
  async value(pathText) {
    const line = (await this.inspect('print ' + pathText)).trim();
    const text = line.slice(line.indexOf(' = ') + 3);
    if (text.startsWith('"') && text.endsWith('"')) {
      // Printed between quotes, not escaped: a string holding quotes (a JSON document) is
      // not JSON itself.
      try {
        return JSON.parse(text);
      } catch (e) {
        return text.slice(1, -1);
      }
    }
    if (text === 'true' || text === 'false') return text === 'true';
    const n = Number(text);
    return Number.isNaN(n) ? text : n;
  }

  // Where the game would press PATH, in the page's CSS pixels.
  async locate(pathText) {
    const line = (await this.inspect('locate ' + pathText)).trim();
    const m = / at (-?[\d.e+-]+) (-?[\d.e+-]+)$/.exec(line);
    if (!m) throw new Error('cannot read the place of ' + pathText + ': ' + line);
    const scale = await this.page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { x: c.clientWidth / c.width, y: c.clientHeight / c.height };
    });
    return { x: Number(m[1]) * scale.x, y: Number(m[2]) * scale.y };
  }

  async waitFor(pathText, accept, timeoutMs = 20000) {
    const until = Date.now() + timeoutMs;
    let last;
    for (;;) {
      try {
        last = await this.value(pathText);
        if (accept(last)) return last;
      } catch (e) {
        last = e.message;
      }
      if (Date.now() > until) throw new Error('gave up waiting on ' + pathText + ' (last: ' + last + ')');
      await this.page.waitForTimeout(50);
    }
  }

  // Lets the page run `count` display frames.
  async frames(count = 2) {
    await this.page.evaluate((n) => new Promise((resolve) => {
      const step = () => (n-- <= 0 ? resolve() : requestAnimationFrame(step));
      requestAnimationFrame(step);
    }), count);
  }

  async touch(type, points) {
    await this.cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: 1, radiusX: 1, radiusY: 1, force: 1 })),
    });
  }

  async tap(at) {
    await this.touch('touchStart', [at]);
    await this.frames(3);
    await this.touch('touchEnd', []);
    await this.frames(3);
  }

  async drag(from, to, steps = 12) {
    await this.touch('touchStart', [from]);
    await this.frames(3);
    for (let i = 1; i <= steps; ++i) {
      const f = i / steps;
      await this.touch('touchMove', [{ x: from.x + (to.x - from.x) * f, y: from.y + (to.y - from.y) * f }]);
      await this.frames(1);
    }
    await this.frames(2);
    await this.touch('touchEnd', []);
    await this.frames(3);
  }

  async screenshot(name) {
    const dir = process.env.ZB_SHOTS || path.join(os.tmpdir(), 'zamborel-web-shots');
    fs.mkdirSync(dir, { recursive: true });
    const file = path.join(dir, name + '.png');
    const png = await this.page.screenshot({ path: file });
    return { file, png };
  }

  // How many distinct colours (to 4 bits a channel) a screenshot holds: one for a blank
  // canvas, hundreds for a drawn scene.
  async colours(png) {
    return this.page.evaluate(async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = canvas.getContext('2d');
      g.drawImage(bitmap, 0, 0);
      const pixels = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const seen = new Set();
      for (let i = 0; i < pixels.length; i += 4) {
        seen.add(((pixels[i] >> 4) << 8) | ((pixels[i + 1] >> 4) << 4) | (pixels[i + 2] >> 4));
      }
      return seen.size;
    }, png.toString('base64'));
  }

  async close() {
    await this.context.close();
  }
}

// What a test file shares: one zamborel-server and one chromium, started before its
// first test and stopped after its last (each file runs in a process of its own, beside
// the others). Each test gets a fresh player (fresh storage) from withPlayer, which leaves
// the test's screenshot behind and adds the page's last console lines to a failure.
function usePage() {
  const { before, after } = require('node:test');
  const session = { server: null, browser: null };
  before(async () => {
    session.server = await startServer();
    session.browser = await launchBrowser();
  });
  after(async () => {
    if (session.browser) await session.browser.close();
    if (session.server) await session.server.stop();
  });
  session.withPlayer = async (name, query, body, options = {}) => {
    const player = await Player.open(session.browser, session.server.url, query, options);
    try {
      await body(player);
    } catch (e) {
      e.message += '\npage console:\n' + player.console.slice(-20).join('\n');
      throw e;
    } finally {
      await player.screenshot(name).catch(() => {});
      await player.close();
    }
  };
  return session;
}

module.exports = { startServer, launchBrowser, Player, usePage };
