// SPDX-License-Identifier: MIT
'use strict';
// The game in the browser, played by touch: the menu, a battle's first moves, the
// settings across a reload, the ranking, sharing the screen.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startServer, launchBrowser, Player } = require('./harness');

const weapons = JSON.parse(fs.readFileSync(path.join(__dirname, '../../data/weapons.json'), 'utf8')).weapons;
const priceOf = (name) => weapons.find((w) => w.name === name).price;

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

// Each test gets a fresh player (fresh storage) and leaves its screenshot behind.
async function withPlayer(name, query, body, options = {}) {
  const player = await Player.open(browser, server.url, query, options);
  try {
    await body(player);
  } catch (e) {
    e.message += '\npage console:\n' + player.console.slice(-20).join('\n');
    throw e;
  } finally {
    await player.screenshot(name).catch(() => {});
    await player.close();
  }
}

test('the page loads and draws the menu', async () => {
  await withPlayer('menu', '', async (player) => {
    assert.equal(await player.value('Play/Text.text'), 'JOGAR');
    await player.frames(5);
    const { png } = await player.screenshot('menu');
    const colours = await player.colours(png);
    assert.ok(colours > 200, 'the canvas shows only ' + colours + ' colours');
    // The page says which build it is, as --version does on the desktop.
    const version = await player.page.evaluate(() => window.zbVersion);
    assert.match(String(version), /^\d+\.\d+\.\d+/);
  });
});

// A page cannot close itself: no SAIR, and the toolbar without it stays centred and on
// the screen, on a phone held sideways and on a desktop. The canvas is drawn at two
// pixels per point at most (a dense phone's three would cost 2.25 times the pixels),
// and at no more than a full-HD screen's pixels, then scaled up by the browser.
test('the menu of a page has no SAIR and stays tidy on a phone and a desktop', async () => {
  const screens = [
    { name: 'menu-phone', viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, canvas: { width: 1688, height: 780 } },
    { name: 'menu-phone-2', viewport: { width: 844, height: 390 }, deviceScaleFactor: 2, canvas: { width: 1688, height: 780 } },
    { name: 'menu-desktop', viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 1, canvas: { width: 1920, height: 1080 } },
    { name: 'menu-dense-desktop', viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 2, canvas: { width: 1920, height: 1080 } },
  ];
  for (const screen of screens) {
    await withPlayer(screen.name, '', async (player) => {
      await assert.rejects(player.value('QuitButton.active'), /QuitButton/);
      const tools = [];
      for (const name of ['SoundButton', 'MusicButton', 'RankingButton', 'ShareButton', 'HelpButton', 'ResetButton']) {
        tools.push(await player.locate(name));
      }
      const xs = tools.map((t) => t.x);
      const middle = (Math.min(...xs) + Math.max(...xs)) / 2;
      assert.ok(Math.abs(middle - screen.viewport.width / 2) < 2, screen.name + ': toolbar centred at ' + middle);
      for (const t of tools) {
        assert.ok(t.x > 0 && t.x < screen.viewport.width && t.y > 0 && t.y < screen.viewport.height,
                  screen.name + ': a tool off the screen at ' + JSON.stringify(t));
      }
      const canvas = await player.page.evaluate(() => ({ width: Module.canvas.width, height: Module.canvas.height }));
      assert.ok(Math.abs(canvas.width - screen.canvas.width) <= 2 && Math.abs(canvas.height - screen.canvas.height) <= 2,
                screen.name + ': the canvas draws ' + JSON.stringify(canvas));
      await player.frames(5);
    }, { viewport: screen.viewport, deviceScaleFactor: screen.deviceScaleFactor });
  }
});

test('a tap on JOGAR enters the first map, with the sound running', async () => {
  await withPlayer('play', '', async (player) => {
    // As a phone's browser holds it until the first touch.
    await player.page.evaluate(() => Module.SDL2.audioContext.suspend());
    assert.equal(await player.page.evaluate(() => Module.SDL2.audioContext.state), 'suspended');
    await player.tap(await player.locate('Play'));
    assert.equal(await player.waitFor('@GameManager.sceneName', (s) => s === 'Scene01'), 'Scene01');
    assert.equal(await player.value('@GameManager.round'), 1);
    assert.equal(await player.page.evaluate(() => Module.SDL2.audioContext.state), 'running');
  });
});

