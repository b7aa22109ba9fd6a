// SPDX-License-Identifier: MIT
'use strict';
// The game in the browser, played by touch: a battle's first moves.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { usePage } = require('./harness');

const weapons = JSON.parse(fs.readFileSync(path.join(__dirname, '../../data/weapons.json'), 'utf8')).weapons;
const priceOf = (name) => weapons.find((w) => w.name === name).price;

const { withPlayer } = usePage();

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
