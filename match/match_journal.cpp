// SPDX-License-Identifier: MIT
#include "match/match_journal.h"

#include <filesystem>

#include "engine/engine.h"
#include "engine/file_io.h"
#include "match/match_state.h"

namespace match {

ZB_DESCRIBE(MatchJournal, engine::Component) {
    t.computed("step", [](const MatchJournal& j) { return static_cast<int>(j.step()); })
        .computed("actionCount", [](const MatchJournal& j) { return static_cast<int>(j.actions().size()); })
        .computed("hashCount", [](const MatchJournal& j) { return static_cast<int>(j.hashes().size()); })
        .property("playingBack", &MatchJournal::playingBack)
        .property("file", &MatchJournal::file);
}

MatchJournal* MatchJournal::of(engine::Engine& engine) {
    MatchState* state = MatchState::instance.in(engine).get();
    return state ? state->get<MatchJournal>() : nullptr;
}

void MatchJournal::onCreate() {
    // Loaded between steps (at start-up, in tests), the battle's first step is the next.
    const engine::Engine& e = engine();
    loadFrame_ = e.time().frameCount + (e.stepPhase() == engine::Engine::StepPhase::Between ? 1 : 0);
    const engine::Random::State stream = engine().random().state();
    header_.streamState = stream.state;
    header_.streamInc = stream.inc;
    engine().addStepStartListener(engine::Ref<engine::Component>(this), [this] { onStepStart(); });
}

void MatchJournal::setUp(match::ReplayHeader header, StateHash stateHash, std::string folder) {
    // The stream as this match found it stays: it was taken when the match began.
    const std::uint64_t state = header_.streamState, inc = header_.streamInc;
    header_ = std::move(header);
    header_.streamState = state;
    header_.streamInc = inc;
    stateHash_ = std::move(stateHash);
    folder_ = std::move(folder);
}

void MatchJournal::onDestroy() {
    // The match ends with its scene (left for the menu, or the program closing).
    save();
}

std::uint32_t MatchJournal::step() const {
    const engine::Engine& e = engine();
    std::uint64_t f = e.time().frameCount;
    if (e.stepPhase() == engine::Engine::StepPhase::Between) ++f;
    return f >= loadFrame_ ? static_cast<std::uint32_t>(f - loadFrame_ + 1) : 0;
}

match::Outcome MatchJournal::outcomeNow() const {
    match::Outcome o;
    const engine::Engine& e = engine();
    const std::uint64_t done = e.time().frameCount + 1 - loadFrame_;  // the steps completed, counting this one
    o.steps = static_cast<std::uint32_t>(e.time().frameCount + 1 >= loadFrame_ ? done : 0);
    if (const MatchState* state = get<MatchState>()) {
        o.round = state->round;
        o.score = MatchState::displayedTotal(state->score, state->round);
        o.over = state->lives <= 0;
    }
    // The continues that bought this score: those since the last restart.
    for (const match::Action& a : actions_) {
        if (a.kind == match::ActionKind::Restart) o.videoContinues = o.fullContinues = 0;
        if (a.kind == match::ActionKind::ContinueVideo && o.videoContinues < 255) ++o.videoContinues;
        if (a.kind == match::ActionKind::ContinueFull && o.fullContinues < 255) ++o.fullContinues;
    }
    return o;
}

void MatchJournal::onStepStart() {
    const std::uint32_t m = step();
    // The state the last step left: every 60th is kept; it is also the match's end as
    // far as anything taken in this step's input is concerned.
    if (m > 1 && (m - 1) % match::kHashEvery == 0) hashes_.push_back(stateHash_ ? stateHash_(engine()) : 0u);
    if (m > 1) {
        atStepStart_ = outcomeNow();
        atStepStart_.steps = m - 1;
    }
    // A game over (the lives run out) is kept as soon as its step is over.
    const MatchState* state = get<MatchState>();
    const bool over = state && state->lives <= 0;
    if (over && !overSaved_) save();
    overSaved_ = over;
    // What was taken late in the last step is done first, as the step's own input.
    std::vector<std::function<void()>> late;
    late.swap(waiting_);
    for (auto& fn : late) fn();
}

void MatchJournal::record(match::Action action) {
    action.step = step();
    actions_.push_back(action);
}

bool MatchJournal::admit(match::Action action, std::function<void()> redo) {
    if (playingBack_ && !applying_) return false;
    // Only the input part of a step is where a replay can put an action back: a step
    // sets its time from the time scale before its input, and what is made in its input
    // starts in the next step, so the same press between two steps would make another
    // match. Between steps it waits for the next one's input too.
    const engine::Engine::StepPhase phase = engine().stepPhase();
    if (phase == engine::Engine::StepPhase::Running || (phase == engine::Engine::StepPhase::Between && redo)) {
        if (redo) waiting_.push_back(std::move(redo));
        return false;
    }
    record(action);
    return true;
}

void MatchJournal::note(match::Action action) {
    if (playingBack_ && !applying_) return;
    record(action);
}

void MatchJournal::apply(const std::function<void()>& fn) {
    applying_ = true;
    fn();
    applying_ = false;
}

match::Replay MatchJournal::snapshot() const {
    match::Replay r;
    r.header = header_;
    const engine::Engine& e = engine();
    if (e.stepPhase() == engine::Engine::StepPhase::Between) {
        r.outcome = outcomeNow();
    } else {
        // Inside a step: the match as the last step left it, and what led there.
        r.outcome = atStepStart_;
    }
    // Leaving is taken in the step whose load ends the match: it closes the list.
    for (const match::Action& a : actions_)
        if (a.step <= r.outcome.steps || (a.step == r.outcome.steps + 1 && a.kind == match::ActionKind::Leave))
            r.actions.push_back(a);
    r.hashes.assign(hashes_.begin(),
                    hashes_.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                          hashes_.size(), r.outcome.steps / match::kHashEvery)));
    // Ended between steps on a 60th step: its digest would be taken at the next step's
    // start, which never comes.
    if (r.hashes.size() < r.outcome.steps / match::kHashEvery && stateHash_)
        r.hashes.push_back(stateHash_(const_cast<engine::Engine&>(e)));
    return r;
}

std::string MatchJournal::file() const {
    if (folder_.empty() || header_.map.empty()) return {};
    return (std::filesystem::path(folder_) / (header_.map + ".zbr")).string();
}

bool MatchJournal::save() {
    if (playingBack_) return false;
    const std::string path = file();
    if (path.empty()) return false;
    const std::string bytes = match::encodeReplay(snapshot());
    const std::string error = engine::writeFileReplacing(path, std::string_view(bytes));
    if (!error.empty()) {
        engine().log().warning("replay: " + error);
        return false;
    }
    return true;
}

}  // namespace match