test('a touch drag from the shop places a tower and pays its price', async () => {
  await withPlayer('tower', '?scene=Scene01', async (player) => {
    const before = await player.value('@GameManager.money');
    assert.equal(await player.value('#Canon.count'), 0);
    // Free ground left of the first bend, in the 1280x720 screen the test gives.
    await player.drag(await player.locate('"Slot pistola"/pistola'), { x: 160, y: 364 });
    await player.waitFor('#Canon.count', (n) => n === 1);
    assert.equal(await player.value('@GameManager.money'), before - priceOf('pistola'));
  });
});

test('start sends the first wave and a tower kills an enemy', async () => {
  await withPlayer('wave', '?scene=Scene01', async (player) => {
    await player.drag(await player.locate('"Slot pistola"/pistola'), { x: 160, y: 364 });
    await player.waitFor('#Canon.count', (n) => n === 1);
    assert.equal(await player.value('@GameManager.score'), 0);
    await player.tap(await player.locate('StartButton'));
    await player.waitFor('#Enemy.count', (n) => n > 0);
    // Only a kill scores.
    await player.waitFor('@GameManager.score', (n) => n > 0, 60000);
  });
});

// The tab hidden, the match holds still; back in view, it goes on at the speed it had.
test('a hidden page holds a running round and gives back its speed', async () => {
  await withPlayer('hidden', '?scene=Scene01', async (player) => {
    await player.tap(await player.locate('StartButton'));
    await player.tap(await player.locate('SpeedRound'));
    await player.waitFor('time.scale', (s) => s === 2);
    await player.waitFor('#Enemy.count', (n) => n > 0);
    const setHidden = (hidden) => player.page.evaluate((h) => {
      Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await player.waitFor('time.scale', (s) => s === 0);
    const timer = await player.value('@Rounds.RoundTimer');
    await player.frames(30);
    assert.equal(await player.value('@Rounds.RoundTimer'), timer);
    await setHidden(false);
    await player.waitFor('time.scale', (s) => s === 2);
  });
});

test('the sound switch survives a reload of the page', async () => {
  await withPlayer('reload', '', async (player) => {
    assert.equal(await player.value('SoundOff.active'), false);
    await player.tap(await player.locate('SoundButton'));
    await player.waitFor('SoundOff.active', (off) => off === true);
    await player.load('');
    assert.equal(await player.value('SoundOff.active'), true);
    assert.equal(await player.value('@AudioManager.soundKey'), false);
    // And back on, kept as well.
    await player.tap(await player.locate('SoundButton'));
    await player.waitFor('SoundOff.active', (off) => off === false);
    await player.load('');
    assert.equal(await player.value('SoundOff.active'), false);
  });
});

// Runs after the page's own touchend handlers, inside the same event: what has the
// focus there is what a phone's keyboard goes by.
function recordFocusAtTouchEnd() {
  window.zbFocusAtTouchEnd = [];
  window.addEventListener('touchend', () => {
    const focused = document.activeElement;
    window.zbFocusAtTouchEnd.push(focused ? focused.id || focused.tagName.toLowerCase() : null);
  });
}

test('a score sent from the new-score panel shows in the ranking panel', async () => {
  await withPlayer('ranking', '?scene=Scene01&fast&autostart', async (player) => {
    // Undefended, the lives run out; the empty ranking takes any score.
    await player.waitFor('NewScorePanel.active', (shown) => shown === true, 120000);
    const score = Number(await player.value('NewScorePanel/Card/Score.text'));
    assert.ok(score > 0, 'final score ' + score);
    // The page's entry takes the focus inside the tap's own touchend (as iOS wants
    // for its keyboard) on the name field only.
    await player.tap(await player.locate('NewScorePanel/Card/Score'));
    await player.tap(await player.locate('NewScorePanel/Card/NameInput'));
    assert.deepEqual(await player.page.evaluate(() => window.zbFocusAtTouchEnd), ['canvas', 'typing']);
    await player.page.keyboard.type('ana web');
    await player.frames(3);
    assert.equal(await player.value('NewScorePanel/Card/NameInput/Text.text'), 'ANA WEB');
    await player.tap(await player.locate('NewScorePanel/Card/Send'));
    await player.waitFor('NewScorePanel.active', (shown) => shown === false);

    // The menu's ranking reads it back from the page's own address.
    await player.load('');
    await player.tap(await player.locate('RankingButton'));
    await player.tap(await player.locate('RankingScene01'));
    const res = await player.waitFor('@MenuManager.res', (r) => typeof r === 'string' && r.includes('ANA WEB'));
    // First, above the list's seed entry.
    assert.deepEqual(JSON.parse(res).ranking[0], { name: 'ANA WEB', score });
    await player.frames(3);
  }, { initScript: recordFocusAtTouchEnd });
});

// ---- sharing the screen ----------------------------------------------------------------

// A PNG's header: its size and colour type (2: RGB, no alpha); throws on anything else.
function pngHeader(bytes) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  assert.ok(bytes.length > 33 && bytes.subarray(0, 8).equals(signature) && bytes.toString('latin1', 12, 16) === 'IHDR',
            'not a PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), colourType: bytes[25] };
}

// The picture is the screen: the canvas's size, no alpha, and a drawn scene in it.
async function checkScreenPicture(player, bytes) {
  const header = pngHeader(bytes);
  const canvas = await player.page.evaluate(() => ({ width: Module.canvas.width, height: Module.canvas.height }));
  assert.deepEqual({ width: header.width, height: header.height }, canvas);
  assert.equal(header.colourType, 2);
  const colours = await player.colours(bytes);
  assert.ok(colours > 200, 'the picture shows only ' + colours + ' colours');
}

// With no store listing configured, the link is the page's own address.
async function shareMessage(player) {
  const link = await player.value('@MenuManager.shareStoreLink');
  assert.equal(link, server.url);
  return 'JÁ VIU ZAMBOREL? ' + link;
}

// Browsers without a share sheet for files (desktops, mostly), with the clipboard
// granted or refused (the old copy command refused too).
function withoutShareSheet() {
  delete Navigator.prototype.share;
  delete Navigator.prototype.canShare;
}
function clipboardRefused() {
  delete Navigator.prototype.share;
  delete Navigator.prototype.canShare;
  const refuse = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
  Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: refuse, readText: refuse } });
  document.execCommand = () => false;
}

