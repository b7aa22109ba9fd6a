'use strict';
// The game in the browser, played by touch: the menu, a battle's first moves, the
// settings across a reload.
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
async function withPlayer(name, query, body) {
  const player = await Player.open(browser, server.url, query);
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
  });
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

test('a score sent from the new-score panel shows in the ranking panel', async () => {
  await withPlayer('ranking', '?scene=Scene01&fast&autostart', async (player) => {
    // Undefended, the lives run out; the empty ranking takes any score.
    await player.waitFor('NewScorePanel.active', (shown) => shown === true, 120000);
    const score = Number(await player.value('NewScorePanel/Card/Score.text'));
    assert.ok(score > 0, 'final score ' + score);
    await player.tap(await player.locate('NewScorePanel/Card/NameInput'));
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
  });
});
