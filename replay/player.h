// SPDX-License-Identifier: MIT
#pragma once
// Plays a replay back in an engine: loads its map with the random stream where the
// match had it, does each recorded action at its step through the same operations a
// player's taps reach (placing a tower from its shop button, the tower's own upgrade
// and sale, the round and game-over buttons), and compares the match's digest every 60
// steps with the recorded one. Nothing else acts on the match meanwhile: the battle's
// journal refuses the watcher's own taps.
//
// Every action is checked as the game's buttons would allow it: a tower only on free
// ground and with the money for it, an upgrade or sale only of a tower standing at the
// point and selected, a continue only at a game over and only the ones still offered. A
// replay that asks for anything else does not hold, with the reason.
//
// Runs headless as fast as the engine steps (--verify, the server's check of a score)
// or in the window at the pace the viewer picks (--replay).

#include <cstdint>
#include <string>

#include "match/replay_record.h"

namespace engine {
class Engine;
}
namespace match {
class MatchJournal;
}

namespace replay {

// The replay file's own types (match/replay_record.h), by their plain names here.
using match::Action;
using match::ActionKind;
using match::Outcome;
using match::Replay;

struct Verdict {
    bool finished = false;      // every step was played, or the replay was refused on the way
    std::string refused;        // what could not be done; empty when every action was done
    std::uint32_t hashesChecked = 0;
    std::uint32_t hashesMatched = 0;
    std::uint32_t firstMismatchStep = 0;  // 0: none
    Outcome replayed;           // how the match ended when played back
    bool outcomeMatches = false;
    // Everything holds: played to the end, every action done, every digest and the
    // outcome equal.
    bool holds() const {
        return finished && refused.empty() && hashesMatched == hashesChecked && outcomeMatches;
    }
};

class Player {
public:
    Player(engine::Engine& engine, Replay replay);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Asks for the map's scene (loaded at the start of the next frame) and hooks the
    // play-back into every step. Call once, before the frames run.
    void start();

    const Replay& replay() const { return replay_; }
    const Verdict& verdict() const { return verdict_; }
    bool finished() const { return verdict_.finished; }
    // The match step the play-back has reached (0 before the map is loaded).
    std::uint32_t step() const;

private:
    void onStep();
    void applyDue(match::MatchJournal& journal, std::uint32_t step);
    std::string apply(match::MatchJournal& journal, const Action& action);
    void compareHashes(const match::MatchJournal& journal);
    void end(match::MatchJournal& journal);

    engine::Engine& engine_;
    Replay replay_;
    Verdict verdict_;
    std::size_t nextAction_ = 0;
    bool loaded_ = false;
};

}  // namespace replay