for (const c of [
  { name: 'share-download', initScript: withoutShareSheet, permissions: ['clipboard-read', 'clipboard-write'],
    copied: true },
  { name: 'share-refused', initScript: clipboardRefused, permissions: [], copied: false },
]) {
  test(`PARTILHAR without a share sheet downloads "shared img.png" (${c.name})`, async () => {
    await withPlayer(c.name, '', async (player) => {
      const message = await shareMessage(player);
      const download = player.page.waitForEvent('download');
      await player.tap(await player.locate('ShareButton'));
      const file = await download;
      assert.equal(file.suggestedFilename(), 'shared img.png');
      await checkScreenPicture(player, fs.readFileSync(await file.path()));
      const notice = await player.waitFor('ShareNotice/Panel/Text.text', (t) => typeof t === 'string' && t !== '');
      assert.ok(notice.includes('Imagem descarregada como "shared img.png".'), notice);
      if (c.copied) {
        assert.ok(notice.includes('Mensagem copiada'), notice);
        assert.equal(await player.page.evaluate(() => navigator.clipboard.readText()), message);
      } else {
        // Said plainly, with the message to be written by hand.
        assert.ok(notice.includes('O navegador não deixou copiar a mensagem'), notice);
        assert.ok(notice.includes(message), notice);
      }
      await player.frames(3);
    }, { initScript: c.initScript, permissions: c.permissions });
  });
}

