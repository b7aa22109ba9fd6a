// SPDX-License-Identifier: MIT
// GameManager's part of the online ranking: the new-score panel's send control and name
// field, and the record of one score, handed to the outbox.
#include <charconv>
#include <optional>

#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "engine/database.h"
#include "engine/engine.h"
#include "engine/texts.h"
#include "engine/ui.h"
#include "match/counts.h"
#include "match/match_journal.h"
#include "menu/menu_manager.h"
#include "ranking/lb_types.h"

namespace battle {

namespace {
engine::InputField* field(const engine::Ref<engine::Object>& o) { return o ? o->get<engine::InputField>() : nullptr; }

// A whole decimal integer, or nothing.
std::optional<int> decimal(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
    return value;
}
}  // namespace

void GameManager::onStart() { startRoutine(SelectOwnMap()); }

engine::Routine GameManager::SelectOwnMap() {
    // The kept menu manager may start in this same frame, after this component.
    for (int tries = 0; tries < 10 && !menu::MenuManager::instance; ++tries) co_await engine::nextFrame();
    if (menu::MenuManager::instance && !sceneName.empty()) menu::MenuManager::instance->SelectMap(sceneName);
}

void GameManager::SaveScoreAndSend() {
    // A replay's game over is not the watcher's to send.
    if (match::MatchJournal::watching(engine())) return;
    engine::InputField* input = field(nameInput);
    if (!input) return;
    const std::string name = input->text;
    if (name.empty()) {
        input->focus();
        return;
    }
    GameManager* gm = instance ? instance.get() : this;
    Rounds* rounds = get<Rounds>();
    // At a game over the score the panel offers is the score sent: the round that
    // ended the match may still close under the game-over panel and move the HUD's
    // total on by its 200. Otherwise the HUD's total; without one, the same total
    // counted afresh.
    std::optional<int> finalScore;
    if (rounds && rounds->gameOverKey && rounds->scoreSaveRanking)
        finalScore = decimal(rounds->scoreSaveRanking->text);
    if (!finalScore && gm->scoreText) finalScore = decimal(gm->scoreText->text);
    const int sent = finalScore.value_or(displayedTotal(gm->score, gm->round));
    // A battle's score is for its own map, whatever the panel showed last.
    SetNewScore(sent, name, sceneName.empty() ? engine().settings().getString("Mapa") : sceneName);
    // Said on the panel under it, and said again as the outbox learns what became of it.
    if (engine::Text* note = sentScoreNote.get()) {
        note->text = engine::tr(engine::Tx::NewScoreSending, {std::to_string(sent), name});
        note->object().setActive(true);
        if (!sentScoreKey_.empty()) startRoutine(WatchSentScore(sentScoreKey_, sent, name));
    }
    if (rounds && rounds->newScorePanel) rounds->newScorePanel->setActive(false);
    input->setText("");
}

engine::Routine GameManager::WatchSentScore(std::string key, int points, std::string name) {
    // Frame by frame, not on scaled time: the game over has stopped it.
    using State = engine::database::Outbox::State;
    State said = State::Sending;
    for (;;) {
        co_await engine::nextFrame();
        // Another score sent since has the note now.
        if (key != sentScoreKey_ || !sentScoreNote) co_return;
        const State now = engine().outbox().state(key);
        if (now == said) continue;
        said = now;
        switch (now) {
            case State::Stored:
                sentScoreNote->text = engine::tr(engine::Tx::NewScoreSent, {name, std::to_string(points)});
                co_return;
            case State::Refused:
                sentScoreNote->text = engine::tr(engine::Tx::NewScoreRefused);
                co_return;
            case State::Waiting:
                // Kept: it goes when the ranking answers again, in this run or a later one.
                sentScoreNote->text = engine::tr(engine::Tx::NewScoreWaiting);
                break;
            case State::Sending:
            case State::Unknown:
                break;
        }
    }
}

void GameManager::UperCaseInput() {
    engine::InputField* input = field(nameInput);
    if (!input) return;
    std::string upper = ranking::upperCase(input->text);
    if (upper != input->text) input->setText(std::move(upper));
}

void GameManager::SetNewScore(int newScore, const std::string& newName, const std::string& map) {
    // No map chosen: there is no node the record could go to.
    if (map.empty()) {
        engine().log().warning("ranking: no map chosen; the score was not sent");
        return;
    }
    if (engine().services().rankingDatabaseUrl.empty())
        engine().log().warning("ranking: no ranking service this run; the score waits to be sent at a later start");
    engine::database::Outbox& outbox = engine().outbox();
    // The key is the record's from now on: however often it is sent, it is one record.
    sentScoreKey_ = outbox.newKey();
    engine::Engine* game = &engine();
    // The map name is one path segment, whatever it holds.
    outbox.put("ranking/" + engine::database::pathSegment(map), sentScoreKey_,
               ranking::scoreRecordText(newName, newScore), [game] {
                   match::count(*game, match::Count::scoresSent);
                   // Now a read can show it.
                   if (menu::MenuManager::instance) menu::MenuManager::instance->GetRanking();
               });
    if (menu::MenuManager::instance) menu::MenuManager::instance->GetRanking();
}

}  // namespace battle
