// SPDX-License-Identifier: MIT
// GameManager's part of the online ranking: the new-score panel's send control and name
// field, and the push of one score record.
#include <charconv>
#include <optional>

#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "engine/database.h"
#include "engine/engine.h"
#include "engine/texts.h"
#include "engine/ui.h"
#include "match/counts.h"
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
    SetNewScore(sent, name, engine().settings().getString("Mapa"));
    // Said on the panel under it, and said again once the ranking holds it.
    if (engine::Text* note = sentScoreNote.get()) {
        note->text = engine::tr(engine::Tx::NewScoreSending, {std::to_string(sent), name});
        note->object().setActive(true);
    }
    if (rounds && rounds->newScorePanel) rounds->newScorePanel->setActive(false);
    input->setText("");
}

void GameManager::UperCaseInput() {
    engine::InputField* input = field(nameInput);
    if (!input) return;
    std::string upper = ranking::upperCase(input->text);
    if (upper != input->text) input->setText(std::move(upper));
}

void GameManager::SetNewScore(int newScore, const std::string& newName, const std::string& map) {
    const engine::ServiceConfig& services = engine().services();
    // No map chosen, or no ranking to send to: nothing could take the record.
    if (map.empty() || services.rankingDatabaseUrl.empty()) {
        engine().log().warning("ranking: no map or no ranking service; the score was not sent");
        return;
    }
    engine::database::Reference root(services.rankingDatabaseUrl + "/ranking", services.rankingDatabaseSecret);
    auto& queue = engine().database().makeQueue({true, 3, 1.0});
    // The map name is one path segment, whatever it holds.
    engine::database::Reference node = root.child(engine::database::pathSegment(map) + "/");
    // Counted once the database holds it: a push dropped after its retries is no score sent.
    engine::Engine* game = &engine();
    queue.addPush(node, ranking::scoreRecordText(newName, newScore),
                  [game, note = sentScoreNote, newName, newScore] {
                      match::count(*game, match::Count::scoresSent);
                      if (engine::Text* t = note.get())
                          t->text = engine::tr(engine::Tx::NewScoreSent, {newName, std::to_string(newScore)});
                  });
    if (menu::MenuManager::instance) menu::MenuManager::instance->GetRanking();
}

}  // namespace battle