// A phone's browser: its share sheet takes the picture as a file (a recording double here).
function recordingShareSheet() {
  window.zbShares = [];
  const describe = (data) => ({ title: data.title, text: data.text, withUrl: data.url !== undefined,
                                files: (data.files || []).map((f) => ({ name: f.name, type: f.type })) });
  Object.defineProperty(Navigator.prototype, 'canShare', {
    configurable: true,
    value: (data) => !!data && (data.files || []).every((f) => f.type === 'image/png'),
  });
  Object.defineProperty(Navigator.prototype, 'share', {
    configurable: true,
    value: (data) => {
      window.zbShares.push(describe(data));
      window.zbSharedFiles = data.files || [];
      return Promise.resolve();
    },
  });
}

test('PARTILHAR hands the picture and the message to the browser\'s share sheet', async () => {
  await withPlayer('share-sheet', '', async (player) => {
    const message = await shareMessage(player);
    let downloads = 0;
    player.page.on('download', () => { ++downloads; });
    await player.tap(await player.locate('ShareButton'));
    await player.page.waitForFunction(() => window.zbShares.length > 0, null, { timeout: 20000 });
    await player.frames(10);
    const shares = await player.page.evaluate(() => window.zbShares);
    // The link rides in the text: share targets given files often drop a separate URL.
    assert.deepEqual(shares, [{ title: 'Subject goes here', text: message, withUrl: false,
                                files: [{ name: 'shared img.png', type: 'image/png' }] }]);
    const base64 = await player.page.evaluate(async () => {
      const bytes = new Uint8Array(await window.zbSharedFiles[0].arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text);
    });
    await checkScreenPicture(player, Buffer.from(base64, 'base64'));
    // The browser's sheet said it all: no download, no notice over the game.
    assert.equal(downloads, 0);
    await assert.rejects(player.value('ShareNotice.active'), /ShareNotice/);
  }, { initScript: recordingShareSheet });
});

// Safari's way: the sheet opens only inside a gesture's own handler, and the press that
// shared is handled a frame later. The double refuses outside a touchend.
function sheetOnlyInAGesture() {
  window.zbShares = [];
  window.zbRefused = 0;
  let inGesture = false;
  window.addEventListener('touchend', () => { inGesture = true; }, { capture: true });
  window.addEventListener('touchend', () => { inGesture = false; });
  Object.defineProperty(Navigator.prototype, 'canShare', { configurable: true, value: () => true });
  Object.defineProperty(Navigator.prototype, 'share', {
    configurable: true,
    value: (data) => {
      if (!inGesture) {
        ++window.zbRefused;
        return Promise.reject(new DOMException('needs a gesture', 'NotAllowedError'));
      }
      window.zbShares.push({ text: data.text, files: (data.files || []).map((f) => f.name) });
      return Promise.resolve();
    },
  });
}

test('a share sheet that opens only inside a gesture opens at a tap on the notice', async () => {
  await withPlayer('share-gesture', '', async (player) => {
    const message = await shareMessage(player);
    await player.tap(await player.locate('ShareButton'));
    const notice = await player.waitFor('ShareNotice/Panel/Text.text', (t) => typeof t === 'string' && t !== '');
    assert.equal(notice, 'Toca aqui para abrir a partilha.');
    assert.equal(await player.page.evaluate(() => window.zbRefused), 1);
    await player.screenshot('share-gesture-notice');
    await player.tap(await player.locate('ShareNotice/Panel'));
    await player.page.waitForFunction(() => window.zbShares.length > 0, null, { timeout: 20000 });
    assert.deepEqual(await player.page.evaluate(() => window.zbShares), [{ text: message, files: ['shared img.png'] }]);
    // The browser's sheet took it: the notice is gone.
    await player.frames(5);
    await assert.rejects(player.value('ShareNotice.active'), /ShareNotice/);
  }, { initScript: sheetOnlyInAGesture });
});
