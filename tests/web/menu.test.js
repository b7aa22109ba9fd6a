// SPDX-License-Identifier: MIT
'use strict';
// The game in the browser, played by touch: the menu as a page shows it, the way into
// the first map, and the settings across a reload.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');

const { withPlayer } = usePage();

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
