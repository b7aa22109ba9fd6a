// SPDX-License-Identifier: MIT
'use strict';
// The game in the browser, played by touch: a score typed into the new-score panel,
// sent, and read back by the menu's ranking; and sent after the server started again.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { usePage, startServer, Player } = require('./harness');

const session = usePage();
const { withPlayer } = session;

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

// The fault of old: the server made the page's keys anew at each start, and an open page
// was refused every read and send until it was reloaded. The keys are kept, and a page
// refused anyway asks for its configuration again.
test('a score sent after the server started again is stored', async () => {
  const own = await startServer();
  const player = await Player.open(session.browser, own.url, '?scene=Scene01&fast&autostart');
  try {
    await player.waitFor('time.frame', (frame) => frame >= 30);
    // The server goes and comes back on its address while the match runs.
    await own.stop(true);
    const back = await startServer(own);
    own.stop = back.stop;
    await player.waitFor('NewScorePanel.active', (shown) => shown === true, 120000);
    const score = Number(await player.value('NewScorePanel/Card/Score.text'));
    await player.tap(await player.locate('NewScorePanel/Card/NameInput'));
    await player.page.keyboard.type('depois');
    await player.frames(3);
    await player.tap(await player.locate('NewScorePanel/Card/Send'));
    await player.waitFor('@GameManager.sentScoreNote.text', (t) => typeof t === 'string' && t.startsWith('Enviado'));
    // It is in the ranking, read with the key the page is handed.
    const config = await (await fetch(back.url + 'config.json')).json();
    const node = await (await fetch(back.url + 'ranking/Scene01.json?auth=' +
                                    encodeURIComponent(config.rankingDatabaseSecret))).json();
    const records = Object.values(node);
    assert.equal(records.length, 1);
    assert.deepEqual(records[0], { name: 'DEPOIS', score });
  } finally {
    await player.screenshot('server-restarted').catch(() => {});
    await player.close();
    await own.stop();
  }
});
