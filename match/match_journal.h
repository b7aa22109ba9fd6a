// SPDX-License-Identifier: MIT
#pragma once
// The replay of the match being played, kept as it is played: every player action as the
// game's own action at the match step it takes effect in, and a digest of the match every
// 60 steps. It lives on the match state's object (the GameManager's), so a match is one battle scene, from
// its load to leaving it (restarts included). When the match ends (the scene goes, or the
// program ends with it) the replay is written to the player's data folder as the last
// match of its map; at each game over it is written too, so a crash loses nothing.
//
// Every operation that is a player action passes admit() before it acts. Taken while a
// step takes its input (a tap, a button), it counts from that step and goes ahead at
// once. Taken anywhere else (a key read in a frame step, a script or a test between
// steps), it waits for the input of the next step and is done there: an action always
// takes effect in a step's input, where a replay can put it back exactly.
//
// While a replay plays back (replay/player.h), the player's own taps on the field and
// buttons are refused; only the actions of the replay are done.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "match/replay_record.h"

namespace match {

class MatchJournal final : public engine::Component {
    ZB_COMPONENT(MatchJournal)
public:
    using StateHash = std::function<std::uint32_t(engine::Engine&)>;
    // Set by the scene builder before the first step: what the replay's header says (the
    // map, the data digest, the game version and the launch's seed; the random stream is
    // taken here, as the match begins), the digest of the match now, and the folder
    // replays are kept in (empty: nowhere).
    void setUp(match::ReplayHeader header, StateHash stateHash, std::string folder);
    const match::ReplayHeader& header() const { return header_; }

    // The journal of the running battle, if any.
    static MatchJournal* of(engine::Engine& engine);
    // A replay plays in this engine: the field is the replay's, not the watcher's.
    static bool watching(engine::Engine& engine) {
        const MatchJournal* j = of(engine);
        return j && j->playingBack();
    }

    // True: do it now (recorded). False: not now; when `redo` is given it runs at the
    // start of the next step, recorded there (see above); during a replay's play-back,
    // a player's own action is dropped. Without `redo`, taken between steps, it is done
    // at once and counts for the next step.
    bool admit(match::Action action, std::function<void()> redo = {});
    // The same for an action already under way inside a step (a tower's selection is
    // worked out in its frame step): recorded for this step, done now. Only for actions
    // nothing in the rest of the step depends on.
    void note(match::Action action);

    // The match step running now (the load step is step 1).
    std::uint32_t step() const;
    // The replay so far, with its outcome as of now.
    match::Replay snapshot() const;
    const std::vector<match::Action>& actions() const { return actions_; }
    const std::vector<std::uint32_t>& hashes() const { return hashes_; }

    // Play-back: from now on only actions done inside apply() are admitted, and nothing
    // is written to the data folder.
    void beginPlayback() { playingBack_ = true; }
    bool playingBack() const { return playingBack_; }
    void apply(const std::function<void()>& fn);

    // Writes the replay now (the game over does); false, with the reason logged, when it
    // cannot be written. Nothing is written during play-back or without a folder.
    bool save();
    std::string file() const;

private:
    void onCreate() override;
    void onDestroy() override;
    void onStepStart();
    match::Outcome outcomeNow() const;
    void record(match::Action action);

    match::ReplayHeader header_;
    StateHash stateHash_;
    std::string folder_;
    std::uint64_t loadFrame_ = 0;  // the engine step the battle was loaded in
    std::vector<match::Action> actions_;
    std::vector<std::uint32_t> hashes_;
    std::vector<std::function<void()>> waiting_;  // taken late in the last step
    match::Outcome atStepStart_;  // the match as the last step left it
    bool playingBack_ = false;
    bool applying_ = false;
    bool overSaved_ = false;
};

}  // namespace match
