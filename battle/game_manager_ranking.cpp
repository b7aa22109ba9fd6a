// GameManager's part of the online ranking: the new-score panel's send control and name
// field, and the push of one score record.
#include <charconv>

#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "engine/database.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "menu/menu_manager.h"
#include "ranking/lb_types.h"

namespace battle {

namespace {
engine::InputField* field(const engine::Ref<engine::Object>& o) { return o ? o->get<engine::InputField>() : nullptr; }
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
    const std::string text = gm->scoreText ? gm->scoreText->text : std::string();
    int finalScore = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), finalScore);
    // The HUD writes the score every frame; without a readable one the same total counts.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        finalScore = displayedTotal(gm->score, gm->round);
    SetNewScore(finalScore, name, engine().settings().getString("Mapa"));
    if (auto* rounds = get<Rounds>())
        if (rounds->newScorePanel) rounds->newScorePanel->setActive(false);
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
    engine::Counters* counters = &engine().counters();
    queue.addPush(node, ranking::scoreRecordText(newName, newScore), [counters] { counters->add("scoresSent"); });
    if (menu::MenuManager::instance) menu::MenuManager::instance->GetRanking();
}

}  // namespace battle
