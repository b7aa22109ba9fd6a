// SPDX-License-Identifier: MIT
#include "content/replay_view.h"

#include "battle/game_manager.h"
#include "content/ui_build.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/texts.h"
#include "engine/ui.h"

namespace content {

using namespace engine;

// Gives a replay its on-screen controls and holds the pace state behind them. Buttons and keys end
// in the same operations, which change speed, paused or jumpToRound and then call refresh() to
// redraw the status line and swap the pause and play buttons. The battle itself is not driven from
// here: this code only reads round and score from GameManager and leaves the pace in public
// fields. buildReplayControls() creates the widgets and fills the references that refresh() and
// showEnd() use.
ZB_DESCRIBE(ReplayControls, Component) {
    t.field("speed", &ReplayControls::speed)
        .field("paused", &ReplayControls::paused)
        .field("jumpToRound", &ReplayControls::jumpToRound)
        .field("ended", &ReplayControls::ended)
        .op("Pause", &ReplayControls::Pause)
        .op("Play", &ReplayControls::Play)
        .op("Speed1", &ReplayControls::Speed1)
        .op("Speed2", &ReplayControls::Speed2)
        .op("Speed4", &ReplayControls::Speed4)
        .op("Speed8", &ReplayControls::Speed8)
        .op("NextRound", &ReplayControls::NextRound);
}

void ReplayControls::Pause() {
    paused = true;
    refresh();
}

void ReplayControls::Play() {
    paused = false;
    refresh();
}

// Picking a speed also resumes a paused replay. The value is stored unchecked, so callers must
// keep to 1, 2, 4 or 8.
void ReplayControls::setSpeed(int s) {
    speed = s;
    paused = false;
    refresh();
}

void ReplayControls::NextRound() {
    const battle::GameManager* gm = battle::GameManager::instance.get();
    if (!gm || ended) return;
    // Counted from the round being played: in round 4 the target is 5, and asking again before
    // round 5 starts leaves it at 5 instead of adding up.
    jumpToRound = gm->round + 1;
    paused = false;
    refresh();
}

void ReplayControls::handleKeys(const Input& in) {
    // The checks are independent, not an else chain, so with several keys down in one frame the
    // later line wins: 1 and 8 together give x8.
    if (in.keyWentDown("Space")) paused ? Play() : Pause();
    if (in.keyWentDown("1")) Speed1();
    if (in.keyWentDown("2")) Speed2();
    // From x4 or x8 the first press goes to x2 and the next one to x1.
    if (in.keyWentDown("F")) setSpeed(speed == 2 ? 1 : 2);
    if (in.keyWentDown("4")) Speed4();
    if (in.keyWentDown("8")) Speed8();
    if (in.keyWentDown("N")) NextRound();
    if (in.keyWentDown("Escape")) engine().platform().requestQuit();
}

void ReplayControls::showEnd(const std::string& text) {
    ended = true;
    paused = true;
    // A jump still pending would otherwise keep its text in the status line, since refresh() lets
    // it override the paused one.
    jumpToRound = 0;
    if (endText_) endText_->text = text;
    if (endNotice_) endNotice_->setActive(true);
    refresh();
}

void ReplayControls::refresh() {
    const battle::GameManager* gm = battle::GameManager::instance.get();
    if (status_ && gm) {
        std::string pace = paused ? std::string(tr(Tx::ReplayPaused)) : "x" + std::to_string(speed);
        // A pending jump hides the pace: at speed 4 the line starts with "x4", but with
        // jumpToRound at 5 it names round 5 instead, paused or not.
        if (jumpToRound > 0) pace = tr(Tx::ReplayToRound, {std::to_string(jumpToRound)});
        status_->text = pace + "  ·  " +
                       tr(Tx::ReplayStatus, {std::to_string(gm->round),
                                             std::to_string(battle::GameManager::displayedTotal(gm->score, gm->round))});
    }
    if (pauseButton_) pauseButton_->setActive(!paused);
    if (playButton_) playButton_->setActive(paused);
}

void ReplayControls::onFrame() {
    handleKeys(engine().input());
    // Round and score change without any button or key being used, so the line is rebuilt each
    // frame, after the keys have had their effect.
    refresh();
}

ReplayControls& buildReplayControls(Engine& e, const std::string& title) {
    // Over everything the battle shows, the game-over panel included: the watcher keeps
    // the controls until the end.
    Object& root = ui::canvas(e, "ReplayControls", 40);
    auto& controls = root.add<ReplayControls>();
    // Along the bottom, over the weapons' bar: nothing is bought in a replay, and the
    // top of the field keeps the next wave's card and the readouts in sight.
    const float w = 1000, h = 58;
    Object& bar = ui::image(root, "Bar", ui::at(0.5f, 0, 0, 8, w, h), "ui_panel", Color{0.05f, 0.06f, 0.08f, 0.85f})
                      .object();
    ui::label(bar, "Title", ui::at(0, 0.5f, 14, 0, 190, 40), title, 22, TextAlign::MiddleLeft, true,
              Color::rgba8(255, 214, 90));
    controls.status_ = ui::label(bar, "Status", ui::at(0, 0.5f, 200, 0, 360, 40), "", 20, TextAlign::MiddleLeft, false);

    float x = 566;
    auto button = [&](const std::string& name, const std::string& caption, void (ReplayControls::*op)()) -> Object& {
        // size() counts bytes, not characters: the play sign takes three in UTF-8 and so still
        // gets the narrow 50, as "x1" does. Longer captions get 150.
        const float width = caption.size() > 3 ? 150 : 50;
        Button& b = ui::button(bar, name, ui::at(0, 0.5f, x, 0, width, 46), "ui_button", caption, 20);
        // The listener outlives this call, so it copies the reference and the member pointer, and
        // checks the reference before each use.
        b.addListener(Ref<Component>(controls), [c = Ref<ReplayControls>(controls), op] {
            if (c) (c.get()->*op)();
        });
        x += width + 4;
        return b.object();
    };
    controls.pauseButton_ = button("Pause", "II", &ReplayControls::Pause);
    controls.playButton_ = button("Play", "▶", &ReplayControls::Play);
    x -= 54;  // play and pause share a place: one of them shows
    button("Speed1", "x1", &ReplayControls::Speed1);
    button("Speed2", "x2", &ReplayControls::Speed2);
    button("Speed4", "x4", &ReplayControls::Speed4);
    button("Speed8", "x8", &ReplayControls::Speed8);
    button("NextRound", std::string(tr(Tx::ReplayNextRound)), &ReplayControls::NextRound);

    Object& notice = ui::image(root, "EndNotice", ui::at(0.5f, 0.5f, 0, 0, 640, 120), "ui_panel",
                               Color{0.05f, 0.06f, 0.08f, 0.9f})
                         .object();
    controls.endText_ = ui::label(notice, "Text", ui::fill(16, 8, 16, 8), "", 28, TextAlign::MiddleCenter, true,
                                 Color::rgba8(255, 214, 90));
    notice.setActive(false);
    controls.endNotice_ = notice;
    // Needs the references set above. Without a GameManager instance the status stays empty, but
    // the pause and play buttons are still set.
    controls.refresh();
    return controls;
}

}  // namespace content
