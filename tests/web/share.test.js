// SPDX-License-Identifier: MIT
'use strict';
// The game in the browser, played by touch: sharing the screen, with and without the
// browser's share sheet.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { usePage } = require('./harness');

const page = usePage();
const { withPlayer } = page;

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
  assert.equal(link, page.server.url);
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
